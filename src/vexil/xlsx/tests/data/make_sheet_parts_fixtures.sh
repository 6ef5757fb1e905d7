#!/bin/sh
# Regenerates the peer-written workbooks of the worksheet element and related-part tests: notes,
# a table, conditional formats, validations, hyperlinks, print settings and page breaks, written
# by openpyxl and then saved again by LibreOffice. Needs python3-openpyxl and soffice; the outputs
# are committed, so this runs only when they must change.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$here/openpyxl_parts.xlsx" <<'PY'
import sys
from openpyxl import Workbook
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule, ColorScaleRule
from openpyxl.styles import PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.pagebreak import Break
from openpyxl.worksheet.table import Table, TableStyleInfo
wb = Workbook()
ws = wb.active
ws.title = "Parts"
ws.append(["Fruit", "Qty", "Price"])
ws.append(["Apple", 3, 1.5])
ws.append(["Pear", 5, 2.25])
ws.append(["Plum", 7, 0.5])
table = Table(displayName="Fruits", ref="A1:C4")
table.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
ws.add_table(table)
ws["E2"].comment = Comment("Check the price", "Ann", width=200, height=80)
ws["B6"].comment = Comment("Second note", "Bob")
ws.conditional_formatting.add(
    "B2:B4", CellIsRule(operator="greaterThan", formula=["4"],
                        fill=PatternFill(bgColor="FFC7CE", fill_type="solid")))
ws.conditional_formatting.add(
    "C2:C4", ColorScaleRule(start_type="min", start_color="FFF8696B",
                            end_type="max", end_color="FF63BE7B"))
dv = DataValidation(type="whole", operator="between", formula1="1", formula2="10",
                    allow_blank=True, prompt="1 to 10", promptTitle="Qty")
dv.add("B2:B4")
ws.add_data_validation(dv)
ws["E4"] = "site"
ws["E4"].hyperlink = "https://example.com/fruit"
ws["E5"] = "back"
ws["E5"].hyperlink = "#Parts!A1"
ws.page_setup.orientation = "landscape"
ws.page_setup.paperSize = 9
ws.print_options.gridLines = True
ws.page_margins.left = 0.5
ws.oddHeader.center.text = "Fruit list"
ws.row_breaks.append(Break(id=4))
ws.column_dimensions["A"].width = 14
ws.merge_cells("A8:C8")
wb.save(sys.argv[1])
PY

cp "$here/openpyxl_parts.xlsx" "$work/parts.xlsx"
soffice --headless -env:UserInstallation=file://"$work/profile" \
  --convert-to xlsx --outdir "$work/out" "$work/parts.xlsx" >/dev/null
cp "$work/out/parts.xlsx" "$here/lo_parts.xlsx"
