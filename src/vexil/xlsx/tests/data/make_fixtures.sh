#!/bin/sh
# Regenerates the peer-written workbooks used by the part reader tests. Needs LibreOffice
# (soffice), Gnumeric (ssconvert) and python3-openpyxl; the outputs are committed, so this runs
# only when they must change.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'Name,Count,Ok,When\nApples,3,TRUE,2023-01-02\nPears & plums,-2.5,FALSE,1900-03-01\n<tag>,1e20,,\n' > "$work/basic.csv"

soffice --headless -env:UserInstallation=file://"$work/profile" \
  --convert-to xlsx --outdir "$work" "$work/basic.csv" >/dev/null
cp "$work/basic.xlsx" "$here/lo_basic.xlsx"

ssconvert "$work/basic.csv" "$here/gnumeric_basic.xlsx" \
  >/dev/null 2>&1

/usr/bin/python3 - "$here/openpyxl_basic.xlsx" <<'PY'
import datetime, sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["Name", "Count", "Ok"])
ws.append(["Apples", 3, True])
ws.append(["Pears", -2.5, False])
ws["D1"] = "=SUM(B2:B3)"
ws["E1"] = datetime.datetime(2023, 1, 2, 12, 0)
ws["A5"] = "line\nbreak"
ws.row_dimensions[2].height = 30
hidden = wb.create_sheet("Hidden")
hidden.sheet_state = "hidden"
hidden["A1"] = 1
wb.save(sys.argv[1])
PY
