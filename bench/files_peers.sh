#!/usr/bin/env bash
# The application's open and save road against the peers on the same inputs, in the same run:
#   bench/files_peers.sh [BUILD_DIR] [ROWS] [ROUNDS]
# 1. `tabulorix-dev convert book.xlsx out.csv` (read, package reader, finishing passes, row fit,
#    recalculation, CSV, write; stage times from --times) against LibreOffice headless and
#    Gnumeric's ssconvert --recalc converting the same workbook (xlsx_open_peers_gen.py) to CSV;
#    the CSVs are compared numerically.
# 2. The HTML export of 100,001 rows x 10 columns with 1,000 merges (files_peers_gen.py) against
#    LibreOffice's --convert-to html.
# Programs run in turn ROUNDS times (3 by default); medians, ratios and goals are printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
rows=${2:-200000}
rounds=${3:-3}
dev="$build/bin/tabulorix-dev"
work=${TMPDIR:-/tmp}/tabulorix_files_peers
mkdir -p "$work"
book="$work/book_$rows.xlsx"
[[ -s $book ]] || /usr/bin/python3 "$here/xlsx_open_peers_gen.py" "$book" "$rows"
page_book="$work/page_100001.xlsx"
[[ -s $page_book ]] || /usr/bin/python3 "$here/files_peers_gen.py" "$page_book"

name_width=16
source "$here/peers_common.sh"

echo "workbook: $book ($rows rows x 10 columns, $((rows * 4)) formulas), $rounds rounds"
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
  rm -f "$work/tabulorix.csv"
  measure tabulorix "$dev" convert "$book" "$work/tabulorix.csv" --times
  grep '^times:' "$work/tabulorix.err" || true
  rm -rf "$work/lo" "$work/profile"
  measure libreoffice soffice --headless -env:UserInstallation=file://"$work/profile" --convert-to \
    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,1" \
    --outdir "$work/lo" "$book"
  measure ssconvert ssconvert --recalc --export-type=Gnumeric_stf:stf_csv "$book" "$work/gnumeric.csv"
  rm -f "$work/tabulorix.html"
  measure tabulorix_html "$dev" convert "$page_book" "$work/tabulorix.html" --times
  rm -rf "$work/lohtml" "$work/profile"
  measure libreoffice_html soffice --headless -env:UserInstallation=file://"$work/profile" \
    --convert-to html --outdir "$work/lohtml" "$page_book"
done

# The first sheet's CSV of each program, compared cell by cell (numbers to 1e-9 relative).
/usr/bin/python3 - "$work/tabulorix.csv" "$work/lo/book_$rows-Data.csv" "$work/gnumeric.csv" <<'PY' || true
import csv, math, sys
def rows(p):
    try:
        with open(p, newline="", encoding="utf-8") as f:
            return list(csv.reader(f))
    except OSError:
        return None
def same(a, b):
    if a == b:
        return True
    try:
        x, y = float(a), float(b)
    except ValueError:
        return False
    return math.isclose(x, y, rel_tol=1e-9, abs_tol=1e-9)
ours = rows(sys.argv[1])
for peer in sys.argv[2:]:
    theirs = rows(peer)
    if ours is None or theirs is None:
        print(f"csv compare {peer}: missing")
        continue
    bad = sum(1 for r1, r2 in zip(ours, theirs) for a, b in zip(r1, r2) if not same(a, b))
    print(f"csv compare {peer}: {len(ours)} vs {len(theirs)} rows, {bad} differing cells")
PY

declare -A med_s med_kb
echo "medians:"
for name in tabulorix libreoffice ssconvert tabulorix_html libreoffice_html; do
  [[ -n ${secs[$name]:-} ]] || continue
  med_s[$name]=$(median "${secs[$name]}")
  med_kb[$name]=$(median "${kb[$name]}")
  printf '%-16s %8.2f s %10d KB\n' "$name" "${med_s[$name]}" "${med_kb[$name]}"
done
ratio() {
  [[ -n ${med_s[$1]:-} && -n ${med_s[$2]:-} ]] || return 0
  awk -v a="${med_s[$1]}" -v b="${med_s[$2]}" -v ma="${med_kb[$1]}" -v mb="${med_kb[$2]}" -v n="$2" \
    'BEGIN { printf "vs %-16s %6.1fx faster, %5.2f of its memory\n", n, b / a, ma / mb }'
}
ratio tabulorix libreoffice
echo "goal: convert at most 0.8 s, at least 8x faster than libreoffice, at most 0.33 of its memory; row fit at most 5% of the open"
ratio tabulorix ssconvert
ratio tabulorix_html libreoffice_html
echo "goal: the HTML export at least 5x faster than libreoffice"
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
