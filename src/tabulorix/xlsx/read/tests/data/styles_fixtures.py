#!/usr/bin/python3
"""Writes the styles and theme fixtures: one workbook formatted by python3-openpyxl, the same
workbook re-saved by LibreOffice headless; from each the styles part is kept as XML, and the theme
part that openpyxl writes (LibreOffice writes none). Run from this folder: /usr/bin/python3 styles_fixtures.py (Debian's python3-openpyxl)"""
import os
import shutil
import subprocess
import tempfile
import zipfile

from openpyxl import Workbook
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Protection, Side

HERE = os.path.dirname(os.path.abspath(__file__))


def build(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Styled"
    ws["A1"] = "bold red"
    ws["A1"].font = Font(name="Arial", size=14, bold=True, color="FFFF0000")
    ws["A2"] = 1234.5
    ws["A2"].number_format = "#,##0.000"
    ws["A3"] = 0.25
    ws["A3"].number_format = "0.00%"
    ws["A4"] = "filled"
    ws["A4"].fill = PatternFill(patternType="solid", fgColor="FF00B050")
    ws["A5"] = "boxed"
    thin = Side(style="thin", color="FF0000FF")
    ws["A5"].border = Border(left=thin, right=thin, top=Side(style="double"), bottom=thin)
    ws["A6"] = "turned"
    ws["A6"].alignment = Alignment(horizontal="center", vertical="top", text_rotation=45,
                                   wrap_text=True)
    ws["A7"] = "open"
    ws["A7"].protection = Protection(locked=False, hidden=True)
    ws["A8"] = "italic underlined"
    ws["A8"].font = Font(italic=True, underline="double")
    ws["B1"] = 5
    ws.conditional_formatting.add(
        "B1:B10", CellIsRule(operator="greaterThan", formula=["3"],
                             fill=PatternFill(bgColor="FFFFC7CE"), font=Font(color="FF9C0006")))
    wb.save(path)


def extract(package, member, out):
    with zipfile.ZipFile(package) as z, open(os.path.join(HERE, out), "wb") as f:
        f.write(z.read(member))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "openpyxl.xlsx")
        build(source)
        extract(source, "xl/styles.xml", "styles_openpyxl.xml")
        extract(source, "xl/theme/theme1.xml", "theme_openpyxl.xml")
        lo_dir = os.path.join(tmp, "lo")
        os.makedirs(lo_dir)
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + tmp + "/profile",
                        "--convert-to", "xlsx", "--outdir", lo_dir, source],
                       check=True, stdout=subprocess.DEVNULL)
        converted = os.path.join(lo_dir, "openpyxl.xlsx")
        extract(converted, "xl/styles.xml", "styles_libreoffice.xml")


if __name__ == "__main__":
    main()
