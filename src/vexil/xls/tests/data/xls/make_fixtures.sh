#!/usr/bin/env bash
# Writes the .xls fixtures of the legacy reader's tests with independent programs:
#   lo_features.xls  features.xlsx (make_features.py, python3-openpyxl) saved by LibreOffice
#   gn_features.xls  the same workbook saved by Gnumeric's ssconvert
#   lo_encrypted.xls lo_features.xls saved again by LibreOffice with the password "secret"
#                    (RC4 CryptoAPI), through python3-uno
#   *.expect         the cell values python3-xlrd reads from each file, for the tests to compare
# lo_features.sheet1.jsonl is this program's own dump (tabulorix-dev xls-dump lo_features.xls
# --sheet 1), rewritten by hand only after a change to it has been reviewed.
# scripts/setup-peers installs the programs it needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../../../../../scripts/setup-peers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
/usr/bin/python3 "$here/make_features.py" features.xlsx
soffice --headless --convert-to xls --outdir lo features.xlsx >/dev/null
cp lo/features.xls "$here/lo_features.xls"
ssconvert --export-type=Gnumeric_Excel:excel_biff8 features.xlsx gn_features.xls >/dev/null 2>&1
cp gn_features.xls "$here/gn_features.xls"
/usr/bin/python3 "$here/save_encrypted.py" "$here/lo_features.xls" "$work/lo_encrypted.xls" secret
cp lo_encrypted.xls "$here/lo_encrypted.xls"
for f in lo_features gn_features; do
  /usr/bin/python3 "$here/xlrd_values.py" "$here/$f.xls" >"$here/$f.expect"
done
