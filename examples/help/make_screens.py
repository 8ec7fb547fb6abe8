#!/usr/bin/env python3
"""Writes the example help screens into screens/ (CR line ends, the frames in
code page 437 box-drawing characters, attribute escapes \\1 to \\4 and \\0).
Then: hlpbuild TOLVA.HLP screens/*.scr"""
import os
import re

WIDTH = 64
H, V = b'\xcd', b'\xba'


def shown(line):
    # Escapes take no room on the screen; "\\" shows one backslash.
    return len(re.sub(rb'\\(.)', lambda m: b'\\' if m.group(1) == b'\\' else b'', line))


def framed(title, lines):
    out = [b'\xc9' + H * (WIDTH - 2) + b'\xbb']
    t = b' \\1' + title + b'\\0 '
    out.append(V + t + b' ' * (WIDTH - 2 - shown(t)) + V)
    out.append(b'\xcc' + H * (WIDTH - 2) + b'\xb9')
    for line in lines:
        assert shown(line) <= WIDTH - 4, line
        out.append(V + b' ' + line + b' ' * (WIDTH - 3 - shown(line)) + V)
    out.append(b'\xc8' + H * (WIDTH - 2) + b'\xbc')
    return b'\r'.join(out) + b'\r'


SCREENS = {
    '01-index.scr': framed(b'Tolvacalc Help Index', [
        b'',
        b'\\2A\\0  Moving around the sheet',
        b'\\2B\\0  Entering numbers, labels and formulas',
        b'\\2C\\0  Loading and saving foreign files',
        b'',
        b'Press a letter, or Esc to return to the sheet.']),
    '02-moving.scr': framed(b'Moving around the sheet', [
        b'',
        b'\\3Arrow keys\\0   one cell up, down, left or right',
        b'\\3PgUp PgDn\\0    one screen up or down',
        b'\\3Home\\0         cell A1',
        b'\\3F5\\0           go to a cell: type its name, e.g. C12',
        b'',
        b'\xda' + b'\xc4' * 10 + b'\xc2' + b'\xc4' * 10 + b'\xbf',
        b'\xb3 A1       \xb3 B1       \xb3',
        b'\xc0' + b'\xc4' * 10 + b'\xc1' + b'\xc4' * 10 + b'\xd9']),
    '03-entering.scr': framed(b'Entering numbers, labels and formulas', [
        b'',
        b'A number: 42, -1.5 or 1E6.',
        b"A label: any text; begin it with ' to start with a digit.",
        b'A formula: begin it with + or =, e.g. +A1*2 or @SUM(A1..A9).',
        b'Paths take one backslash: C:\\\\TOLVA\\\\BUDGET.WK1',
        b'',
        b'\\4Note:\\0 a formula is computed again when its cells change.']),
    # The key line the help shows at the foot of the index: the listing
    # leaves it out, as it ends in CR, CR and two more bytes.
    '04-keys.scr': b'F1 Help   F2 Edit   F5 Goto   F10 Menu\r\r\xdb\xdb',
    '05-files.scr': framed(b'Loading and saving foreign files', [
        b'',
        b'With the add-ins resident, /File Load and /File Save take:',
        b'  \\1.CDF\\0        comma-delimited text        (KORCELT)',
        b'  \\1.WKS\\0 \\1.WK1\\0  1-2-3 worksheets            (KORSHEN)',
        b'  \\1.DBF\\0        dBASE II and III files      (KORDAVE)',
        b'  \\1.DAT\\0        accounting files, load only (KORBALT)',
        b'',
        b'\xb0' * (WIDTH - 4)]),
}

here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(os.path.join(here, 'screens'), exist_ok=True)
for name, data in SCREENS.items():
    with open(os.path.join(here, 'screens', name), 'wb') as f:
        f.write(data)
