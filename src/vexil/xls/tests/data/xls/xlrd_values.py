"""Prints every non-empty cell of every sheet as 'sheet<TAB>A1<TAB>kind<TAB>value', as xlrd reads
it: numbers with repr(), text as stored, booleans 0/1, errors by code."""
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
kinds = {xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_BOOLEAN: "bool",
         xlrd.XL_CELL_ERROR: "error"}
for si in range(book.nsheets):
    sh = book.sheet_by_index(si)
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype not in kinds:
                continue
            value = repr(float(cell.value)) if cell.ctype == xlrd.XL_CELL_NUMBER else cell.value
            if cell.ctype == xlrd.XL_CELL_TEXT:
                value = value.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
            print(f"{sh.name}\t{xlrd.cellname(r, c)}\t{kinds[cell.ctype]}\t{value}")
