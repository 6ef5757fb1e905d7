#!/usr/bin/python3
"""The peer's side of bench/structure_bench.cpp: LibreOffice headless through python3-uno makes
the same structural edits on the same workbook, timed after loading (load excluded).

    /usr/bin/python3 bench/structure_peers.py [BENCH_BINARY]

The workbook (1,000,000 formulas on two sheets, names, conditional formats, merges, notes,
charts) is written as a package by `bench_structure --write-xlsx` (default binary:
build/release/bin/bench_structure). Prints one line per case: name, milliseconds, the growth of
the peer's peak resident memory during the edit, goal.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno  # noqa: F401  (python3-uno)
from com.sun.star.table import CellAddress, CellRangeAddress

from format_peers import connect, prop  # the same private soffice and property helper

BENCH = sys.argv[1] if len(sys.argv) > 1 else "build/release/bin/bench_structure"
WORK = os.path.join(os.environ.get("TMPDIR", "/tmp"), "tabulorix_structure_peers")


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def soffice_pid(proc):
    # soffice may hand over to soffice.bin; the edit runs in the child that holds the document.
    out = subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True, text=True).stdout.split()
    return int(out[0]) if out else proc.pid


def timed(desktop, pid, path, apply):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (prop("Hidden", True),))
    try:
        sheet = doc.Sheets.getByIndex(0)
        before = peak_mb(pid)
        start = time.perf_counter()
        apply(sheet)
        doc.calculateAll()
        return (time.perf_counter() - start) * 1000, peak_mb(pid) - before
    finally:
        doc.close(True)


def move_columns(sheet):
    # B:C before column T (index 19): insert two columns there, move the block, delete B:C.
    sheet.Columns.insertByIndex(19, 2)
    src = CellRangeAddress(0, 1, 0, 2, 1048575)
    sheet.moveRange(CellAddress(0, 19, 0), src)
    sheet.Columns.removeByIndex(1, 2)


def main():
    os.makedirs(WORK, exist_ok=True)
    path = os.path.join(WORK, "structure.xlsx")
    if not os.path.exists(path):
        subprocess.run([BENCH, "--write-xlsx", path], check=True)
    profile = tempfile.mkdtemp(prefix="tabulorix_lo_")
    proc, desktop = connect(2102 + os.getpid() % 1000, profile)
    try:
        pid = soffice_pid(proc)
        cases = [
            ("BM_InsertRow (peer)", lambda s: s.Rows.insertByIndex(1, 1)),
            ("BM_DeleteRows (peer)", lambda s: s.Rows.removeByIndex(1, 2)),
            ("BM_MoveColumns (peer)", move_columns),
        ]
        for name, apply in cases:
            ms, grown = timed(desktop, pid, path, apply)
            print(f"{name:<28} {ms:10.1f} ms  peak growth {grown:8.1f} MB  goal: the C++ side ahead")
    finally:
        try:
            desktop.terminate()
        except Exception:  # noqa: BLE001 (the bridge goes down with it)
            pass
        proc.wait(timeout=120)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
