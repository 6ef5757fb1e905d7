#!/usr/bin/python3
"""Compares `tabulorix-dev open FILE --csv 1` with a peer's CSV of the same file, cell by cell.
Differences are allowed only by the rules of peer_differences.txt.
    compare_peers.py TABULORIX_DEV FILE PEER_CSV"""
import csv, datetime, io, os, re, subprocess, sys

here = os.path.dirname(os.path.abspath(__file__))
rules = {}
with open(os.path.join(here, "peer_differences.txt"), encoding="utf-8") as f:
    for line in f:
        if line.strip() and not line.startswith("#"):
            name, reason = line.split(":", 1)
            rules[name.strip()] = reason.strip()

DATE = re.compile(r"^(\d{4})[-/](\d{2})[-/](\d{2})(?: (\d{2}):(\d{2}):(\d{2}))?$")


def serial(m):
    d = datetime.datetime(int(m[1]), int(m[2]), int(m[3]), int(m[4] or 0), int(m[5] or 0), int(m[6] or 0))
    days = (d - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
    return days if d >= datetime.datetime(1900, 3, 1) else days - 1


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def same(ours, peer):
    if ours == peer:
        return True
    a = number(ours)
    if a is None:
        return False
    m = DATE.match(peer)
    if m and "date_text" in rules:
        return abs(a - serial(m)) < 1e-9
    if peer.endswith("%") and "percent_text" in rules and number(peer[:-1]) is not None:
        return abs(a - number(peer[:-1]) / 100) < 1e-12
    if peer in ("TRUE", "FALSE") and "boolean_number" in rules:
        return a == (1.0 if peer == "TRUE" else 0.0)
    b = number(peer)
    return b is not None and abs(a - b) <= 1e-12 * max(1.0, abs(a))


dev, path, peer_csv = sys.argv[1:4]
out = subprocess.run([dev, "open", path, "--recalc", "--csv", "1"], capture_output=True, check=True)
ours = list(csv.reader(io.StringIO(out.stdout.decode("utf-8"))))
with open(peer_csv, encoding="utf-8", newline="") as f:
    theirs = list(csv.reader(f))
# The peers pad rows to the used width and may keep trailing empty rows; empty cells are equal.
bad = 0
for r in range(max(len(ours), len(theirs))):
    a = ours[r] if r < len(ours) else []
    b = theirs[r] if r < len(theirs) else []
    for c in range(max(len(a), len(b))):
        x = a[c] if c < len(a) else ""
        y = b[c] if c < len(b) else ""
        if not same(x, y):
            bad += 1
            print(f"row {r + 1} column {c + 1}: ours {x!r}, peer {y!r}")
print("ok" if bad == 0 else f"{bad} cells differ")
sys.exit(1 if bad else 0)
