#!/usr/bin/python3
"""Writes a workbook with seven charts (bar, line, scatter, pie, doughnut, bubble, area) and two
pictures with python3-openpyxl. The peer writer is chosen by the output's extension: .xlsx is
written by openpyxl itself; any other extension (.ods, .xls) goes through LibreOffice headless,
and so does .xlsx with --resave (LibreOffice opens openpyxl's file and writes its own).
Usage: make_chart_fixture.py OUTPUT [--resave]"""
import io
import os
import shutil
import subprocess
import sys
import tempfile

from openpyxl import Workbook
from openpyxl.chart import (AreaChart, BarChart, BubbleChart, DoughnutChart, LineChart, PieChart,
                            Reference, ScatterChart, Series)
from openpyxl.drawing.image import Image
from PIL import Image as PilImage


def picture(color):
    data = io.BytesIO()
    PilImage.new("RGB", (24, 16), color).save(data, format="PNG")
    data.seek(0)
    return Image(data)


def build(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(["Month", "Sales", "Costs", "Size"])
    for i, row in enumerate([("Jan", 10, 7, 3), ("Feb", 14, 9, 5), ("Mar", 9, 8, 2), ("Apr", 17, 10, 6)]):
        ws.append(list(row))
    cats = Reference(ws, min_col=1, min_row=2, max_row=5)
    data = Reference(ws, min_col=2, min_row=1, max_col=3, max_row=5)
    charts = []
    for kind in (BarChart, LineChart, AreaChart):
        c = kind()
        c.title = kind.__name__
        c.add_data(data, titles_from_data=True)
        c.set_categories(cats)
        charts.append(c)
    for kind in (PieChart, DoughnutChart):
        c = kind()
        c.title = kind.__name__
        c.add_data(Reference(ws, min_col=2, min_row=1, max_row=5), titles_from_data=True)
        c.set_categories(cats)
        charts.append(c)
    scatter = ScatterChart()
    scatter.title = "ScatterChart"
    scatter.series.append(Series(Reference(ws, min_col=3, min_row=2, max_row=5),
                                 Reference(ws, min_col=2, min_row=2, max_row=5), title="Costs"))
    charts.append(scatter)
    bubble = BubbleChart()
    bubble.title = "BubbleChart"
    bubble.series.append(Series(values=Reference(ws, min_col=3, min_row=2, max_row=5),
                                xvalues=Reference(ws, min_col=2, min_row=2, max_row=5),
                                zvalues=Reference(ws, min_col=4, min_row=2, max_row=5), title="Size"))
    charts.append(bubble)
    for i, c in enumerate(charts):
        ws.add_chart(c, f"{'FGHIJKL'[i % 2 * 6]}{1 + 16 * (i // 2)}")
    ws.add_image(picture("red"), "A10")
    ws.add_image(picture("blue"), "C12")
    wb.save(path)


def main():
    out = os.path.abspath(sys.argv[1])
    resave = "--resave" in sys.argv[2:]
    if out.lower().endswith(".xlsx") and not resave:
        build(out)
        return
    work = tempfile.mkdtemp()
    try:
        src = os.path.join(work, "in", "charts.xlsx")
        os.makedirs(os.path.dirname(src))
        build(src)
        ext = os.path.splitext(out)[1].lstrip(".").lower()
        filters = {"xlsx": "xlsx:Calc MS Excel 2007 XML", "ods": "ods", "xls": "xls:MS Excel 97"}
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{work}/profile",
                        "--convert-to", filters.get(ext, ext), "--outdir", work, src], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.move(os.path.join(work, "charts." + ext), out)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
