#!/usr/bin/python3
"""The peer's side of bench/edit_bench.cpp: LibreOffice headless through python3-uno runs the same
fill, Find All and Replace on the same cells, timed after loading (load excluded).

    /usr/bin/python3 bench/edit_peers.py [ROWS]

Writes the workbooks as minimal .xlsx files under $TMPDIR and prints one line per case in the
form of the C++ benchmark: name, milliseconds, cells per second, goal. ROWS (1,000,000 by default)
scales every case.
"""
import os
import shutil
import sys
import tempfile
import time
import zipfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from format_peers import connect, prop, write_xlsx  # noqa: E402

import uno  # noqa: E402,F401  (python3-uno)
from com.sun.star.sheet.FillDirection import TO_BOTTOM  # noqa: E402

ROWS = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
WORK = os.path.join(os.environ.get("TMPDIR", "/tmp"), "tabulorix_edit_peers")


def write_texts(path, rows, mixed):
    """Column A as the C++ benchmark fills it: every hundredth text holds "foo"."""
    if os.path.exists(path):
        return
    stem = "Straße Ωμέγα " if mixed else "plain text "
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        # The package frame of a one-sheet workbook, borrowed from a one-cell numeric sheet.
        frame = path + ".frame.xlsx"
        write_xlsx(frame, 1, 1)
        with zipfile.ZipFile(frame) as f:
            for item in f.infolist():
                if item.filename != "xl/worksheets/sheet1.xml":
                    z.writestr(item.filename, f.read(item.filename))
        os.remove(frame)
        with z.open("xl/worksheets/sheet1.xml", "w") as f:
            f.write(b'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
            for r in range(rows):
                text = stem + ("foo" if r % 100 == 0 else "bar") + str(r)
                f.write(f'<row r="{r + 1}"><c r="A{r + 1}" t="inlineStr"><is><t>{escape(text)}</t></is></c></row>'.encode())
            f.write(b"</sheetData></worksheet>")


def timed(desktop, path, apply):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (prop("Hidden", True),))
    try:
        sheet = doc.Sheets.getByIndex(0)
        start = time.perf_counter()
        apply(sheet)
        return (time.perf_counter() - start) * 1000
    finally:
        doc.close(True)


def fill(sheet):
    sheet.getCellRangeByName("A1").Formula = "=A1+$B$1"
    sheet.getCellRangeByName("B1").Formula = "=B1+$B$1"
    sheet.getCellRangeByName(f"A1:B{ROWS}").fillAuto(TO_BOTTOM, 1)


def find_all(sheet):
    search = sheet.createSearchDescriptor()
    search.SearchString = "foo"
    found = sheet.findAll(search)
    return found.Count if found else 0


def replace_all(sheet):
    replace = sheet.createReplaceDescriptor()
    replace.SearchString = "foo"
    replace.ReplaceString = "x"
    return sheet.replaceAll(replace)


def main():
    os.makedirs(WORK, exist_ok=True)
    empty = os.path.join(WORK, "empty.xlsx")
    ascii_texts = os.path.join(WORK, f"ascii_{ROWS}.xlsx")
    mixed_texts = os.path.join(WORK, f"mixed_{ROWS}.xlsx")
    write_xlsx(empty, 1, 1)
    write_texts(ascii_texts, ROWS, False)
    write_texts(mixed_texts, ROWS, True)
    profile = tempfile.mkdtemp(prefix="tabulorix_lo_")
    proc, desktop = connect(2002 + os.getpid() % 1000, profile)
    try:
        cases = [
            ("BM_RangeFill (peer)", empty, fill, 2 * ROWS, "goal: 1 s for 2,000,000 cells, ahead of the peer"),
            ("BM_FindAll/0 (peer)", ascii_texts, find_all, ROWS, "goal: 20 M cells/s, ahead of the peer"),
            ("BM_FindAll/1 (peer)", mixed_texts, find_all, ROWS, "goal: ahead of the peer"),
            ("BM_Replace/0 (peer)", ascii_texts, replace_all, ROWS, "goal: 20 M cells/s, ahead of the peer"),
            ("BM_Replace/1 (peer)", mixed_texts, replace_all, ROWS, "goal: ahead of the peer"),
        ]
        for name, path, apply, cells, goal in cases:
            ms = timed(desktop, path, apply)
            print(f"{name:<24} {ms:10.1f} ms {cells / ms / 1000:8.2f} M cells/s  {goal}")
    finally:
        try:
            desktop.terminate()
        except Exception:  # noqa: BLE001 (the bridge goes down with it)
            pass
        proc.wait(timeout=60)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
