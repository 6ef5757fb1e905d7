#!/usr/bin/python3
"""The peer's side of bench/clipboard_bench.cpp: LibreOffice headless through python3-uno does the
same work on the same shapes, timed after loading (load excluded).

    /usr/bin/python3 bench/clipboard_peers.py [ROWS]

Writes the workbooks as minimal .xlsx files under $TMPDIR, starts soffice on a private socket and
profile, and prints one line per case in the form of the C++ benchmark: name, milliseconds, goal,
and for the move the peer's peak resident memory. ROWS (100,000 by default) scales every case.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

import uno  # noqa: F401  (python3-uno)

from format_peers import col_name, connect, prop  # the shared peer scaffolding beside this file

ROWS = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
WORK = os.path.join(os.environ.get("TMPDIR", "/tmp"), "tabulorix_clipboard_peers")


def write_xlsx(path, rows, cols, formulas=False):
    """Numbers (r * 7 + c * 13) % 1000 in A:cols, as the C++ benchmark fills them; with formulas,
    Y:AH read them one by one (=A1*2 …), 10 per row."""
    if os.path.exists(path):
        return
    names = [col_name(c) for c in range(40)]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '</Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
                   '</Relationships>')
        z.writestr("xl/workbook.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
                   '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                   '</Relationships>')
        with z.open("xl/worksheets/sheet1.xml", "w") as f:
            f.write(b'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
            for r in range(rows):
                cells = "".join(f'<c r="{names[c]}{r + 1}"><v>{(r * 7 + c * 13) % 1000}</v></c>' for c in range(cols))
                if formulas:
                    cells += "".join(f'<c r="{names[24 + c]}{r + 1}"><f>{names[c]}{r + 1}*2</f></c>' for c in range(10))
                f.write(f'<row r="{r + 1}">{cells}</row>'.encode())
            f.write(b"</sheetData></worksheet>")


def peak_mb(proc):
    """The peak resident size of the office process (soffice.bin, a child of the launcher)."""
    pids = [proc.pid]
    try:
        out = subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True, text=True).stdout
        pids += [int(p) for p in out.split()]
    except OSError:
        pass
    best = 0.0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        best = max(best, int(line.split()[1]) / 1024)
        except OSError:
            pass
    return best


def timed(desktop, path, work):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (prop("Hidden", True),))
    try:
        sheet = doc.Sheets.getByIndex(0)
        start = time.perf_counter()
        work(sheet)
        return (time.perf_counter() - start) * 1000
    finally:
        doc.close(True)


def block(sheet, rng):
    return sheet.getCellRangeByName(rng).getRangeAddress()


def main():
    os.makedirs(WORK, exist_ok=True)
    twenty = os.path.join(WORK, f"twenty_{ROWS}.xlsx")
    ten = os.path.join(WORK, f"ten_{ROWS}.xlsx")
    referred = os.path.join(WORK, f"referred_{ROWS}.xlsx")
    write_xlsx(twenty, ROWS, 20)
    write_xlsx(ten, ROWS, 10)
    write_xlsx(referred, ROWS, 10, formulas=True)
    profile = tempfile.mkdtemp(prefix="tabulorix_lo_")
    proc, desktop = connect(2102 + os.getpid() % 1000, profile)
    try:
        text = {}

        def copy_text(sheet):
            rows = sheet.getCellRangeByName(f"A1:T{ROWS}").getDataArray()
            text["tsv"] = "".join("\t".join(str(v) for v in row) + "\n" for row in rows)

        def paste_text(sheet):
            rows = [tuple(float(v) for v in line.split("\t")) for line in text["tsv"].splitlines()]
            sheet.getCellRangeByName(f"A1:T{ROWS}").setDataArray(tuple(rows))

        def tile(sheet):
            # One cell over A1:D(ROWS * 10), by copies that double the filled rows.
            total = ROWS * 10
            for c in range(1, 4):
                sheet.copyRange(sheet.getCellByPosition(c, 0).getCellAddress(), block(sheet, "A1"))
            filled = 1
            while filled < total:
                n = min(filled, total - filled)
                sheet.copyRange(sheet.getCellByPosition(0, filled).getCellAddress(), block(sheet, f"A1:D{n}"))
                filled += n

        def paste_all(sheet):
            sheet.copyRange(sheet.getCellByPosition(11, 0).getCellAddress(), block(sheet, f"A1:J{ROWS}"))

        def move(sheet):
            sheet.moveRange(sheet.getCellByPosition(11, 0).getCellAddress(), block(sheet, f"A1:J{ROWS}"))

        # The move first: the peak resident figure is the office process's high-water mark.
        cases = [
            ("BM_CutMoveReferredBlock (peer)", referred, move, "goal: ahead of the peer"),
            ("BM_CopyToText (peer)", twenty, copy_text, "goal: <= 1 s"),
            ("BM_PasteTextBack (peer)", twenty, paste_text, "goal: <= 1 s"),
            ("BM_TileOneCell (peer)", ten, tile, "goal: <= 0.3 s"),
            ("BM_PasteAllInDocument (peer)", ten, paste_all, "goal: <= 1 s"),
        ]
        for name, path, work, goal in cases:
            ms = timed(desktop, path, work)
            print(f"{name:<34} {ms:10.1f} ms  {goal}  peak_resident_MB={peak_mb(proc):.0f}")
    finally:
        try:
            desktop.terminate()
        except Exception:  # noqa: BLE001 (the bridge goes down with it)
            pass
        proc.wait(timeout=60)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
