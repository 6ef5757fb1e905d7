#!/usr/bin/python3
"""Cross-checks the worksheet-function case files against two independent programs (not CI).

Each case file becomes a workbook (a second one for its 1904-date sessions): every session that
stays on one sheet (no other sheets or defined names) is one sheet, with its `set` cells where
they were and its `expect` formulas (up to any `at` line) entered as array formulas in column BA,
so that each is computed the way our dynamic-array evaluator computes it and an array result
fills the cells of its expected shape. Gnumeric (`ssconvert --recalc`) and LibreOffice (`soffice
--convert-to csv`) compute the workbooks; each value is compared with the case file's expected
literal (which function_cases holds our build to) by the line's tolerance class, exact lines
with 1e-14 relative slack since the peers print 15 significant digits. With our build present,
`tabulorix-dev eval --batch` also evaluates every session whose cells are constants, and any line
where our output misses the expected literal is reported too.

A peer that answers #NAME? lacks the function and is counted apart. A peer that fails on a
workbook (Gnumeric dies on some Bessel arguments) is retried session by session, then line by
line, so one bad line costs only itself. Differences matched by allow.txt, each with its reason,
are accepted. Needs the Debian packages gnumeric, libreoffice-calc-nogui and python3-openpyxl.

usage: xcheck.py [--files GLOB] [--peers gnumeric,libreoffice] [--keep DIR] [--verbose]
"""
import argparse
import csv
import glob
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.utils import get_column_letter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CASES = os.path.join(ROOT, "src/tabulorix/functions/tests/cases")
ALLOW = os.path.join(HERE, "allow.txt")
OURS = os.path.join(ROOT, "build/release/bin/tabulorix-dev")
RESULT_COLUMN = 53  # BA
PEERS = ("gnumeric", "libreoffice")
NUMBER_FORMAT = "0.00000000000000E+00"  # 15 significant digits, never a date
VOLATILE = re.compile(r"\b(RAND|RANDBETWEEN|RANDARRAY|NOW|TODAY)\s*\(", re.I)
# Whole rows would reach the result column; whole columns are skipped alike for simplicity.
WHOLE_LINES = re.compile(r"(?<![A-Z0-9_.$])\$?[A-Z]{1,3}:\$?[A-Z]{1,3}(?![0-9(])|\b\d+:\d+\b")

# Functions stored with the _xlfn. prefix in .xlsx besides every dotted name.
NEW_FUNCTIONS = set("""
ACOT ACOTH AGGREGATE ARABIC ARRAYTOTEXT BASE BITAND BITLSHIFT BITOR BITRSHIFT BITXOR BYCOL
BYROW CHOOSECOLS CHOOSEROWS COMBINA CONCAT COT COTH CSC CSCH DAYS DECIMAL DROP ENCODEURL EXPAND
FILTER FILTERXML FORMULATEXT GAMMA GAUSS GROUPBY HSTACK IFNA IFS ISFORMULA ISOMITTED ISOWEEKNUM
LAMBDA LET MAKEARRAY MAP MAXIFS MINIFS MUNIT NUMBERVALUE PDURATION PERCENTOF PERMUTATIONA PHI
PIVOTBY RANDARRAY REDUCE REGEXEXTRACT REGEXREPLACE REGEXTEST RRI SCAN SEC SECH SEQUENCE SHEET
SHEETS SORT SORTBY SWITCH TAKE TEXTAFTER TEXTBEFORE TEXTJOIN TEXTSPLIT TOCOL TOROW UNICHAR
UNICODE UNIQUE VALUETOTEXT VSTACK WEBSERVICE WRAPCOLS WRAPROWS XLOOKUP XMATCH XOR
""".split())
OLD_DOTTED = {"ERROR.TYPE"}  # dotted, yet stored without the prefix
NAME_CALL = re.compile(r"(?<![A-Za-z0-9_.\"])([A-Za-z][A-Za-z0-9_.]*)\(")

