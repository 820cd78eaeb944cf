#!/usr/bin/env python3
"""Writes the shared-string workbook: one shared string of STRING_BYTES bytes, referenced by CELLS
cells in each of ROWS rows under a header "code,name,pasture,department", after one ordinary row.
The file is a few KB; read naively it makes CELLS * STRING_BYTES bytes of text per row.

  bench/make_bomb_xlsx.py OUT.xlsx [STRING_BYTES [CELLS [ROWS]]]   (defaults 1048576 1000 300)
  curl -s -H "token: $TOKEN" -F file=@OUT.xlsx -F name=importEquipmentDemo -F sheetname=Sheet1 \\
       -F importParams=code,name,pasture,department http://127.0.0.1:$PORT/authdata/ImportExcel
"""
import sys
import zipfile

NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def main():
    out = sys.argv[1]
    string_bytes = int(sys.argv[2]) if len(sys.argv) > 2 else 1 << 20
    cells = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    rows = int(sys.argv[4]) if len(sys.argv) > 4 else 300
    titles = ["code", "name", "pasture", "department"]
    shared = "".join("<si><t>%s</t></si>" % t for t in titles) + "<si><t>%s</t></si>" % ("x" * string_bytes)
    bomb = len(titles)

    def inline(text):
        return '<c t="inlineStr"><is><t>%s</t></is></c>' % text

    sheet = ["<row>%s</row>" % "".join('<c t="s"><v>%d</v></c>' % i for i in range(len(titles)))]
    sheet.append("<row>%s</row>" % "".join(inline(t) for t in ["BOMB-OK-1", "ok", "东区牧场", ""]))
    cell = '<c t="s"><v>%d</v></c>' % bomb
    sheet.extend("<row>%s</row>" % (cell * cells) for _ in range(rows))
    parts = {
        "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
        "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>' % (PKG, REL),
        "xl/workbook.xml": '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Sheet1" sheetId="1" '
        'r:id="rId1"/></sheets></workbook>' % (NS, REL),
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="%s"><Relationship Id="rId1" '
        'Type="%s/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" '
        'Target="sharedStrings.xml"/></Relationships>' % (PKG, REL, REL),
        "xl/sharedStrings.xml": '<?xml version="1.0"?><sst xmlns="%s">%s</sst>' % (NS, shared),
        "xl/worksheets/sheet1.xml": '<?xml version="1.0"?><worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>'
        % (NS, "".join(sheet)),
    }
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, text in parts.items():
            z.writestr(name, text)


if __name__ == "__main__":
    main()
