#!/usr/bin/env bash
# Opening a CSV, an OpenDocument spreadsheet, a legacy and a binary workbook and writing one
# sheet's values as CSV, timed for tabulorix-dev, LibreOffice headless and Gnumeric's ssconvert
# on the same files, with peak memory and the ratios beside the goals.
#   bench/import_peers.sh [BUILD_DIR] [CSV_ROWS] [ODS_ROWS] [ROUNDS] [XLS_ROWS] [XLSB]
#   (0 rows, or XLSB 0: that file is skipped)
# The legacy workbook is XLS_ROWS x 16 columns of xls_read_gen.py saved by LibreOffice. The
# binary workbook is the 1,000,000-cell book of the read benchmark (xlsb_book_gen, built with
# the benchmarks); Gnumeric does not read binary workbooks, so ssconvert skips it.
# The CSV (import_peers_gen.py, ~90 bytes a row) is generated once per size under $TMPDIR; the
# OpenDocument file is the first ODS_ROWS rows of the same data saved by LibreOffice. The
# OpenDocument import refuses more than 1,000,000 cells and content of more than 2,000,000 XML
# nodes, so the default ODS size stays below both (about 600,000 cells).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
csv_rows=${2:-1000000}
ods_rows=${3:-50000}
rounds=${4:-1}
xls_rows=${5:-65536}
xlsb=${6:-1}
dev="$build/bin/tabulorix-dev"
work=${TMPDIR:-/tmp}/tabulorix_import_peers
mkdir -p "$work"
files=()
if ((csv_rows > 0)); then
  files+=("$work/data_$csv_rows.csv")
  [[ -s ${files[-1]} ]] || /usr/bin/python3 "$here/import_peers_gen.py" "${files[-1]}" "$csv_rows"
fi
if ((ods_rows > 0)); then
  ods="$work/data_$ods_rows.ods"
  if [[ ! -s $ods ]]; then
    /usr/bin/python3 "$here/import_peers_gen.py" "$work/ods_source_$ods_rows.csv" "$ods_rows"
    mv "$work/ods_source_$ods_rows.csv" "$work/data_$ods_rows.csv"
    # Read as UTF-8, comma-separated, quoted with '"'.
    soffice --headless -env:UserInstallation=file://"$work/profile" --infilter="CSV:44,34,76,1" \
      --convert-to ods --outdir "$work" "$work/data_$ods_rows.csv" >/dev/null 2>&1
  fi
  files+=("$ods")
fi
if ((xls_rows > 0)); then
  xls="$work/book_$xls_rows.xls"
  if [[ ! -s $xls ]]; then
    /usr/bin/python3 "$here/xls_read_gen.py" "$work/book_$xls_rows.csv" "$xls_rows"
    soffice --headless -env:UserInstallation=file://"$work/profile" \
      --convert-to xls --outdir "$work" "$work/book_$xls_rows.csv" >/dev/null 2>&1
    rm -f "$work/book_$xls_rows.csv"
  fi
  files+=("$xls")
fi
if ((xlsb > 0)); then
  files+=("$work/book_1000000_cells.xlsb")
  [[ -s ${files[-1]} ]] || "$build/bin/xlsb_book_gen" "${files[-1]}"
fi

name_width=22
source "$here/peers_common.sh"
ratio() {
  local a=$1 b=$2
  [[ -n ${secs[$a]:-} && -n ${secs[$b]:-} ]] || return 0
  awk -v a="$(median "${secs[$a]}")" -v b="$(median "${secs[$b]}")" \
    -v ma="$(median "${kb[$a]}")" -v mb="$(median "${kb[$b]}")" -v n="$b" \
    'BEGIN { printf "  vs %-22s %6.1fx faster, %5.2f of its memory\n", n, b / a, ma / mb }'
}

echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for file in "${files[@]}"; do
  ext=${file##*.}
  echo "== $file ($(du -h "$file" | cut -f1))"
  for ((round = 1; round <= rounds; ++round)); do
    measure "tabulorix.$ext" "$dev" open "$file" --csv 1
    rm -rf "$work/lo"
    measure "libreoffice.$ext" soffice --headless -env:UserInstallation=file://"$work/profile" \
      --convert-to "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,1" \
      --outdir "$work/lo" "$file"
    [[ $ext == xlsb ]] ||
      measure "ssconvert.$ext" ssconvert --export-type=Gnumeric_stf:stf_csv "$file" "$work/gnumeric.csv"
  done
  ratio "tabulorix.$ext" "libreoffice.$ext"
  echo "  goal vs libreoffice: at least 8.0x faster, at most 0.33 of its memory"
  ratio "tabulorix.$ext" "ssconvert.$ext"
done
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