# LibreOffice writes some errors by its own numbers.
LO_ERRORS = {"502": "#NUM!", "503": "#NUM!", "504": "#VALUE!", "511": "#VALUE!",
             "519": "#VALUE!", "523": "#NUM!", "524": "#REF!", "525": "#NAME?",
             "532": "#DIV/0!", "538": "#NUM!", "539": "#VALUE!"}
CATEGORIES = ("rule", "missing", "peer-bug")


def family_of(stem):
    """The family a case file reports under."""
    if stem.startswith("stat_forecast"):
        return "forecast"
    head = stem.split("_")[0].split(".")[0]
    return "lookup/logical/info" if head in ("lookup", "logical", "info") else head


# ---- literals ----

def parse_literal(text):
    """A canonical literal as float, str, bool, ('error', literal) or a list of rows."""
    pos = 0

    def scalar():
        nonlocal pos
        if text.startswith('"', pos):
            out, pos = [], pos + 1
            while pos < len(text):
                if text[pos] == '"':
                    if text.startswith('""', pos):
                        out.append('"')
                        pos += 2
                        continue
                    pos += 1
                    return "".join(out)
                out.append(text[pos])
                pos += 1
            raise ValueError(text)
        m = re.compile(r"[^,;}]*").match(text, pos)
        token = m.group(0).strip()
        pos = m.end()
        if token in ("TRUE", "FALSE"):
            return token == "TRUE"
        if token.startswith("#"):
            return ("error", token)
        return float(token)

    if text.startswith("{"):
        pos = 1
        rows, row = [], []
        while True:
            row.append(scalar())
            c = text[pos]
            pos += 1
            if c == ",":
                continue
            rows.append(row)
            row = []
            if c == "}":
                return rows
    value = scalar()
    if pos != len(text):
        raise ValueError(text)
    return value


def show(v, limit=60):
    if isinstance(v, list):
        text = "{" + ";".join(",".join(show(x, 0) for x in row) for row in v) + "}"
    elif isinstance(v, tuple):
        text = v[1]
    elif isinstance(v, bool):
        text = "TRUE" if v else "FALSE"
    elif isinstance(v, float):
        text = repr(v)[:-2] if repr(v).endswith(".0") else repr(v)
    else:
        text = '"' + v + '"'
    return text if not limit or len(text) <= limit else text[:limit] + "..."


# ---- case files ----

class Case:
    def __init__(self, path, number, formula, expected, tolerance):
        self.where = f"{os.path.basename(path)}:{number}"
        self.formula, self.expected, self.tolerance = formula, expected, tolerance
        self.row = 0

    def shape(self):
        if isinstance(self.expected, list):
            return len(self.expected), len(self.expected[0])
        return 1, 1

    def element(self, r, k):
        return self.expected[r][k] if isinstance(self.expected, list) else self.expected


class Session:
    def __init__(self):
        self.sets = []  # (cell, raw input)
        self.cases = []
        self.usable = True
        self.moved = False
        self.d1904 = False


def read_sessions(path):
    """The file's sessions; a `set` or `date1904` after expects starts a new one holding the cells
    so far, so that every expect sees the cells and date system it saw in the case file."""
    sessions = [Session()]

    def follow_on(s):
        if not s.cases:
            return s
        t = Session()
        t.sets, t.usable, t.moved, t.d1904 = list(s.sets), s.usable, s.moved, s.d1904
        sessions.append(t)
        return t

    for number, text in enumerate(open(path, encoding="utf-8"), 1):
        text = text.strip()
        if not text or text.startswith("#"):
            continue
        word, _, rest = text.partition(" ")
        s = sessions[-1]
        if word == "reset":
            sessions.append(Session())
        elif word == "date1904":
            follow_on(s).d1904 = True
        elif word == "name":
            follow_on(s).usable = False
        elif word == "at":
            s.moved = True
        elif word == "set":
            s = follow_on(s)
            ref, _, raw = rest.partition(" ")
            if "!" in ref or not re.fullmatch(r"[A-Za-z]{1,3}[1-9][0-9]*", ref):
                s.usable = False
            ref = ref.upper()
            s.sets = [(r, v) for r, v in s.sets if r != ref] + [(ref, raw.strip())]
        elif word == "expect" and not s.moved:
            m = re.match(r"(=.*) -> (.*?)(?: ~(1e-\d+))?$", rest)
            if not m:
                continue
            formula, tol = m.group(1).strip(), m.group(3)
            if "!" in formula or VOLATILE.search(formula) or WHOLE_LINES.search(formula):
                continue
            try:
                expected = parse_literal(m.group(2).strip())
            except (ValueError, IndexError):
                continue
            s.cases.append(Case(path, number, formula, expected, float(tol) if tol else None))
    return [s for s in sessions if s.usable and s.cases]


