#!/usr/bin/env bash
# Open + full recalculation + one sheet's values as CSV, timed for tabulorix-dev, LibreOffice
# headless and Gnumeric's ssconvert on the same generated workbook, with peak memory and ratios.
#   bench/xlsx_open_peers.sh [BUILD_DIR] [ROWS]
# The workbook is generated once per size (xlsx_open_peers_gen.py) under $TMPDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
rows=${2:-200000}
dev="$build/bin/tabulorix-dev"
work=${TMPDIR:-/tmp}/tabulorix_xlsx_open_peers
mkdir -p "$work"
book="$work/book_$rows.xlsx"
[[ -s $book ]] || /usr/bin/python3 "$here/xlsx_open_peers_gen.py" "$book" "$rows"

# Runs a command, prints "name seconds peak-KB" and keeps both for the ratios.
declare -A secs kb
measure() {
  local name=$1
  shift
  local log="$work/$name.time"
  /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>"$work/$name.err" || {
    echo "$name: failed (see $work/$name.err)"
    return 0
  }
  read -r s k <"$log"
  secs[$name]=$s
  kb[$name]=$k
  printf '%-12s %8.2f s %10d KB\n' "$name" "$s" "$k"
}

echo "workbook: $book ($rows rows x 10 columns, $((rows * 4)) formulas)"
measure tabulorix "$dev" open "$book" --recalc --csv Data
rm -rf "$work/lo" "$work/profile"
measure libreoffice soffice --headless -env:UserInstallation=file://"$work/profile" \
  --convert-to "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,1" \
  --outdir "$work/lo" "$book"
measure ssconvert ssconvert --recalc --export-type=Gnumeric_stf:stf_csv "$book" "$work/gnumeric.csv"

ratio() {
  [[ -n ${secs[$1]:-} && -n ${secs[$2]:-} ]] || return 0
  awk -v a="${secs[$1]}" -v b="${secs[$2]}" -v ma="${kb[$1]}" -v mb="${kb[$2]}" -v n="$2" \
    'BEGIN { printf "vs %-12s %6.1fx faster, %5.2f of its memory\n", n, b / a, ma / mb }'
}
ratio tabulorix libreoffice
ratio tabulorix ssconvert
