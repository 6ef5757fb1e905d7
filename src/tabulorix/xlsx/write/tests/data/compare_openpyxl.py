#!/usr/bin/python3
"""openpyxl reads our save as it reads the input: compare_openpyxl.py INPUT OURS.
Per sheet: values, formula texts, number formats, fonts, fills, borders, notes, merges and tables
(name, range, column names). Prints each difference and exits 1 when there is one. Accepted: the cells
an array formula covers besides its first hold no cached value in our file (the model keeps
none; the file asks for a calculation on load). Run with Debian's
python3, which has python3-openpyxl."""
import sys

from openpyxl import Workbook, load_workbook
from openpyxl.utils.cell import range_boundaries, coordinate_to_tuple


def color(c):
    if c is None:
        return None
    if c.type == "rgb":
        return ("rgb", str(c.rgb)[-6:].upper())
    if c.type == "theme":
        return ("theme", c.theme, round(c.tint or 0, 6))
    if c.type == "indexed":
        return ("indexed", c.indexed)
    return (c.type,)


def cell_facts(cell):
    f = cell.font
    fill = cell.fill
    b = cell.border
    value = cell.value
    if isinstance(value, float) and value == int(value):
        value = int(value)
    pattern = getattr(fill, "patternType", None) or getattr(fill, "fill_type", None)
    return {
        "value": value,
        "format": cell.number_format,
        "font": (bool(f.b), bool(f.i), float(f.sz or 11), f.name, f.u or None, bool(f.strike)),
        "fill": (pattern, color(fill.fgColor) if pattern not in (None, "none") else None),
        "border": tuple(getattr(b, side).style for side in ("left", "right", "top", "bottom")),
        "note": cell.comment.text if cell.comment else None,
    }


def sheet_facts(ws):
    cells = {}
    for row in ws.iter_rows():
        for cell in row:
            facts = cell_facts(cell)
            if facts["value"] is None and facts == cell_facts_blank:
                continue
            cells[cell.coordinate] = facts
    merges = sorted(str(r) for r in ws.merged_cells.ranges)
    tables = sorted((t.displayName, t.ref, tuple(c.name for c in t.tableColumns))
                    for t in ws.tables.values())
    return cells, merges, tables


cell_facts_blank = None


def main():
    global cell_facts_blank
    a = load_workbook(sys.argv[1])
    b = load_workbook(sys.argv[2])
    cell_facts_blank = cell_facts(Workbook().active["A1"])
    problems = []
    if a.sheetnames != b.sheetnames:
        problems.append(f"sheet names {a.sheetnames} != {b.sheetnames}")
    for name in a.sheetnames:
        if name not in b.sheetnames:
            continue
        ca, ma, ta = sheet_facts(a[name])
        cb, mb, tb = sheet_facts(b[name])
        covered = set()
        for anchor, attrs in a[name].formula_attributes.items():
            if attrs.get("t") != "array" or "ref" not in attrs:
                continue
            c0, r0, c1, r1 = range_boundaries(attrs["ref"])
            covered |= {(r, c) for r in range(r0, r1 + 1) for c in range(c0, c1 + 1)}
            covered.discard(coordinate_to_tuple(anchor))
        for ref in sorted(set(ca) | set(cb)):
            fa, fb = ca.get(ref, cell_facts_blank), cb.get(ref, cell_facts_blank)
            for key in fa:
                if key == "value" and fb[key] is None and coordinate_to_tuple(ref) in covered:
                    continue
                if fa[key] != fb[key]:
                    problems.append(f"{name}!{ref} {key}: {fa[key]!r} != {fb[key]!r}")
        if ma != mb:
            problems.append(f"{name} merges: {ma} != {mb}")
        if ta != tb:
            problems.append(f"{name} tables: {ta} != {tb}")
    for p in problems[:40]:
        print(p)
    if len(problems) > 40:
        print(f"... {len(problems) - 40} more")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