# ---- workbooks ----

def xlsx_formula(formula):
    """Adds the _xlfn. prefix the file format wants for newer functions (outside texts)."""
    parts = formula.split('"')
    for i in range(0, len(parts), 2):
        def prefix(m):
            name = m.group(1).upper()
            if ("." in name and name not in OLD_DOTTED) or name in NEW_FUNCTIONS:
                return "_xlfn." + m.group(1) + "("
            return m.group(0)
        parts[i] = NAME_CALL.sub(prefix, parts[i])
    return '"'.join(parts)


TYPED = {}


def typed_by_us(raw, d1904):
    """What our build makes of an input such as 1/2/1904 typed into a cell (the text itself
    when the build is missing)."""
    key = (raw, d1904)
    if key not in TYPED:
        TYPED[key] = raw
        if os.access(OURS, os.X_OK):
            command = [OURS, "eval"] + (["--date-system", "1904"] if d1904 else [])
            run = subprocess.run(command + ["--set", f"A1={raw}", "=A1"], capture_output=True,
                                 text=True)
            try:
                TYPED[key] = parse_literal(run.stdout.strip())
            except (ValueError, IndexError):
                pass
    return TYPED[key]


def put_input(cell, raw, d1904):
    if raw.startswith("="):
        cell.value = xlsx_formula(raw)
        return
    if raw.startswith('"') and raw.endswith('"') and len(raw) >= 2:
        text = raw[1:-1].replace('""', '"')
    elif raw.startswith("'"):
        text = raw[1:]
    elif raw.upper() in ("TRUE", "FALSE"):
        cell.value = raw.upper() == "TRUE"
        return
    elif raw.startswith("#"):
        cell.value = raw.upper()  # the writer stores error literals as errors
        return
    else:
        try:
            cell.value = float(raw)
            return
        except ValueError:
            typed = typed_by_us(raw, d1904)
            if isinstance(typed, tuple):
                cell.value = typed[1]
                return
            if not isinstance(typed, str):
                cell.value = typed
                return
            text = typed
    if text == "":
        cell.value = '=""'  # the writer would leave an empty text out, making the cell blank
        return
    cell.value = text
    cell.data_type = "s"  # a text starting with = stays text


def write_workbook(sessions, path, d1904):
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    if d1904:
        from openpyxl.utils.datetime import CALENDAR_MAC_1904
        wb.epoch = CALENDAR_MAC_1904
    for index, s in enumerate(sessions):
        ws = wb.create_sheet(f"S{index}")
        for ref, raw in s.sets:
            put_input(ws[ref], raw, d1904)
        row = 1
        for c in s.cases:
            c.row = row
            rows, cols = c.shape()
            top = ws.cell(row=row, column=RESULT_COLUMN)
            top.value = xlsx_formula(c.formula)
            last = f"{get_column_letter(RESULT_COLUMN + cols - 1)}{row + rows - 1}"
            ws.formula_attributes[top.coordinate] = {"t": "array",
                                                     "ref": f"{top.coordinate}:{last}"}
            for r in range(rows):
                for k in range(cols):
                    if isinstance(c.element(r, k), float):
                        ws.cell(row=row + r, column=RESULT_COLUMN + k).number_format = \
                            NUMBER_FORMAT
            row += rows
    wb.save(path)


def leftmost_column(session):
    columns = [RESULT_COLUMN]
    for ref, _ in session.sets:
        letters = re.match(r"([A-Z]+)", ref).group(1)
        columns.append(openpyxl.utils.column_index_from_string(letters))
    return min(columns)


