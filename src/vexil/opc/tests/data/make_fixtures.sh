#!/bin/sh
# Regenerates the peer-written packages used by the reader tests. Needs LibreOffice (soffice)
# and python3-openpyxl; the outputs are committed, so this runs only when they must change.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'Item,Count\nApples,3\nPears,5\n' > "$work/lo_basic.csv"
soffice --headless -env:UserInstallation=file://"$work/profile" \
  --convert-to xlsx --outdir "$work" "$work/lo_basic.csv" >/dev/null
cp "$work/lo_basic.xlsx" "$here/lo_basic.xlsx"

/usr/bin/python3 - "$here/openpyxl_basic.xlsx" <<'PY'
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["Item", "Count"])
ws.append(["Apples", 3])
ws["C1"] = "=SUM(B2:B2)"
ws["A4"].hyperlink = "https://example.com/a b"
wb.save(sys.argv[1])
PY
