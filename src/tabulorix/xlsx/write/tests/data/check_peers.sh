#!/usr/bin/env bash
# Peers read what we save: for each input workbook, `tabulorix-dev save` writes a package; every
# part passes xmllint; openpyxl reads the same values, formulas, formats, merges and tables from
# our file as from the input (compare_openpyxl.py); LibreOffice and Gnumeric print the same
# first-sheet CSV for our file as for the input; LibreOffice's re-save of our file opens in our
# reader with the same values.
# usage: check_peers.sh TABULORIX_DEV INPUT...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dev=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profile="file://$work/profile"
status=0
for input in "$@"; do
  name=$(basename "$input")
  ours="$work/ours_${name%.*}.xlsx"
  "$dev" save "$input" "$ours"
  mkdir -p "$work/parts" && rm -rf "$work/parts"/*
  (cd "$work/parts" && unzip -q "$ours")
  while IFS= read -r -d '' part; do
    xmllint --noout "$part" || { echo "FAIL $name: $part is not well-formed"; status=1; }
  done < <(find "$work/parts" -type f \( -name '*.xml' -o -name '*.rels' \) -print0)
  # Debian's python3 has python3-openpyxl; the first python3 on PATH may not.
  if ! /usr/bin/python3 -W ignore "$here/compare_openpyxl.py" "$input" "$ours"; then
    echo "FAIL $name: openpyxl reads our file differently"
    status=1
  fi

  rm -f "$work"/ss_*.csv
  for who in input ours; do
    src=$input
    [ "$who" = ours ] && src=$ours
    mkdir -p "$work/lo_$who"
    soffice -env:UserInstallation="$profile" --headless --convert-to csv --outdir "$work/lo_$who" \
      "$src" >/dev/null 2>&1
    ssconvert --recalc -S "$src" "$work/ss_$who.%n.csv" >/dev/null 2>&1
  done
  base=$(basename "${input%.*}")
  if ! diff -q "$work/lo_input/$base.csv" "$work/lo_ours/$(basename "${ours%.*}").csv" >/dev/null; then
    echo "FAIL $name: LibreOffice prints other values for our file"
    diff "$work/lo_input/$base.csv" "$work/lo_ours/$(basename "${ours%.*}").csv" | head -5
    status=1
  fi
  for sheet in "$work"/ss_input.*.csv; do
    if ! diff -q "$sheet" "${sheet/ss_input/ss_ours}" >/dev/null; then
      echo "FAIL $name: Gnumeric prints other values for our file ($(basename "$sheet"))"
      diff "$sheet" "${sheet/ss_input/ss_ours}" | head -5
      status=1
    fi
  done

  mkdir -p "$work/resave"
  soffice -env:UserInstallation="$profile" --headless --convert-to xlsx --outdir "$work/resave" \
    "$ours" >/dev/null 2>&1
  "$dev" open "$ours" --recalc --csv 1 >"$work/ours.csv"
  "$dev" open "$work/resave/$(basename "$ours")" --recalc --csv 1 >"$work/resaved.csv"
  if ! diff -q "$work/ours.csv" "$work/resaved.csv" >/dev/null; then
    echo "FAIL $name: LibreOffice's re-save reads back with other values"
    status=1
  fi
  if [ $status -eq 0 ]; then echo "ok $name"; fi
done
exit $status
