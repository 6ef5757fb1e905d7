#!/usr/bin/env bash
# Regenerates implicit_intersection.xlsx: an openpyxl workbook whose plain formula =Total*2 in
# Data!C5 names a column range (Total = Data!$B$2:$B$9). Read with the older semantics it takes
# the row's value, B5 * 2 = 100; it must not spill eight values. Needs python3-openpyxl.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 - "$here/implicit_intersection.xlsx" <<'PY'
import sys
from openpyxl import Workbook
from openpyxl.workbook.defined_name import DefinedName

wb = Workbook()
data = wb.active
data.title = "Data"
data["A1"] = "Row"
data["B1"] = "Amount"
for r in range(2, 10):
    data.cell(row=r, column=1, value=r)
    data.cell(row=r, column=2, value=r * 10)
data["C5"] = "=Total*2"
wb.defined_names.append(DefinedName("Total", attr_text="Data!$B$2:$B$9"))
wb.save(sys.argv[1])
PY
