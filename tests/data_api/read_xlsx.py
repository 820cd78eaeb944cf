#!/usr/bin/env python3
"""Prints a workbook as JSON: {"sheets": [names], "dimension": the first sheet's range as its
file gives it, "rows": [[cell values of the first sheet]], "types": [value types]}."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1], read_only=True)
sheet = book.worksheets[0]
rows = [list(r) for r in sheet.iter_rows(values_only=True)]
types = sorted({type(v).__name__ for r in rows for v in r if v is not None})
print(json.dumps({"sheets": book.sheetnames, "dimension": sheet.calculate_dimension(), "rows": rows, "types": types},
                 ensure_ascii=False))
