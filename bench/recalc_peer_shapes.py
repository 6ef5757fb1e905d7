#!/usr/bin/python3
"""Writes a generated shape of bench_recalc (tools/tabulorix-dev/calc_shapes.h) as .xlsx, formulas
without cached values, so a peer program has to calculate them: recalc_peer_shapes.py SHAPE N OUT."""
import sys

from openpyxl import Workbook


def rows(shape, n):
    for k in range(1, n + 1):
        if shape == "independent":
            yield [k, f"=A{k}*2+1", f"=B{k}+A{k}"]
        elif shape == "chain":
            yield [0 if k == n else f"=A{k + 1}+1"]
        elif shape == "running":
            yield [k, f"=SUM($A$1:A{k})"]
        elif shape == "columns":
            yield [k] + [f"={chr(ord('A') + c - 1)}{k}+1" for c in range(1, 10)]
        elif shape == "spills":
            yield ["=SEQUENCE(10)"] if k % 10 == 1 else [None]
        else:
            raise SystemExit(f"unknown shape {shape}")


def main():
    shape, n, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    wb = Workbook(write_only=True)
    ws = wb.create_sheet("Sheet1")
    for row in rows(shape, n * 10 if shape == "spills" else n):
        ws.append(row)
    wb.save(out)


if __name__ == "__main__":
    main()
