#!/usr/bin/env bash
# Legacy workbooks read into records: bench_xls_read against python3-xlrd's open_workbook (the
# same job: every cell in memory) on the same files, with times, peak memory and the ratios.
#   bench/xls_read_peers.sh [BUILD_DIR] [ROWS]
# The files (ROWS x 16 columns from xls_read_gen.py's CSV) are saved once under $TMPDIR by
# LibreOffice (lo.xls), by Gnumeric's ssconvert (gn.xls) and again by LibreOffice with the
# password "bench" (lo_enc.xls, RC4 CryptoAPI).
# Goals: >= 10 M cells/s; decryption adds <= 30 %; peak memory <= 2.5 x the file size; >= 30 x
# faster than xlrd.
# scripts/setup-peers installs the programs it needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../scripts/setup-peers"
build=${1:-$here/../build/release}
rows=${2:-65536}
work=${TMPDIR:-/tmp}/tabulorix_xls_read_peers_$rows
mkdir -p "$work"
fixtures=$here/../src/vexil/xls/tests/data/xls

if [[ ! -s $work/lo_enc.xls ]]; then
  /usr/bin/python3 "$here/xls_read_gen.py" "$work/book.csv" "$rows"
  (cd "$work" && soffice --headless --convert-to xls --outdir lo book.csv >/dev/null 2>&1)
  mv "$work/lo/book.xls" "$work/lo.xls"
  ssconvert --export-type=Gnumeric_Excel:excel_biff8 "$work/book.csv" "$work/gn.xls" >/dev/null 2>&1
  /usr/bin/python3 "$fixtures/save_encrypted.py" "$work/lo.xls" "$work/lo_enc.xls" bench >/dev/null 2>&1
fi

echo "== tabulorix (bench_xls_read)"
XLS_BENCH_DIR=$work "$build/bin/bench_xls_read" --benchmark_out="$work/ours.json" \
  --benchmark_out_format=json >/dev/null 2>&1
/usr/bin/python3 - "$work" <<'PY'
import json, subprocess, sys, time
work = sys.argv[1]
runs = {b["name"].split("/")[1] if "/" in b["name"] else b["name"]: b
        for b in json.load(open(f"{work}/ours.json"))["benchmarks"]}
for name, b in runs.items():
    if b.get("error_occurred"):
        print(f"{name}: {b.get('error_message')}")
        continue
    print(f"{name:24} {b['real_time']:8.1f} ms ({b['cpu_time']:.1f} ms CPU)  "
          f"{b['items_per_second'] / 1e6:5.2f} M cells/s (goal >= 10)  "
          f"peak {b['peak_x_file']:.2f} x file (goal <= 2.5)")
if "libreoffice" in runs and "libreoffice_encrypted" in runs:
    a, e = runs["libreoffice"]["cpu_time"], runs["libreoffice_encrypted"]["cpu_time"]
    print(f"decryption adds {(e / a - 1) * 100:.0f} % (goal <= 30 %)")
print("== python3-xlrd open_workbook (the same job: every cell in memory)")
for f, name in (("lo", "libreoffice"), ("gn", "gnumeric")):
    out = subprocess.run(["/usr/bin/time", "-f", "%M", "/usr/bin/python3", "-c",
                          "import sys, time, xlrd\n"
                          "t = time.perf_counter()\n"
                          "book = xlrd.open_workbook(sys.argv[1])\n"
                          "print(time.perf_counter() - t)", f"{work}/{f}.xls"],
                         capture_output=True, text=True)
    secs, kb = float(out.stdout.split()[0]), int(out.stderr.split()[-1])
    ours = runs[name]["real_time"]
    print(f"{f}.xls: xlrd {secs * 1000:.0f} ms, peak {kb / 1024:.0f} MB; ours {ours:.1f} ms; "
          f"ratio {secs * 1000 / ours:.1f} x (goal >= 30)")
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
