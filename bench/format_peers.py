#!/usr/bin/python3
"""The peer's side of bench/format_bench.cpp: LibreOffice headless through python3-uno sets the
same property on the same shapes, timed after loading (load excluded).

    /usr/bin/python3 bench/format_peers.py [ROWS]

Writes the workbooks as minimal .xlsx files under $TMPDIR, starts
soffice on a private socket and profile, and prints one line per case in the form of the C++
benchmark: name, milliseconds, goal. ROWS (1,000,000 by default) scales the block cases.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

import uno  # noqa: F401  (python3-uno)
from com.sun.star.beans import PropertyValue

ROWS = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
WORK = os.path.join(os.environ.get("TMPDIR", "/tmp"), "tabulorix_format_peers")


def col_name(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def write_xlsx(path, rows, cols, extra_cells=None):
    """Numbers (r * 7 + c * 13) % 1000, as the C++ benchmark fills them; `extra_cells(r)`, when
    given, adds the XML of further cells to row r (0-based)."""
    if os.path.exists(path):
        return
    names = [col_name(c) for c in range(cols)]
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
                if extra_cells:
                    cells += extra_cells(r)
                f.write(f'<row r="{r + 1}">{cells}</row>'.encode())
            f.write(b"</sheetData></worksheet>")


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(port, profile):
    soffice = shutil.which("soffice")
    proc = subprocess.Popen([soffice, "--headless", "--invisible", "--nologo", "--norestore",
                             f"-env:UserInstallation=file://{profile}",
                             f"--accept=socket,host=127.0.0.1,port={port};urp;"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(120):
        try:
            ctx = resolver.resolve(f"uno:socket,host=127.0.0.1,port={port};urp;StarOffice.ComponentContext")
            return proc, ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        except Exception:  # noqa: BLE001 (not up yet)
            time.sleep(0.5)
    proc.kill()
    raise SystemExit("soffice did not start")


def timed(desktop, path, rng, apply):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (prop("Hidden", True),))
    try:
        cells = doc.Sheets.getByIndex(0).getCellRangeByName(rng)
        start = time.perf_counter()
        apply(cells)
        return (time.perf_counter() - start) * 1000
    finally:
        doc.close(True)


def main():
    os.makedirs(WORK, exist_ok=True)
    wide = os.path.join(WORK, "a_to_y.xlsx")
    four = os.path.join(WORK, f"four_{ROWS}.xlsx")
    two = os.path.join(WORK, f"two_{ROWS}.xlsx")
    write_xlsx(wide, 40_000, 25)
    write_xlsx(four, ROWS, 4)
    write_xlsx(two, ROWS, 2)
    profile = tempfile.mkdtemp(prefix="tabulorix_lo_")
    proc, desktop = connect(2002 + os.getpid() % 1000, profile)
    try:
        from com.sun.star.awt.FontWeight import BOLD
        from com.sun.star.table import BorderLine2

        def bold(cells):
            cells.CharWeight = BOLD

        def borders(cells):
            line = BorderLine2()
            line.OuterLineWidth = 26
            for side in ("TopBorder", "BottomBorder", "LeftBorder", "RightBorder"):
                cells.setPropertyValue(side, line)

        cases = [
            ("BM_BoldWholeColumns (peer)", wide, "A1:Z1048576", bold, "goal: ahead of the peer"),
            ("BM_BoldBlock (peer)", four, f"A1:D{ROWS}", bold, "goal: ahead of the peer"),
            ("BM_BordersAll (peer)", two, f"A1:B{ROWS}", borders, "goal: ahead of the peer"),
        ]
        for name, path, rng, apply, goal in cases:
            ms = timed(desktop, path, rng, apply)
            print(f"{name:<32} {ms:10.1f} ms  {goal}")
    finally:
        try:
            desktop.terminate()
        except Exception:  # noqa: BLE001 (the bridge goes down with it)
            pass
        proc.wait(timeout=60)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
