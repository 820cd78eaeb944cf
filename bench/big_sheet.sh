#!/usr/bin/env bash
# The workbook writer past 4 GiB, run on demand: bench_big_sheet writes a sheet of ROWS rows of
# COLS cells of CHARS characters (by default 1 048 575 x 16 x 256, about 5 GB of sheet XML), then
# Python's zipfile reads the whole sheet back (its CRC and size checked against the 64-bit fields
# of both headers), the sheet's range is read from its head, and openpyxl opens the workbook and
# reads its first row. Prints the seconds of the write, the sizes and PASS or FAIL.
#   bench/big_sheet.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
ROWS=${ROWS:-1048575}
COLS=${COLS:-16}
CHARS=${CHARS:-256}

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" bench_big_sheet >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
secs=$("$BUILD_DIR/bench_big_sheet" "$WORK/big.xlsx" "$ROWS" "$COLS" "$CHARS")
echo "written in $secs s"
/usr/bin/python3 - "$WORK/big.xlsx" "$ROWS" "$COLS" <<'PY'
import re
import struct
import sys
import zipfile

import openpyxl
from openpyxl.utils import get_column_letter

path, rows, cols = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
name = "xl/worksheets/sheet1.xml"
failures = []
with zipfile.ZipFile(path) as z:
    info = z.getinfo(name)
    with open(path, "rb") as f:  # the local header's 64-bit sizes, as a streaming reader sees them
        f.seek(info.header_offset)
        head = f.read(30 + len(name) + 20)
    crc, local_packed, local_size = struct.unpack("<III", head[14:26])
    tag, _, wide_size, wide_packed = struct.unpack("<HHQQ", head[30 + len(name):])
    if local_size == 0xFFFFFFFF and tag == 1:  # 32-bit fields only below 4 GiB
        local_size, local_packed = wide_size, wide_packed
    if (crc, local_size, local_packed) != (info.CRC, info.file_size, info.compress_size):
        failures.append("local header: %r, central: %d %d" % ((crc, local_size, local_packed),
                                                               info.file_size, info.compress_size))
    total, first, last = 0, b"", b""
    with z.open(name) as sheet:  # zipfile checks the CRC at the end
        while chunk := sheet.read(1 << 24):
            if not first:
                first = chunk[:1000]
            total += len(chunk)
            last = (last + chunk)[-100:]
    if total != info.file_size:
        failures.append("read %d bytes of %d" % (total, info.file_size))
    want = "A1:%s%d" % (get_column_letter(cols), rows)
    found = re.search(rb'<dimension ref="([^"]+)"/>', first)
    if not found or found.group(1).decode() != want:
        failures.append("range %r, not %s" % (found and found.group(1), want))
    if not last.endswith(b"</worksheet>"):
        failures.append("sheet ends %r" % last)
    print("sheet %.2f GB in a %.1f MB file, range %s" % (info.file_size / 1e9,
                                                        sum(i.compress_size for i in z.infolist()) / 1e6,
                                                        found and found.group(1).decode()))
book = openpyxl.load_workbook(path, read_only=True)
sheet = book.worksheets[0]
row = next(sheet.iter_rows(max_row=1, values_only=True))
if (sheet.max_row, sheet.max_column) != (rows, cols) or not str(row[0]).startswith("0:0 "):
    failures.append("openpyxl: %s rows, %s columns, first cell %r" % (sheet.max_row, sheet.max_column, row[0]))
print("FAIL: " + "; ".join(failures) if failures else "PASS")
sys.exit(1 if failures else 0)
PY
