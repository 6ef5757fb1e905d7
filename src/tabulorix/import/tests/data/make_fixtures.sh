#!/usr/bin/env bash
# Regenerates the import fixtures from programs other than ours: text files written by Python,
# a workbook written by openpyxl and saved as OpenDocument by LibreOffice headless and by
# Gnumeric's ssconvert, and each peer's CSV of those files (what compare_peers.py checks against).
#   src/tabulorix/import/tests/data/make_fixtures.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$here"
/usr/bin/python3 - <<'PY'
import datetime, openpyxl
# Day-first dates (some days above 12, so the column's order shows), amounts, regional text.
rows = [("date", "amount", "city"), ("13/01/2024", "1250.50", "Zürich"), ("01/02/2024", "-3", "São Paulo"),
        ("28/02/2024 10:30", "7%", "Köln"), ("05/03/2024", "1e3", "Île-de-France")]
with open("dates_dmy.csv", "w", encoding="utf-8", newline="") as f:
    for r in rows:
        f.write(",".join(r) + "\r\n")
with open("regional_1252.csv", "wb") as f:
    f.write("Name;Stadt;Betrag\nMüller;Köln;€ 5\nGarçon;Besançon;12\n".encode("cp1252"))
with open("arabic_1256.csv", "wb") as f:
    f.write("الاسم,المدينة\nسلمى,القاهرة\n".encode("cp1256"))
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for r in [["name", "qty", "price", "share", "when", "ok", "total"],
          ["Café", 3, 2.5, 0.125, datetime.date(2024, 3, 1), True, "=B2*C2"],
          ["Straße", 10, 0.1, 0.5, datetime.datetime(2024, 3, 1, 12, 30), False, "=B3*C3"],
          ["x, y", -4, 1e-3, 1, datetime.date(1900, 3, 1), True, "=SUM(B2:B4)"]]:
    ws.append(r)
for c in ws["D"][1:]:
    c.number_format = "0.00%"
ws.merge_cells("A6:B7")
ws["A6"] = "merged"
wb.create_sheet("Notes and more")["A1"] = "second"
wb.save("book.xlsx")
PY
profile="file://$work/profile"
soffice --headless -env:UserInstallation="$profile" --convert-to ods --outdir "$work" book.xlsx >/dev/null
mv "$work/book.ods" book_lo.ods
ssconvert book.xlsx book_gn.ods 2>/dev/null
rm book.xlsx
for f in book_lo book_gn; do
  ssconvert --export-type=Gnumeric_stf:stf_csv "$f.ods" "$f.ssconvert.csv" 2>/dev/null
  soffice --headless -env:UserInstallation="$profile" \
    --convert-to "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,1" \
    --outdir "$work" "$f.ods" >/dev/null
  mv "$work/$f-Data.csv" "$f.soffice.csv"
done
