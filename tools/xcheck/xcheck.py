#!/usr/bin/python3
"""Cross-checks the worksheet-function case files against two independent programs.

Each case file becomes one workbook: every session that stays on one sheet (no other sheets,
names, `at` or 1904 dates) is one sheet of it, with its `set` cells where they were and its scalar
`expect` formulas in column BA. Gnumeric (`ssconvert --recalc`) and LibreOffice (`soffice
--convert-to csv`) compute the workbook, and their values are compared with the expected literal
(which function_cases holds our build to) by the line's tolerance class (exact lines with 1e-14
relative slack, since the peers print 15 to 20 digits). A peer that answers #NAME? lacks the
function and is counted apart; a peer that fails on a file is reported for that file. Differences
listed in allow.txt, each with its reason, are accepted. Needs the Debian packages gnumeric,
libreoffice-calc-nogui and python3-openpyxl (scripts/setup installs only the last; the peers are
large and CI does not run this).

usage: xcheck.py [--files GLOB] [--cases DIR] [--keep DIR] [--verbose]
"""
import argparse
import csv
import glob
import math
import os
import re
import subprocess
import sys
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CASES = os.path.join(ROOT, "src/tabulorix/functions/tests/cases")
RESULT_COLUMN = 53  # BA
PEERS = ("gnumeric", "libreoffice")

# Functions stored with the _xlfn. prefix in .xlsx besides every dotted name.
NEW_FUNCTIONS = {
    "GAUSS", "PHI", "GAMMA", "AGGREGATE", "ACOT", "ACOTH", "ARABIC", "BASE", "COMBINA", "COT",
    "COTH", "CSC", "CSCH", "DECIMAL", "SEC", "SECH", "CONCAT", "TEXTJOIN", "IFS", "SWITCH", "MAXIFS",
    "MINIFS", "XOR", "IFNA", "DAYS", "ISOWEEKNUM", "BITAND", "BITOR", "BITXOR", "BITLSHIFT",
    "BITRSHIFT", "UNICHAR", "UNICODE", "NUMBERVALUE", "SHEET", "SHEETS", "FORMULATEXT", "ISFORMULA",
    "XLOOKUP", "XMATCH", "FILTER", "SORT", "SORTBY", "UNIQUE", "SEQUENCE", "RANDARRAY", "LET",
    "TEXTBEFORE", "TEXTAFTER", "TEXTSPLIT", "VSTACK", "HSTACK", "TOCOL", "TOROW", "WRAPROWS",
    "WRAPCOLS", "TAKE", "DROP", "CHOOSEROWS", "CHOOSECOLS", "EXPAND", "ARRAYTOTEXT", "VALUETOTEXT",
}

NAME_CALL = re.compile(r"(?<![A-Za-z0-9_.\"])([A-Za-z][A-Za-z0-9_.]*)\(")


def xlsx_formula(formula):
    """Adds the _xlfn. prefix the file format wants for newer functions (outside string literals)."""
    parts = formula.split('"')
    for i in range(0, len(parts), 2):
        def prefix(m):
            name = m.group(1).upper()
            if "." in name or name in NEW_FUNCTIONS:
                return "_xlfn." + m.group(1) + "("
            return m.group(0)
        parts[i] = NAME_CALL.sub(prefix, parts[i])
    return '"'.join(parts)


def cell_value(raw):
    if raw.startswith("="):
        return xlsx_formula(raw)
    if raw.startswith('"') and raw.endswith('"') and len(raw) >= 2:
        return raw[1:-1].replace('""', '"')
    if raw.startswith("'"):
        return raw[1:]
    if raw.upper() in ("TRUE", "FALSE"):
        return raw.upper() == "TRUE"
    try:
        return float(raw)
    except ValueError:
        return raw


class Session:
    def __init__(self, path, line):
        self.path, self.line = path, line
        self.sets = []
        self.expects = []  # (line number, formula, expected, tolerance or None)
        self.usable = True
        self.moved = False


def read_sessions(path):
    sessions = [Session(path, 1)]
    for number, text in enumerate(open(path, encoding="utf-8"), 1):
        text = text.strip()
        if not text or text.startswith("#"):
            continue
        word, _, rest = text.partition(" ")
        s = sessions[-1]
        if word == "reset":
            sessions.append(Session(path, number))
        elif word in ("date1904", "name"):
            s.usable = False
        elif word == "at":
            s.moved = True
        elif word == "set":
            ref, _, raw = rest.partition(" ")
            if "!" in ref:
                s.usable = False
            s.sets.append((ref, raw.strip()))
        elif word == "expect" and not s.moved:
            m = re.match(r"(=.*) -> (.*?)(?: ~(1e-\d+))?$", rest)
            if not m:
                continue
            formula, expected, tol = m.group(1), m.group(2), m.group(3)
            if expected.startswith("{") or "!" in formula:
                continue
            s.expects.append((number, formula, expected, float(tol) if tol else None))
    return [s for s in sessions if s.usable and s.expects]


def write_workbook(sessions, path):
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for index, s in enumerate(sessions):
        ws = wb.create_sheet(f"S{index}")
        for ref, raw in s.sets:
            ws[ref] = cell_value(raw)
        for row, (_, formula, _, _) in enumerate(s.expects, 1):
            ws.cell(row=row, column=RESULT_COLUMN, value=xlsx_formula(formula))
    wb.save(path)