def topmost_row(session):
    return min([1] + [int(re.search(r"\d+", ref).group(0)) for ref, _ in session.sets])


def run_peer(peer, book, out, sheets):
    """The CSV grid of each sheet, or None when the peer failed."""
    try:
        if peer == "gnumeric":
            subprocess.run(["ssconvert", "-S", "--recalc", book, os.path.join(out, "g_%n.csv")],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=600)
            paths = [os.path.join(out, f"g_{n}.csv") for n in range(sheets)]
        else:
            profile = "file://" + os.path.join(out, "lo-profile")
            # The twelfth token -1 writes every sheet to <name>-<sheet>.csv.
            subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless",
                            "--convert-to",
                            "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                            "false,false,-1", "--outdir", out, book], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)
            stem = os.path.splitext(os.path.basename(book))[0]
            paths = [os.path.join(out, f"{stem}-S{n}.csv") for n in range(sheets)]
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError):
        return None
    grids = []
    for p in paths:
        if not os.path.exists(p):
            return None
        with open(p, newline="", encoding="utf-8", errors="replace") as f:
            grids.append(list(csv.reader(f)))
    return grids


def peer_cell(grid, session, peer, row, column):
    """One cell's text; Gnumeric leaves out the empty leading columns of a sheet."""
    first = leftmost_column(session) if peer == "gnumeric" else 1
    r, k = row - 1, column - first
    if r >= len(grid) or k >= len(grid[r]):
        return ""
    text = grid[r][k]
    m = re.fullmatch(r"Err:(\d+)", text)
    if m:
        return LO_ERRORS.get(m.group(1), text)
    return text


def peer_values(peer, sessions, folder, stem, d1904, depth=0):
    """Per session, per case: the peer's value (scalar text or rows of texts), or None for a
    case the peer failed on. A failing workbook is split until the failing lines stand alone."""
    os.makedirs(folder, exist_ok=True)
    book = os.path.join(folder, f"{stem}.xlsx")
    write_workbook(sessions, book, d1904)
    grids = run_peer(peer, book, folder, len(sessions))
    if grids is not None:
        out = []
        for s, grid in zip(sessions, grids):
            values = []
            for c in s.cases:
                rows, cols = c.shape()
                cells = [[peer_cell(grid, s, peer, c.row + r, RESULT_COLUMN + k)
                          for k in range(cols)] for r in range(rows)]
                values.append(cells if isinstance(c.expected, list) else cells[0][0])
            out.append(values)
        return out
    if peer == "libreoffice" or depth >= 2:
        return [[None] * len(s.cases) for s in sessions]
    # Retry each session alone, then each line of a failing session alone.
    out = []
    for i, s in enumerate(sessions):
        if depth == 0 and len(sessions) > 1:
            out += peer_values(peer, [s], os.path.join(folder, f"s{i}"), stem, d1904, 1)
            continue
        values = []
        for j, c in enumerate(s.cases):
            alone = Session()
            alone.sets, alone.cases = s.sets, [c]
            values += peer_values(peer, [alone], os.path.join(folder, f"s{i}l{j}"), stem,
                                  d1904, 2)[0]
        out.append(values)
    return out


# ---- comparison ----

def as_number(text):
    try:
        x = float(text)
        return x if math.isfinite(x) else None
    except ValueError:
        return None


def element_agrees(want, got, tol, peer):
    if isinstance(want, bool):
        # LibreOffice keeps logicals as numbers and prints them so in array formulas' cells.
        if peer == "libreoffice" and got in ("1", "0"):
            return want == (got == "1")
        return got.upper() == ("TRUE" if want else "FALSE")
    if isinstance(want, tuple):
        return got.upper() == want[1]
    if isinstance(want, str):
        return got == want
    have = as_number(got)
    if have is None:
        return False
    if have == want:
        return True
    slack = tol if tol is not None else 1e-14
    if want == 0:
        return tol is not None and abs(have) <= slack
    return abs(have - want) <= slack * abs(want)


