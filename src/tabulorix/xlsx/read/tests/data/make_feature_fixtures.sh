#!/usr/bin/env bash
# Regenerates the peer-written packages with sheet features: features_openpyxl.xlsx, written by
# python3-openpyxl, and features_libreoffice.xlsx, the same workbook saved again by LibreOffice
# headless. Each holds conditional formats (cell value, expression, colour scale, data bar, top
# ten), data validations (list from a range, quoted list, whole number), hyperlinks (external and
# internal) and sheet protection with a legacy password. The script prints
# what openpyxl reads back from both files, which features_fixture_test.cpp expects.
# Needs python3-openpyxl and libreoffice-calc (Debian packages).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$here/features_openpyxl.xlsx" <<'PY'
import sys
from openpyxl import Workbook
from openpyxl.formatting.rule import CellIsRule, ColorScaleRule, DataBarRule, FormulaRule, Rule
from openpyxl.styles import Font, PatternFill
from openpyxl.styles.differential import DifferentialStyle
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.hyperlink import Hyperlink
from openpyxl.worksheet.protection import SheetProtection

wb = Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["Item", "Qty", "Choice"])
for i in range(2, 12):
    ws.append([f"item{i}", i * 3, "a"])
red = PatternFill(start_color="FFC7CE", end_color="FFC7CE", fill_type="solid")
ws.conditional_formatting.add("B2:B11", CellIsRule(operator="greaterThan", formula=["20"], fill=red))
ws.conditional_formatting.add("A2:A11", FormulaRule(formula=['LEN(A2)>5'], font=Font(bold=True)))
ws.conditional_formatting.add("B2:B11", ColorScaleRule(start_type="min", start_color="FF0000",
                                                       end_type="max", end_color="00FF00"))
ws.conditional_formatting.add("B2:B11", DataBarRule(start_type="min", end_type="max", color="638EC6"))
ws.conditional_formatting.add("B2:B11", Rule(type="top10", rank=3, dxf=DifferentialStyle(fill=red)))
lists = DataValidation(type="list", formula1="=$A$2:$A$11", allow_blank=True)
lists.add("C2:C6")
quoted = DataValidation(type="list", formula1='"a,b,c"')
quoted.add("C7:C11")
whole = DataValidation(type="whole", operator="between", formula1="1", formula2="100",
                       showErrorMessage=True, errorStyle="warning")
whole.add("B2:B11")
for dv in (lists, quoted, whole):
    ws.add_data_validation(dv)
ws["A1"].hyperlink = "https://example.com/items"
ws["A12"] = "back"
ws["A12"].hyperlink = Hyperlink(ref="A12", location="Data!A1")
ws.protection = SheetProtection(sheet=True, password="secret", formatCells=False)
ws.protection.password = "secret"
wb.save(sys.argv[1])
PY

rm -rf "$work/out"
soffice --headless -env:UserInstallation=file://"$work/profile" --convert-to xlsx --outdir "$work/out" \
  "$here/features_openpyxl.xlsx" >/dev/null 2>&1
cp "$work/out/features_openpyxl.xlsx" "$here/features_libreoffice.xlsx"

/usr/bin/python3 - "$here/features_openpyxl.xlsx" "$here/features_libreoffice.xlsx" <<'PY'
import sys
from openpyxl import load_workbook
for path in sys.argv[1:]:
    ws = load_workbook(path)["Data"]
    rules = sum(len(cf.rules) for cf in ws.conditional_formatting)
    links = sum(1 for row in ws.iter_rows() for c in row if c.hyperlink)
    print(path.rsplit("/", 1)[-1], "rules", rules, "validations",
          len(ws.data_validations.dataValidation), "hyperlinks", links,
          "protected", bool(ws.protection.sheet), "password", ws.protection.password)
PY
