#!/usr/bin/env python3
"""Writes a delimited-text sheet of ROWS x COLS cells (labels, numbers and
quoted fields with commas), as a .CDF file (CR LF, ^Z at the end) and as
a plain CSV (LF) for other programs."""
import sys

rows, cols, cdf, csv = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
lines = []
for r in range(1, rows + 1):
    fields = []
    for c in range(1, cols + 1):
        k = (r * 7 + c) % 4
        if k == 0:
            fields.append("item%d" % (r * cols + c))
        elif k == 1:
            fields.append("%d.%02d" % (r * 13 % 10007, c))
        elif k == 2:
            fields.append('"%d, %d ""q"""' % (r, c))
        else:
            fields.append("-%de%d" % (c, r % 5))
    lines.append(",".join(fields))
with open(cdf, "wb") as f:
    f.write(("\r\n".join(lines)).encode() + b"\x1a")
with open(csv, "wb") as f:
    f.write(("\n".join(lines) + "\n").encode())