def run_gnumeric(book, out):
    subprocess.run(["ssconvert", "-S", "--recalc", book, os.path.join(out, "g_%n.csv")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return lambda index: os.path.join(out, f"g_{index}.csv")


def run_libreoffice(book, out):
    profile = "file://" + os.path.join(out, "lo-profile")
    subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                    "--outdir", out, book], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    stem = os.path.splitext(os.path.basename(book))[0]
    return lambda index: os.path.join(out, f"{stem}-S{index}.csv")


# LibreOffice reports some errors by its own codes.
PEER_ERRORS = {"Err:502": "#NUM!", "Err:503": "#NUM!", "Err:504": "#VALUE!"}


def column_values(csv_path, count, first_column):
    """The result column's values; first_column is the sheet's leftmost used column, where a peer
    that trims empty leading columns starts its rows (1 for one that does not)."""
    values = [""] * count
    if not os.path.exists(csv_path):
        return values
    at = RESULT_COLUMN - first_column
    with open(csv_path, newline="", encoding="utf-8", errors="replace") as f:
        for row, cells in enumerate(csv.reader(f)):
            if row < count and len(cells) > at:
                values[row] = PEER_ERRORS.get(cells[at], cells[at])
    return values


def leftmost_column(session):
    columns = [RESULT_COLUMN]
    for ref, _ in session.sets:
        letters = re.match(r"\$?([A-Za-z]+)", ref).group(1)
        columns.append(openpyxl.utils.column_index_from_string(letters.upper()))
    return min(columns)


def as_number(text):
    try:
        x = float(text)
        return x if math.isfinite(x) else None
    except ValueError:
        return None


def agrees(expected, got, tol):
    if expected.startswith('"'):
        return got == expected[1:-1].replace('""', '"')
    if expected in ("TRUE", "FALSE") or expected.startswith("#"):
        return got.upper() == expected
    want, have = as_number(expected), as_number(got)
    if want is None or have is None:
        return False
    slack = tol if tol is not None else 1e-14
    if want == 0:
        return abs(have) <= (slack if tol is not None else 0)
    return abs(have - want) <= slack * abs(want)


def read_allow_list():
    allowed = {}
    path = os.path.join(HERE, "allow.txt")
    if os.path.exists(path):
        for line in open(path, encoding="utf-8"):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            peer, formula, reason = line.split("\t", 2)
            allowed[(peer, formula)] = reason
    return allowed


def peer_values(peer, sessions, work, stem):
    """The peer's result columns for one case file's sessions; None when the peer failed."""
    folder = os.path.join(work, peer, stem)
    os.makedirs(folder, exist_ok=True)
    book = os.path.join(folder, "xcheck.xlsx")
    write_workbook(sessions, book)
    try:
        where = run_gnumeric(book, folder) if peer == "gnumeric" else run_libreoffice(book, folder)
    except (subprocess.CalledProcessError, OSError):
        return None
    out = []
    for index, s in enumerate(sessions):
        first = leftmost_column(s) if peer == "gnumeric" else 1
        out.append(column_values(where(index), len(s.expects), first))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", default="*.cases", help="case files (glob in the cases folder)")
    parser.add_argument("--cases", default=CASES, help="the cases folder")
    parser.add_argument("--keep", help="keep the workbooks and peer outputs in this folder")
    parser.add_argument("--verbose", action="store_true", help="list every unexplained difference")
    args = parser.parse_args()

    work = args.keep or tempfile.mkdtemp(prefix="xcheck-")
    os.makedirs(work, exist_ok=True)
    allowed = read_allow_list()
    totals = {}
    unexplained = []
    crashed = []
    # One workbook per case file, so that a peer failing on one file costs only that file.
    for path in sorted(glob.glob(os.path.join(args.cases, args.files))):
        sessions = read_sessions(path)
        if not sessions:
            continue
        stem = os.path.basename(path)
        for peer in PEERS:
            t = totals.setdefault((peer, stem), [0, 0, 0, 0])  # agree, allowed, lacks, differ
            values = peer_values(peer, sessions, work, os.path.splitext(stem)[0])
            if values is None:
                crashed.append((peer, stem))
                continue
            for s, got in zip(sessions, values):
                for (number, formula, expected, tol), value in zip(s.expects, got):
                    if agrees(expected, value, tol):
                        t[0] += 1
                    elif (peer, formula) in allowed:
                        t[1] += 1
                    elif value == "#NAME?" and expected != "#NAME?":
                        t[2] += 1
                    else:
                        t[3] += 1
                        unexplained.append((peer, stem, number, formula, expected, value))

    print(f"{'file':32} {'peer':12} {'agree':>6} {'allowed':>8} {'lacks':>6} {'differ':>7}")
    for (peer, stem), (a, al, la, d) in sorted(totals.items(), key=lambda kv: (kv[0][1], kv[0][0])):
        note = "  (peer failed on this file)" if (peer, stem) in crashed else ""
        print(f"{stem:32} {peer:12} {a:6} {al:8} {la:6} {d:7}{note}")
    for peer in PEERS:
        sums = [sum(v[i] for (p, _), v in totals.items() if p == peer) for i in range(4)]
        compared = sums[0] + sums[1] + sums[3]
        share = 100.0 * sums[0] / compared if compared else 0.0
        failed = sum(1 for p, _ in crashed if p == peer)
        print(f"{peer}: {sums[0]} agree, {sums[1]} allowed, {sums[2]} function missing, "
              f"{sums[3]} unexplained ({share:.1f} % of compared lines agree); "
              f"failed on {failed} file(s)")
    if args.verbose:
        for peer, stem, number, formula, expected, value in unexplained:
            print(f"{peer}\t{stem}:{number}\t{formula}\texpected {expected}\tgot {value!r}")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
