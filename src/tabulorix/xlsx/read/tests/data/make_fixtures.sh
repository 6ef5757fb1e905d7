#!/usr/bin/env bash
# Regenerates the peer-written workbook packages of the package reader's tests:
#   openpyxl_book.xlsx      written by python3-openpyxl (formulas without cached values)
#   libreoffice_book.xlsx   the same workbook opened and saved again by LibreOffice headless,
#                           which stores the values it computed
# Needs python3-openpyxl and libreoffice-calc (Debian packages).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$here/openpyxl_book.xlsx" <<'PY'
import datetime, sys
from openpyxl import Workbook
from openpyxl.workbook.defined_name import DefinedName

wb = Workbook()
data = wb.active
data.title = "Data"
data.append(["Item", "Qty", "Price", "Total", "Note"])
rows = [("Apple", 3, 1.25), ("Pear", 5, 0.8), ("Plum", 2, 2.5), ("Fig", 7, 0.3)]
for i, (name, qty, price) in enumerate(rows, start=2):
    data.append([name, qty, price, f"=B{i}*C{i}", f'=IF(B{i}>4,"many","few")'])
data["A7"] = "Sum"
data["D7"] = "=SUM(D2:D5)"
data["A8"] = "Flag"
data["B8"] = True
data["A9"] = "When"
data["B9"] = datetime.date(2024, 2, 29)
data["A10"] = "Bad"
data["B10"] = "=1/0"
data["A11"] = "Text & more"
data["B11"] = "=A2&\" and \"&A3"
data.merge_cells("A13:C13")
data["A13"] = "merged"
data.print_area = "A1:E11"
data.print_title_rows = "1:1"

summary = wb.create_sheet("Summary")
summary["A1"] = "Grand total"
summary["B1"] = "=SUM(Data!D2:D5)"
summary["A2"] = "Big orders"
summary["B2"] = '=COUNTIF(Data!B:B,">2")'
summary["A3"] = "Average price"
summary["B3"] = "=AVERAGE(Data!C2:C5)"
summary["A4"] = "Named"
summary["B4"] = "=SUM(Totals)"
wb.defined_names.append(DefinedName("Totals", attr_text="Data!$D$2:$D$5"))

hidden = wb.create_sheet("Hidden")
hidden.sheet_state = "hidden"
hidden["A1"] = 42
wb.active = 1
wb.save(sys.argv[1])
PY

cp "$here/openpyxl_book.xlsx" "$work/libreoffice_book.xlsx"
mkdir -p "$work/out"
soffice --headless -env:UserInstallation=file://"$work/profile" --convert-to xlsx \
  --outdir "$work/out" "$work/libreoffice_book.xlsx" >/dev/null 2>&1
cp "$work/out/libreoffice_book.xlsx" "$here/libreoffice_book.xlsx"
# The values LibreOffice computed, as CSV, for comparing with `tabulorix-dev open --recalc --csv`.
for sheet in 1 2; do
  soffice --headless -env:UserInstallation=file://"$work/profile" \
    --convert-to "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,$sheet" \
    --outdir "$work/out" "$here/libreoffice_book.xlsx" >/dev/null 2>&1
  mv "$work/out/libreoffice_book.csv" "$here/libreoffice_book.$sheet.csv" 2>/dev/null ||
    mv "$work/out/libreoffice_book-"*.csv "$here/libreoffice_book.$sheet.csv"
done
ls -l "$here"/*.xlsx "$here"/*.csv
