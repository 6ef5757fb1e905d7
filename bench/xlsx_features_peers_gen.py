#!/usr/bin/python3
"""Writes the feature-heavy workbook of the package-reader comparison:
xlsx_features_peers_gen.py OUT [ROWS]. Sheet "Data" has ROWS rows (200,000 by default) of six
columns with 5,000 conditional-format rules, 1,000 validations, 10,000 hyperlinks and 2,000 notes;
sheet "Tables" holds 50 tables, each with its AutoFilter."""
import sys

from openpyxl import Workbook
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table, TableStyleInfo


def main():
    out = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
    wb = Workbook()
    data = wb.active
    data.title = "Data"
    data.append(["Id", "Name", "Region", "Qty", "Price", "Score"])
    regions = ["north", "south", "east", "west"]
    for k in range(2, n + 2):
        data.append([k, f"item {k % 1000}", regions[k % 4], k % 97, (k * 7) % 13 + 0.25, k % 100])
    fill = PatternFill(start_color="FFC7CE", end_color="FFC7CE", fill_type="solid")
    for i in range(5000):
        first = 2 + i * 40
        data.conditional_formatting.add(f"F{first}:F{first + 39}",
                                        CellIsRule(operator="greaterThan", formula=[str(i % 100)], fill=fill))
    for i in range(1000):
        dv = DataValidation(type="whole", operator="between", formula1="0", formula2="1000")
        dv.add(f"D{2 + i * 200}:D{201 + i * 200}")
        data.add_data_validation(dv)
    for k in range(2, 10_002):
        data.cell(row=k, column=1).hyperlink = f"https://example.com/items/{k}"
    for k in range(2, 2_002):
        data.cell(row=k, column=2).comment = Comment(f"note {k}", "bench")
    tables = wb.create_sheet("Tables")
    for t in range(50):
        top = 1 + t * 110
        tables.cell(row=top, column=1, value="Key")
        tables.cell(row=top, column=2, value="Value")
        for r in range(1, 101):
            tables.cell(row=top + r, column=1, value=f"k{r}")
            tables.cell(row=top + r, column=2, value=r * t)
        table = Table(displayName=f"T{t}", ref=f"A{top}:B{top + 100}")
        table.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
        tables.add_table(table)
    wb.save(out)


if __name__ == "__main__":
    main()
