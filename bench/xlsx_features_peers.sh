#!/usr/bin/env bash
# Open + one sheet's values as CSV of a feature-heavy workbook (conditional formats, validations,
# hyperlinks, notes, tables with AutoFilters), timed for tabulorix-dev, LibreOffice
# headless and Gnumeric's ssconvert on the same generated workbook, with peak memory and ratios.
#   bench/xlsx_features_peers.sh [BUILD_DIR] [ROWS] [ROUNDS]
# The programs run in turn, ROUNDS times (3 by default), so that a busy machine weighs on each
# alike; every run is printed, then the medians, the ratios and the load average.
# The workbook is generated once per size (xlsx_features_peers_gen.py) under $TMPDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
rows=${2:-200000}
rounds=${3:-3}
dev="$build/bin/tabulorix-dev"
work=${TMPDIR:-/tmp}/tabulorix_xlsx_features_peers
mkdir -p "$work"
book="$work/book_$rows.xlsx"
[[ -s $book ]] || /usr/bin/python3 "$here/xlsx_features_peers_gen.py" "$book" "$rows"

source "$here/peers_common.sh"

echo "workbook: $book ($rows rows, 5000 rules, 1000 validations, 10000 hyperlinks, 2000 notes, 50 tables), $rounds rounds"
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
  measure tabulorix "$dev" open "$book" --csv Data
  rm -rf "$work/lo" "$work/profile"
  measure libreoffice soffice --headless -env:UserInstallation=file://"$work/profile" \
    --convert-to "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,1" \
    --outdir "$work/lo" "$book"
  measure ssconvert ssconvert --export-type=Gnumeric_stf:stf_csv "$book" "$work/gnumeric.csv"
done

declare -A med_s med_kb
echo "medians:"
for name in tabulorix libreoffice ssconvert; do
  [[ -n ${secs[$name]:-} ]] || continue
  med_s[$name]=$(median "${secs[$name]}")
  med_kb[$name]=$(median "${kb[$name]}")
  printf '%-12s %8.2f s %10d KB\n' "$name" "${med_s[$name]}" "${med_kb[$name]}"
done

ratio() {
  [[ -n ${med_s[$1]:-} && -n ${med_s[$2]:-} ]] || return 0
  awk -v a="${med_s[$1]}" -v b="${med_s[$2]}" -v ma="${med_kb[$1]}" -v mb="${med_kb[$2]}" -v n="$2" \
    'BEGIN { printf "vs %-12s %6.1fx faster, %5.2f of its memory\n", n, b / a, ma / mb }'
}
ratio tabulorix libreoffice
echo "goal vs libreoffice: at least 5.0x faster, at most 0.50 of its memory"
ratio tabulorix ssconvert
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
