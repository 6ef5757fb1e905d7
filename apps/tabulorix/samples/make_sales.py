#!/usr/bin/python3
"""Writes sales.xlsx, the sample workbook `tabulorix --sample sales` opens: monthly sales of four
regions with totals. Run with Debian's python3 (openpyxl); the output is committed."""
import datetime
import sys

import openpyxl
from openpyxl.styles import Font

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Sales"
ws.append(["Month", "North", "South", "East", "West", "Total"])
for c in ws[1]:
    c.font = Font(bold=True)
figures = [
    (12400, 9800, 11050, 8700), (13150, 10200, 11800, 9050), (14020, 10950, 12300, 9400),
    (13780, 11500, 12940, 9980), (15210, 12040, 13450, 10320), (16100, 12800, 14020, 10990),
]
for i, row in enumerate(figures):
    r = i + 2
    ws.append([datetime.date(2026, i + 1, 1), *row, f"=SUM(B{r}:E{r})"])
    ws.cell(row=r, column=1).number_format = "mmm yyyy"
last = len(figures) + 1
ws.append(["Total"] + [f"=SUM({c}2:{c}{last})" for c in "BCDEF"])
ws.cell(row=last + 1, column=1).font = Font(bold=True)
ws.column_dimensions["A"].width = 12
wb.properties.creator = "Tabulorix"
wb.properties.created = datetime.datetime(2026, 1, 1)
wb.properties.modified = datetime.datetime(2026, 1, 1)
wb.save(sys.argv[1] if len(sys.argv) > 1 else "sales.xlsx")
