#!/usr/bin/python3
"""Writes the workbook of the HTML export comparison: files_peers_gen.py OUT. One sheet of 100,001
rows by ten columns (numbers and texts) with 1,000 two-by-two merges down column J."""
import sys

from openpyxl import Workbook


def main():
    wb = Workbook()
    ws = wb.active
    ws.title = "Page"
    for r in range(1, 100_002):
        ws.append([r, r * 0.5, f"item {r % 1000}", r % 7, r * 3, f"n{r}", r % 11, r / 8, "x", None])
    for k in range(1_000):
        top = 1 + k * 100
        ws.merge_cells(start_row=top, start_column=9, end_row=top + 1, end_column=10)
    wb.save(sys.argv[1])


if __name__ == "__main__":
    main()
