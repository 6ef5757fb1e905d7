#!/usr/bin/env bash
# Opens and saves the 200-chart package of bench_xlsx_objects with the peers in the same run:
# tabulorix-dev save, LibreOffice headless (convert to xlsx) and openpyxl (load + save), printing
# wall time and peak memory of each and the ratios to ours.
# Usage: bench/xlsx_objects_peers.sh BUILD_DIR
set -euo pipefail
build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TBX_OBJECTS_OUT="$work/charts.xlsx" "$build/bin/bench_xlsx_objects" --benchmark_filter=BM_WriteCharts >/dev/null
measure() {  # label, command...
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null 2>&1
  read -r secs kib <"$work/t"
  echo "$label $secs $kib"
}
# A new office profile restarts the suite once; a first small conversion makes the profile so the
# timed run is one process.
cp "$build/../../src/tabulorix/xlsx/read/tests/data/charts_openpyxl.xlsx" "$work/warm.xlsx" 2>/dev/null || true
soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to xlsx --outdir "$work/warm" \
  "$work/warm.xlsx" >/dev/null 2>&1 || true
ours=$(measure ours "$build/bin/tabulorix-dev" save "$work/charts.xlsx" "$work/ours.xlsx")
lo=$(measure libreoffice soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to xlsx \
  --outdir "$work/lo" "$work/charts.xlsx")
py=$(measure openpyxl /usr/bin/python3 -c "import openpyxl,sys; openpyxl.load_workbook(sys.argv[1]).save(sys.argv[2])" \
  "$work/charts.xlsx" "$work/py.xlsx")
printf '%s\n%s\n%s\n' "$ours" "$lo" "$py" | awk '
  NR == 1 { t = $2; m = $3 }
  { printf "%-12s %7.2f s %8.1f MiB  time x%.1f of ours, memory x%.2f of ours\n", $1, $2, $3 / 1024, $2 / t, $3 / m }
  END { print "goal: LibreOffice at least 5x our time and at least 2x our memory" }'
