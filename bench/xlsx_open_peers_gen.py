#!/usr/bin/python3
"""Writes the workbook of the package-reader speed comparison: xlsx_open_peers_gen.py OUT [ROWS].
Sheet "Data" has ROWS rows (200,000 by default) of ten columns, four of them formulas (a product,
a difference, a running-sum chain and an IF), so 800,000 formulas; sheet "Summary" holds
whole-column SUMIF, COUNTIF and AVERAGEIF over them. Formulas carry no cached values, so every
program has to calculate them."""
import sys

from openpyxl import Workbook

CATEGORIES = ["north", "south", "east", "west", "centre"]


def main():
    out = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
    wb = Workbook(write_only=True)
    data = wb.create_sheet("Data")
    data.append(["Qty", "Price", "Region", "Amount", "Margin", "Running", "Trend", "Code",
                 "Note", "Weight"])
    for k in range(2, n + 2):
        running = f"=D{k}" if k == 2 else f"=F{k - 1}+D{k}"
        data.append([k % 97, (k * 7) % 13 + 0.25, CATEGORIES[k % 5], f"=A{k}*B{k}",
                     f"=A{k}-B{k}", running, f'=IF(E{k}>0,"up","down")', k,
                     f"item {k % 1000}", (k % 50) / 4])
    summary = wb.create_sheet("Summary")
    for i, region in enumerate(CATEGORIES, start=1):
        summary.append([region, f'=SUMIF(Data!C:C,A{i},Data!D:D)', f'=COUNTIF(Data!C:C,A{i})',
                        f'=AVERAGEIF(Data!C:C,A{i},Data!E:E)'])
    wb.save(out)


if __name__ == "__main__":
    main()
