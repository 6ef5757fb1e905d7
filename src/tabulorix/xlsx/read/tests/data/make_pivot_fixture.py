#!/usr/bin/python3
"""Builds a workbook with two pivot tables over one source range in LibreOffice headless through
python3-uno and saves it with the filter its extension names (.xlsx, .ods).
Usage: make_pivot_fixture.py OUTPUT"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.sheet.DataPilotFieldOrientation import COLUMN, DATA, ROW
from com.sun.star.sheet.GeneralFunction import COUNT, SUM
from com.sun.star.table import CellAddress, CellRangeAddress

FILTERS = {".xlsx": "Calc MS Excel 2007 XML", ".ods": "calc8"}


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def main():
    out = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp()
    pipe = "tbxpivot%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                               f"-env:UserInstallation=file://{work}/profile",
                               f"--accept=pipe,name={pipe};urp;"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(120):
            try:
                ctx = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
                break
            except Exception:
                time.sleep(0.5)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        sheet = doc.Sheets.getByIndex(0)
        sheet.Name = "Data"
        rows = [("Region", "Product", "Amount"), ("East", "Pears", 10), ("West", "Apples", 20),
                ("East", "Apples", 5), ("West", "Pears", 7.5), ("North", "Plums", 3)]
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                cell = sheet.getCellByPosition(c, r)
                if isinstance(value, str):
                    cell.String = value
                else:
                    cell.Value = value
        source = CellRangeAddress(0, 0, 0, 2, len(rows) - 1)
        tables = sheet.getDataPilotTables()
        for name, row_field, func, col in (("Sales by region", 0, SUM, 5), ("Count by product", 1, COUNT, 9)):
            descriptor = tables.createDataPilotDescriptor()
            descriptor.setSourceRange(source)
            fields = descriptor.getDataPilotFields()
            fields.getByIndex(row_field).Orientation = ROW
            amount = fields.getByIndex(2)
            amount.Orientation = DATA
            amount.Function = func
            tables.insertNewByName(name.replace(" ", "_"), CellAddress(0, col, 0), descriptor)
        ext = os.path.splitext(out)[1].lower()
        target = os.path.join(work, "pivots" + ext)
        doc.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", FILTERS[ext]),))
        doc.close(True)
        shutil.move(target, out)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        office.wait(timeout=60)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
