#!/usr/bin/env python3
"""Writes a .WK1 worksheet of ROWS x COLUMNS cells for the load benchmark:
every fifth cell a formula (relative references, a SUM over a range, a
number), the others numbers, integers and labels."""
import struct
import sys

ROWS, COLUMNS = 8192, 20


def record(kind, body):
    return struct.pack('<HH', kind, len(body)) + body


def relative(offset):
    return 0x8000 | (offset & 0x3FFF)


def formula(col, row, n):
    # +A1*2+B1 with relative references (one and two columns to the left),
    # or SUM(A1..C1)/3, alternately.
    if n % 2 == 0:
        code = (struct.pack('<BHH', 0x01, relative(-1 if col else 1), relative(0)) +
                struct.pack('<Bh', 0x05, 2) + b'\x0b' +
                struct.pack('<BHH', 0x01, relative(-2 if col > 1 else 2), relative(0)) +
                b'\x09\x03')
    else:
        code = (struct.pack('<BHHHH', 0x02, 0, relative(0), 2, relative(0)) + b'\x50\x01' +
                struct.pack('<Bh', 0x05, 3) + b'\x0c\x03')
    body = struct.pack('<BHHd', 0x02, col, row, float(n)) + struct.pack('<H', len(code)) + code
    return record(0x0010, body)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'BENCH.WK1'
    parts = [record(0x0000, struct.pack('<H', 0x0406)),
             record(0x0006, struct.pack('<HHHH', 0, 0, COLUMNS - 1, ROWS - 1))]
    n = 0
    for row in range(ROWS):
        for col in range(COLUMNS):
            n += 1
            if n % 5 == 0:
                parts.append(formula(col, row, n))
            elif n % 5 == 1:
                parts.append(record(0x000E, struct.pack('<BHHd', 0x02, col, row, n * 1.25)))
            elif n % 5 == 2:
                parts.append(record(0x000D, struct.pack('<BHHh', 0xFF, col, row, n % 30000)))
            else:
                text = b"'item %d" % n
                parts.append(record(0x000F, struct.pack('<BHH', 0xFF, col, row) + text + b'\0'))
    parts.append(struct.pack('<HH', 0x0001, 0))
    with open(out, 'wb') as f:
        f.write(b''.join(parts))


if __name__ == '__main__':
    main()
