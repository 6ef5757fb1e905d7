"""Writes features.xlsx: values, formulas, a filled-down block, names, merges, styles, a note, a
validation, a conditional format, a PNG and an AutoFilter. make_fixtures.sh converts it to .xls."""
import struct
import sys
import zlib

from openpyxl import Workbook
from openpyxl.comments import Comment
from openpyxl.drawing.image import Image
from openpyxl.formatting.rule import CellIsRule, FormulaRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation


def tiny_png(path):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + b"\xff\x00\x00" * 4 for _ in range(4))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


out = sys.argv[1]
wb = Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["Item", "Qty", "Price", "Total"])
rows = [("Apple", 3, 0.5), ("Pear", 2, 0.75), ("Plum", 10, 0.2), ("Fig", 1, 2.5)]
for i, (item, qty, price) in enumerate(rows, start=2):
    ws.append([item, qty, price, f"=B{i}*C{i}"])
ws["A7"] = "Sum"
ws["D7"] = "=SUM(D2:D5)"
ws["E2"] = "=IF(B2>2,\"many\",\"few\")"
ws["E3"] = "=ROUND(C3/3,4)"
ws["E4"] = "=Other!A1+1"
ws["E5"] = "=TaxRate*D5"
ws["F2"] = True
ws["F3"] = "=1/0"
ws["F4"] = 1e-9
ws["F5"] = 123456789012345
ws["A1"].font = Font(bold=True, color="FF0000")
ws["B1"].fill = PatternFill("solid", fgColor="FFFF00")
ws["C1"].alignment = Alignment(horizontal="center")
ws["D1"].border = Border(bottom=Side(style="thin"))
ws["C2"].number_format = "0.00"
ws.merge_cells("A9:C9")
ws["A9"] = "Merged"
ws["A2"].comment = Comment("first fruit", "tester")
dv = DataValidation(type="list", formula1='"Yes,No"', allow_blank=True)
ws.add_data_validation(dv)
dv.add("G2:G5")
ws.conditional_formatting.add("B2:B5", CellIsRule(operator="greaterThan", formula=["2"],
                                                  font=Font(color="9C0006")))
ws.conditional_formatting.add("C2:C5", FormulaRule(formula=["C2>1"], font=Font(bold=True)))
ws.auto_filter.ref = "A1:D5"
tiny_png(out + ".png")
img = Image(out + ".png")
ws.add_image(img, "H2")

other = wb.create_sheet("Other")
other["A1"] = 41
other["A2"] = "=A1*2"
for r in range(3, 13):
    other[f"B{r}"] = r
    other[f"C{r}"] = f"=B{r}*2+$A$1"
wb.defined_names.append(DefinedName("TaxRate", attr_text="Other!$A$1"))
wb.save(out)
