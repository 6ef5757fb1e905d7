#!/usr/bin/env bash
# Open + save as a package, timed for tabulorix-dev, LibreOffice headless and Gnumeric's
# ssconvert on the same generated workbook, and openpyxl writing the same data (write_only; its
# time covers the write alone), with peak memory and ratios.
#   bench/xlsx_save_peers.sh [BUILD_DIR] [SHEETS] [ROWS] [ROUNDS]
# Ten sheets of 100,000 rows × 10 columns by default (20 % texts from a pool of 50,000, 5 %
# formulas, 50 styles), generated once per size by xlsx_save_peers_gen.py under $TMPDIR. The
# programs run in turn, ROUNDS times (1 by default), so that a busy machine weighs on each alike.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
sheets=${2:-10}
rows=${3:-100000}
rounds=${4:-1}
dev="$build/bin/tabulorix-dev"
work=${TMPDIR:-/tmp}/tabulorix_xlsx_save_peers
mkdir -p "$work"
book="$work/book_${sheets}x$rows.xlsx"
[[ -s $book ]] || /usr/bin/python3 "$here/xlsx_save_peers_gen.py" "$book" "$sheets" "$rows"

declare -A secs kb
# Runs a command, prints "name seconds peak-KB" and keeps both for the medians. A program that
# prints its own time (openpyxl, whose set-up is not part of the write) has that time taken.
measure() {
  local name=$1
  shift
  local log="$work/$name.time"
  /usr/bin/time -f "%e %M" -o "$log" "$@" >"$work/$name.out" 2>"$work/$name.err" || {
    echo "$name: failed (see $work/$name.err)"
    return 0
  }
  read -r s k <"$log"
  if [[ $name == openpyxl ]]; then s=$(tail -1 "$work/$name.out"); fi
  secs[$name]="${secs[$name]:-} $s"
  kb[$name]="${kb[$name]:-} $k"
  printf '%-12s %8.2f s %10d KB\n' "$name" "$s" "$k"
}

median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

echo "workbook: $book ($sheets sheets x $rows rows x 10 columns), $rounds rounds"
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
  measure tabulorix "$dev" save "$book" "$work/ours.xlsx"
  rm -rf "$work/lo" "$work/profile"
  measure libreoffice soffice --headless -env:UserInstallation=file://"$work/profile" \
    --convert-to xlsx --outdir "$work/lo" "$book"
  measure ssconvert ssconvert "$book" "$work/gnumeric.xlsx"
  measure openpyxl /usr/bin/python3 "$here/xlsx_save_peers_gen.py" "$work/openpyxl.xlsx" \
    "$sheets" "$rows" --time
done

declare -A med_s med_kb
echo "medians:"
for name in tabulorix libreoffice ssconvert openpyxl; do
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
echo "goal vs libreoffice: at least 6.0x faster, at most 0.50 of its memory"
ratio tabulorix ssconvert
ratio tabulorix openpyxl
echo "goal vs ssconvert and openpyxl: faster"
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
