#!/usr/bin/python3
"""Writes the CSV of the import comparison: ROWS rows of 10 mixed columns (integers, decimals,
day-first dates, quoted text with commas, words, booleans), about 90 bytes a row.
    import_peers_gen.py OUT.csv ROWS"""
import random, sys

out, rows = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
words = ["alpha", "beta", "gamma", "delta", "north", "south"]
with open(out, "w", encoding="utf-8", newline="") as f:
    f.write("id,amount,date,label,word,count,delta,flag,city,note\r\n")
    for r in range(rows):
        f.write(f'{r},{rng.randrange(100000)}.{rng.randrange(100):02d},'
                f'{rng.randrange(1, 29):02d}/{rng.randrange(1, 13):02d}/{rng.randrange(1990, 2025)},'
                f'"Item {rng.randrange(1000)}, lot {rng.randrange(100)}",{rng.choice(words)},'
                f'{rng.randrange(1000000)},-{rng.randrange(1000)}.5,{rng.choice(["TRUE", "FALSE"])},'
                f'Zürich,"say ""hi"""\r\n')
