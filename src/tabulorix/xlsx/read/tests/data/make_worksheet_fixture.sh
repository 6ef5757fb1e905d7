#!/usr/bin/env bash
# Regenerates the peer-written worksheet of the worksheet reader's tests:
#   worksheet_libreoffice.xlsx  written by python3-openpyxl (layout, views, print settings, a
#                               legacy array formula, a formula filled down a column), then opened
#                               and saved again by LibreOffice headless, which writes its own
#                               worksheet part with the values it computed
#   worksheet_libreoffice.csv   the values LibreOffice computed, as CSV
# Needs python3-openpyxl and libreoffice-calc (Debian packages).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/source.xlsx" <<'PY'
import sys
from openpyxl import Workbook

wb = Workbook()
ws = wb.active
ws.title = "Layout"
ws.append(["n", "double", "running", "array"])
for i in range(2, 12):
    ws.cell(row=i, column=1, value=i - 1)
    ws.cell(row=i, column=2, value=f"=A{i}*2")
    ws.cell(row=i, column=3, value=f"=B{i}" if i == 2 else f"=C{i - 1}+B{i}")
ws["D2"] = "=A2:A4*10"
ws.formula_attributes["D2"] = {"t": "array", "ref": "D2:D4"}
ws["F1"] = "=SUM(B2:B11)"
ws.freeze_panes = "B2"
ws.column_dimensions["A"].width = 20
ws.column_dimensions["C"].hidden = True
ws.row_dimensions[3].height = 30
ws.merge_cells("F3:G4")
ws.sheet_view.zoomScale = 150
ws.sheet_view.showGridLines = False
ws.page_setup.orientation = "landscape"
ws.page_setup.paperSize = ws.PAPERSIZE_A4
ws.oddHeader.center.text = "Report"
ws.print_options.gridLines = True
ws.page_margins.left = 1.0
wb.save(sys.argv[1])
PY

(cd "$work" && soffice --headless --norestore --convert-to xlsx --outdir "$work/out" source.xlsx >/dev/null)
cp "$work/out/source.xlsx" "$here/worksheet_libreoffice.xlsx"
(cd "$work" && soffice --headless --norestore --convert-to csv --outdir "$work/csv" out/source.xlsx >/dev/null)
cp "$work/csv/source.csv" "$here/worksheet_libreoffice.csv"
