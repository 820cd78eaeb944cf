#!/usr/bin/env python3
"""Writes the reader's test workbook with openpyxl: python3 write_openpyxl.py PATH."""
import datetime
import sys

import openpyxl

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "名单"
sheet.append(["编号", "名称", "数量", "日期", "时刻", "在用"])
sheet.append([1001, "泵", 1.5, datetime.date(2021, 3, 5), datetime.datetime(2021, 3, 5, 14, 7, 9), True])
sheet.append([1002, None, -0.25, None, None, False])
sheet.cell(row=5, column=3, value=7)
sheet["D3"].value = 44256
sheet["D3"].number_format = "yyyy/m/d"
book.create_sheet("Second")
book.save(sys.argv[1])