def agrees(case, got, peer):
    if isinstance(case.expected, list):
        return all(element_agrees(w, g, case.tolerance, peer)
                   for wr, gr in zip(case.expected, got) for w, g in zip(wr, gr))
    return element_agrees(case.expected, got, case.tolerance, peer)


def answered_name_error(got):
    if isinstance(got, list):
        return any(g == "#NAME?" for row in got for g in row)
    return got == "#NAME?"


def show_peer(got):
    if isinstance(got, list):
        text = "{" + ";".join(",".join(row) for row in got) + "}"
    else:
        text = got
    return text if len(text) <= 60 else text[:60] + "..."


def read_allow_list():
    entries = []
    with open(ALLOW, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 4 or fields[0] not in PEERS + ("*",) or \
                    fields[2] not in CATEGORIES or not fields[3].strip():
                sys.exit(f"{ALLOW}:{n}: want peer<TAB>formula pattern<TAB>"
                         f"{'|'.join(CATEGORIES)}<TAB>reason")
            entries.append((fields[0], re.compile(fields[1]), fields[2], n))
    return entries


def allowed(entries, peer, formula, used):
    for name, pattern, category, n in entries:
        if name in ("*", peer) and pattern.search(formula):
            used.add(n)
            return category
    return None


# ---- our build ----

def typed_input(raw):
    """A set line's input as `tabulorix-dev eval --set` takes it, or None for a formula."""
    if raw.startswith("="):
        return None
    if raw.startswith('"') and raw.endswith('"') and len(raw) >= 2:
        return "'" + raw[1:-1].replace('""', '"')
    return raw


def same_value(want, have, tol):
    if isinstance(want, list):
        return all(same_value(w, h, tol) for wr, hr in zip(want, have) for w, h in zip(wr, hr))
    if isinstance(want, float) and isinstance(have, float):
        if want == have:
            return True
        return tol is not None and abs(have - want) <= tol * (abs(want) if want else 1.0)
    return type(want) is type(have) and want == have


def check_ours(tool, sessions):
    """Cases where our --batch output misses the expected literal: (case, our text)."""
    misses = []
    for s in sessions:
        inputs = [(ref, typed_input(raw)) for ref, raw in s.sets]
        if any(t is None for _, t in inputs):
            continue
        command = [tool, "eval"] + (["--date-system", "1904"] if s.d1904 else [])
        for ref, t in inputs:
            command += ["--set", f"{ref}={t}"]
        text = "".join(c.formula + "\n" for c in s.cases)
        run = subprocess.run(command + ["--batch", "-"], input=text, capture_output=True,
                             text=True)
        lines = run.stdout.splitlines()
        for k, c in enumerate(s.cases):
            line = lines[k] if k < len(lines) else "(no output)"
            try:
                ours = parse_literal(line)
            except (ValueError, IndexError):
                misses.append((c, line))
                continue
            if isinstance(ours, list) != isinstance(c.expected, list) or (
                    isinstance(ours, list) and (len(ours), len(ours[0])) != c.shape()):
                misses.append((c, line))
                continue
            if not same_value(c.expected, ours, c.tolerance):
                misses.append((c, line))
    return misses


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", default="*.cases", help="case files (glob in the cases folder)")
    parser.add_argument("--cases", default=CASES, help="the cases folder")
    parser.add_argument("--peers", default=",".join(PEERS), help="peers to run, comma-separated")
    parser.add_argument("--tool", default=OURS, help="tabulorix-dev for our own values")
    parser.add_argument("--keep", help="keep the workbooks and peer outputs in this folder")
    parser.add_argument("--verbose", action="store_true",
                        help="list the files' figures and the allowed differences too")
    args = parser.parse_args()
    peers = [p for p in args.peers.split(",") if p]
    for p in peers:
        if p not in PEERS:
            sys.exit(f"xcheck: unknown peer {p}")
        if not shutil.which("ssconvert" if p == "gnumeric" else "soffice"):
            sys.exit(f"xcheck: {p} is missing (apt-get install gnumeric libreoffice-calc-nogui)")

    work = args.keep or tempfile.mkdtemp(prefix="xcheck-")
    os.makedirs(work, exist_ok=True)
    entries = read_allow_list()
    used = set()
    figures = {}  # (family, peer) -> agree, allowed, lacks, differ, failed
    per_file = {}
    listing = []
    ours_misses = []
    ours_checked = 0
    have_tool = os.access(args.tool, os.X_OK)
    for path in sorted(glob.glob(os.path.join(args.cases, args.files))):
        sessions = read_sessions(path)
        if not sessions:
            continue
        stem = os.path.splitext(os.path.basename(path))[0]
        family = family_of(stem)
        if have_tool:
            ours_misses += check_ours(args.tool, sessions)
            ours_checked += sum(len(s.cases) for s in sessions
                                if all(typed_input(raw) is not None for _, raw in s.sets))
        for peer in peers:
            f = figures.setdefault((family, peer), [0] * 5)
            t = per_file.setdefault((stem, peer), [0] * 5)
            for d1904 in (False, True):
                group = [s for s in sessions if s.d1904 == d1904]
                if not group:
                    continue
                name = stem + ("_1904" if d1904 else "")
                values = peer_values(peer, group, os.path.join(work, peer, name), name, d1904)
                for s, got in zip(group, values):
                    for c, value in zip(s.cases, got):
                        if value is None:
                            slot, note = 4, "peer failed"
                        elif agrees(c, value, peer):
                            slot, note = 0, None
                        elif answered_name_error(value) and c.expected != ("error", "#NAME?"):
                            slot, note = 2, "lacks"
                        else:
                            category = allowed(entries, peer, c.formula, used)
                            slot = {None: 3, "missing": 2}.get(category, 1)
                            note = category
                        f[slot] += 1
                        t[slot] += 1
                        if slot == 3 or (args.verbose and slot in (1, 4)):
                            listing.append(f"{peer:11} {c.where:32} {c.formula}  expected "
                                           f"{show(c.expected)}  peer "
                                           f"{show_peer(value) if value is not None else '-'}"
                                           + (f"  [{note}]" if note else ""))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)

    for line in listing:
        print(line)
    for c, line in ours_misses:
        print(f"ours        {c.where:32} {c.formula}  expected {show(c.expected)}  ours "
              f"{line[:60]}")
    head = f"{'agree':>6} {'allowed':>8} {'lacks':>6} {'differ':>7} {'failed':>7}"
    if args.verbose:
        print(f"\n{'file':28} {'peer':12} {head}")
        for (stem, peer), v in sorted(per_file.items()):
            print(f"{stem:28} {peer:12} " + " ".join(f"{x:{w}}" for x, w in zip(v, (6, 8, 6, 7, 7))))
    print(f"\n{'family':20} {'peer':12} {head}")
    for (family, peer), v in sorted(figures.items()):
        print(f"{family:20} {peer:12} " + " ".join(f"{x:{w}}" for x, w in zip(v, (6, 8, 6, 7, 7))))
    for peer in peers:
        sums = [sum(v[i] for (_, p), v in figures.items() if p == peer) for i in range(5)]
        compared = sums[0] + sums[1] + sums[3]
        share = 100.0 * sums[0] / compared if compared else 0.0
        print(f"{peer}: {sums[0]} agree, {sums[1]} allowed, {sums[2]} lacks the function, "
              f"{sums[3]} differ ({share:.1f} % of compared lines agree), {sums[4]} failed")
    if have_tool:
        print(f"ours: {ours_checked - len(ours_misses)} of {ours_checked} lines evaluated by "
              f"`tabulorix-dev eval --batch` give the expected literal")
    else:
        print(f"ours: {args.tool} not built; compared with the case files' literals only")
    stale = sorted(n for _, _, _, n in entries if n not in used)
    if stale and args.files == "*.cases" and len(peers) == len(PEERS):
        print(f"allow.txt lines never used: {stale}")
    differ = sum(v[3] for v in figures.values())
    return 1 if differ or ours_misses else 0


if __name__ == "__main__":
    sys.exit(main())
