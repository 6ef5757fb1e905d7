#!/usr/bin/python3
"""Writes the workbook of the package-writer speed comparison: xlsx_save_peers_gen.py OUT [SHEETS]
[ROWS]. SHEETS sheets (10 by default) of ROWS rows (100,000) by ten columns: 20 % texts drawn from
a pool of 50,000, 5 % formulas, the rest numbers, each cell in one of 50 styles. With --time the
same workbook is written again in write_only mode and only that write is timed (the peer leg of
xlsx_save_peers.sh)."""
import random
import sys
import time

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font, NamedStyle, PatternFill


def styles():
    out = []
    for i in range(50):
        s = NamedStyle(name=f"s{i}")
        s.font = Font(bold=i % 2 == 0, size=8 + i % 10)
        s.number_format = "0." + "0" * (i % 6 + 1)
        s.fill = PatternFill("solid", fgColor=f"{(0x102030 * i) & 0xFFFFFF:06X}")
        out.append(s)
    return out


def write(out, sheets, rows):
    rng = random.Random(88172645463325252)
    wb = Workbook(write_only=True)
    named = styles()
    for s in named:
        wb.add_named_style(s)
    pool = [f"text {i}" for i in range(50_000)]
    for n in range(sheets):
        ws = wb.create_sheet(f"Sheet{n + 1}")
        for r in range(1, rows + 1):
            row = []
            for c in range(10):
                pick = rng.randrange(100)
                if pick < 20:
                    value = pool[rng.randrange(len(pool))]
                elif pick < 25:
                    value = f"=A{r}*2+B{r}"
                else:
                    value = rng.randrange(100_000) / 7
                cell = WriteOnlyCell(ws, value=value)
                cell.style = named[rng.randrange(50)].name
                row.append(cell)
            ws.append(row)
    wb.save(out)


def main():
    args = [a for a in sys.argv[1:] if a != "--time"]
    out = args[0]
    sheets = int(args[1]) if len(args) > 1 else 10
    rows = int(args[2]) if len(args) > 2 else 100_000
    start = time.monotonic()
    write(out, sheets, rows)
    if "--time" in sys.argv:
        print(f"{time.monotonic() - start:.2f}")


if __name__ == "__main__":
    main()
