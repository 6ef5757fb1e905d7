"""Writes the CSV of the legacy-reader benchmark: ROWS rows of 16 columns, six of numbers, four of
texts drawn from 1,000 words (shared strings) and six of formulas filled down the whole block."""
import sys

out, rows = sys.argv[1], int(sys.argv[2])
words = [f"word{i:04d}" for i in range(1000)]
with open(out, "w") as f:
    for r in range(1, rows + 1):
        nums = [str(r), str(r * 0.25), str(r % 97), str(r * 1.5 + 0.125), str(-r), str(r / 7)]
        texts = [words[(r * k) % 1000] for k in (1, 3, 7, 11)]
        forms = [f"=A{r}+B{r}", f"=C{r}*2", f"=D{r}-E{r}", f"=INT(F{r})", f"=A{r}/3",
                 f"=SUM(A{r}:F{r})"]
        f.write(",".join(nums + texts + forms) + "\n")
