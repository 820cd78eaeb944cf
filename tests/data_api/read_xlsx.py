#!/usr/bin/env python3
"""Prints a workbook as JSON: {"sheets": [names], "rows": [[cell values of the first sheet]]}."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1], read_only=True)
sheet = book.worksheets[0]
if sheet.max_row is None:  # a sheet without its range: sized by reading its rows
    sheet.calculate_dimension(force=True)
rows = [list(r) for r in sheet.iter_rows(values_only=True)]
types = sorted({type(v).__name__ for r in rows for v in r if v is not None})
print(json.dumps({"sheets": book.sheetnames, "rows": rows, "types": types}, ensure_ascii=False))
