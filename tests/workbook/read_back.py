#!/usr/bin/env python3
"""Reads the first sheet of each workbook named on the command line with openpyxl and with
LibreOffice (one headless start for all, converting to CSV), and prints JSON:
{path: {"openpyxl": {"sheets": [names], "rows": [[values]]} or {"error": text},
        "libreoffice": {"rows": [[texts]]} or {"error": text}}}."""
import csv
import json
import os
import subprocess
import sys
import tempfile

import openpyxl


def with_openpyxl(path):
    try:
        book = openpyxl.load_workbook(path, read_only=True)
        sheet = book.worksheets[0]
        rows = [list(r) for r in sheet.iter_rows(values_only=True)]
        return {"sheets": book.sheetnames, "rows": rows}
    except Exception as e:  # the reader's failure is the finding
        return {"error": "%s: %s" % (type(e).__name__, e)}


def with_libreoffice(paths, work):
    out = os.path.join(work, "out")
    # Field separator, quote, UTF-8, from line 1, standard cells, no language, texts quoted,
    # no special numbers, values not as shown, no formulas, spaces kept; the first sheet.
    options = "44,34,76,1,,0,true,false,false,false,false"
    run = subprocess.run(
        ["soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
         "--convert-to", "csv:Text - txt - csv (StarCalc):" + options, "--outdir", out] + paths,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    found = {}
    for path in paths:
        name = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".csv")
        if not os.path.exists(name):
            found[path] = {"error": "no CSV: " + run.stdout.decode(errors="replace")[-500:]}
            continue
        with open(name, newline="", encoding="utf-8") as f:
            found[path] = {"rows": [row for row in csv.reader(f)]}
    return found


def main():
    paths = sys.argv[1:]
    with tempfile.TemporaryDirectory() as work:
        office = with_libreoffice(paths, work)
    print(json.dumps({p: {"openpyxl": with_openpyxl(p), "libreoffice": office[p]} for p in paths},
                     ensure_ascii=False))


main()
