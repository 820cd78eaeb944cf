#!/usr/bin/env bash
# Makes the small files the README's examples send: ledger.xlsx (three ledger rows for ImportExcel,
# the last a code the demo ledger already holds) and cow.jpg (a 320 x 240 picture for the
# picture store). Needs python3-openpyxl and libvips-tools (scripts/deps.sh installs both).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
/usr/bin/python3 - <<'PY'
import openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Sheet1"
for row in [("code", "name", "pasture", "department"),
            ("DQ-XD-001", "蹄浴消毒池", "东区牧场", "牛舍"),
            ("DQ-TS-002", "饲料推送机器人", "东区牧场", "饲喂班"),
            ("NS-JN-001", "转盘式挤奶机", "南山牧场", "挤奶厅")]:
    sheet.append(row)
book.save("ledger.xlsx")
PY
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
vips grey "$tmp/grey.v" 320 240
vips copy "$tmp/grey.v" 'cow.jpg[Q=75,strip]'
