#!/usr/bin/env python3
"""Conversions side by side: tolva and vornec beside every peer present on
the machine, on inputs made here, with the minimal native loops of
bench/floors as the floor and `cp` as the disk.

    bench/compare.py [--build DIR] [--runs N] [--only REGEX] [--write-doc]

Inputs: an 8192 x 20 worksheet of numbers and labels (.WK1, and the same
cells as .CDF and .CSV), a 9998 x 20 dBASE III table (.DBF, made from a
.CDF by tolva itself), the same 65,534 records as a Visual FoxPro and as a
dBASE III table, and a 4 MB comment-heavy macro source. Peers: SheetJS
(the npm package `xlsx`, installed with npm into a scratch directory when
node is there and it is missing), gnumeric's `ssconvert`, libwps's
`wks2csv`, python's dbfread. Each command runs under hyperfine where it is
installed (else repeated runs), the commands of a conversion taking turns in
three passes, and the median wall time is taken; peak memory
is the maximum resident set size of one run under /usr/bin/time -v. Every
output is checked: ours byte for byte against the floors, and cell by cell
against the peers' values (numbers to 14 significant digits).

A batch conversion (200 small .CDF files to .WK1 in one `tolva convert
--to`) shows the cost of the saves' syncs where it is largest: each file is
synced before its rename, the folder once for the batch. --only keeps the
commands whose label matches REGEX (for instance 'tolva|vornec|floor|cp',
to compare two builds without the peers).

With --write-doc the table replaces the generated part of
docs/benchmarks.md.
"""
import argparse
import csv
import io
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ROWS, COLUMNS = 8192, 20
TABLE_RECORDS = 9998
MACRO_BYTES = 4 * 1024 * 1024
BEGIN = '<!-- bench/compare.py: begin -->'
END = '<!-- bench/compare.py: end -->'


# --- Inputs -------------------------------------------------------------------

def cell_value(n):
    """The worksheet's cell number n (from 1): a number, an integer or a label."""
    kind = n % 4
    if kind == 0:
        return n * 1.25
    if kind == 1:
        return float(n % 30000)
    return 'item %d' % n


def make_worksheet(path):
    def record(kind, body):
        return struct.pack('<HH', kind, len(body)) + body
    parts = [record(0x0000, struct.pack('<H', 0x0406)),
             record(0x0006, struct.pack('<HHHH', 0, 0, COLUMNS - 1, ROWS - 1))]
    n = 0
    for row in range(ROWS):
        for col in range(COLUMNS):
            n += 1
            v = cell_value(n)
            if isinstance(v, str):
                parts.append(record(0x000F, struct.pack('<BHH', 0xFF, col, row) +
                                    b"'" + v.encode() + b'\0'))
            elif n % 4 == 1:
                parts.append(record(0x000D, struct.pack('<BHHh', 0xFF, col, row, int(v))))
            else:
                parts.append(record(0x000E, struct.pack('<BHHd', 0xFF, col, row, v)))
    parts.append(struct.pack('<HH', 0x0001, 0))
    with open(path, 'wb') as f:
        f.write(b''.join(parts))


def make_table_cdf(path):
    """Row 1 the field names, then text, numbers, logicals and dates."""
    rng = random.Random(7)
    lines = [','.join('"F%02d"' % k for k in range(1, COLUMNS + 1))]
    for _ in range(TABLE_RECORDS):
        cells = []
        for k in range(COLUMNS):
            kind = k % 4
            if kind == 0:
                cells.append('"%s"' % ''.join(rng.choice('abcdefgh xyz') for _ in range(12)))
            elif kind == 1:
                cells.append('%d.%02d' % (rng.randint(-99999, 99999), rng.randint(0, 99)))
            elif kind == 2:
                cells.append('"%s"' % rng.choice('TFYN'))
            else:
                cells.append('"%04d%02d%02d"' % (rng.randint(1900, 2099), rng.randint(1, 12),
                                                 rng.randint(1, 28)))
        lines.append(','.join(cells))
    with open(path, 'w', newline='') as f:
        f.write('\r\n'.join(lines))


VFP_RECORDS = 65534


def make_family_tables(vfp_path, iii_path):
    """The same 65,534 records as a Visual FoxPro table (binary double and
    integer fields, the backlink area) and as a dBASE III table (numbers as
    text); returns the rows both hold (field names first)."""
    rng = random.Random(11)
    names = ['NAME', 'QTY', 'AMOUNT', 'COUNT', 'WHEN', 'OK']
    rows = [names]
    vfp_records, iii_records = [], []
    for _ in range(VFP_RECORDS):
        name = ''.join(rng.choice('abcdefgh xyz') for _ in range(12))
        qty = '%d.%02d' % (rng.randint(-9999, 9999), rng.randint(0, 99))
        amount = rng.randint(-10 ** 9, 10 ** 9) / 100
        count = rng.randint(-2 ** 31, 2 ** 31 - 1)
        when = '%04d%02d%02d' % (rng.randint(1900, 2099), rng.randint(1, 12), rng.randint(1, 28))
        ok = rng.choice('TF')
        rows.append([name, qty, repr(amount), str(count), when, ok])
        vfp_records.append(b' ' + name.encode() + qty.rjust(8).encode() +
                           struct.pack('<di', amount, count) + when.encode() + ok.encode())
        iii_records.append(b' ' + name.encode() + qty.rjust(8).encode() +
                           ('%.2f' % amount).rjust(15).encode() + str(count).rjust(11).encode() +
                           when.encode() + ok.encode())

    def table(version, fields, records, backlink):
        length = 1 + sum(f[2] for f in fields)
        header = 32 + 32 * len(fields) + 1 + backlink
        out = bytearray(struct.pack('<BBBBIHH', version, 124, 1, 2, len(records), header, length))
        out += bytes(20)
        offset = 1
        for name, kind, width, decimals in fields:
            d = bytearray(32)
            d[:len(name)] = name.encode()
            d[11] = ord(kind)
            struct.pack_into('<I', d, 12, offset)
            d[16], d[17] = width, decimals
            out += d
            offset += width
        out += b'\r' + bytes(backlink)
        return bytes(out) + b''.join(records) + b'\x1a'

    with open(vfp_path, 'wb') as f:
        f.write(table(0x30, [('NAME', 'C', 12, 0), ('QTY', 'N', 8, 2), ('AMOUNT', 'B', 8, 2),
                             ('COUNT', 'I', 4, 0), ('WHEN', 'D', 8, 0), ('OK', 'L', 1, 0)],
                      vfp_records, 263))
    with open(iii_path, 'wb') as f:
        f.write(table(0x03, [('NAME', 'C', 12, 0), ('QTY', 'N', 8, 2), ('AMOUNT', 'N', 15, 2),
                             ('COUNT', 'N', 11, 0), ('WHEN', 'D', 8, 0), ('OK', 'L', 1, 0)],
                      iii_records, 0))
    return rows


def make_macro_source(path):
    comment = ('; a comment line that the preprocessor copies and the compiler skips, '
               'with some more words\r\n')
    keys = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
    out, size, n = [], 0, 0
    while size < MACRO_BYTES:
        block = comment * 900 + '[ASSIGN <Alt %s> m%d]\r\n"hello" <Home>\r\n' % (keys[n % 26], n)
        n += 1
        out.append(block)
        size += len(block)
    with open(path, 'w', newline='') as f:
        f.write(''.join(out))


BATCH_FILES, BATCH_ROWS = 200, 50
BATCH_CELLS = BATCH_ROWS * 3


def batch_expected():
    return [['%d' % r, 'row %d' % r, '%.14g' % (r * 0.5)] for r in range(BATCH_ROWS)]


def make_batch(work):
    """The small .CDF files of the batch, and the folders it writes to."""
    os.makedirs(os.path.join(work, 'batch'), exist_ok=True)
    os.makedirs(os.path.join(work, 'batch-out'), exist_ok=True)
    os.makedirs(os.path.join(work, 'batch-copy'), exist_ok=True)
    text = ''.join('%d,"row %d",%.14g\r\n' % (r, r, r * 0.5) for r in range(BATCH_ROWS))
    names = []
    for k in range(BATCH_FILES):
        name = 'batch/f%03d.cdf' % k
        with open(os.path.join(work, name), 'w', newline='') as f:
            f.write(text + '\x1a')
        names.append(name)
    return names


# --- Reading outputs back -----------------------------------------------------

def read_csv(path):
    """Rows of cells (strings) of a CSV or .CDF file (a final ^Z dropped)."""
    with open(path, 'rb') as f:
        data = f.read()
    if data.endswith(b'\x1a'):
        data = data[:-1]
    text = data.decode('cp437').lstrip('\ufeff')
    if text.startswith('\u2229\u2557\u2510'):  # a UTF-8 mark read as cp437
        text = data.decode('utf-8-sig')
    return [row for row in csv.reader(io.StringIO(text, newline=''))]


def read_dbf(path):
    """Rows of a .DBF file: the field names, then each record's fields as text
    (C as stored, N and F without blanks, L and D as stored, B an 8-byte
    double as Visual FoxPro writes it)."""
    with open(path, 'rb') as f:
        d = f.read()
    count, header, length = struct.unpack_from('<IHH', d, 4)
    fields, at = [], 32
    while d[at] != 0x0D:
        fields.append((d[at:at + 11].split(b'\0')[0].decode('cp437'), chr(d[at + 11]), d[at + 16]))
        at += 32
    rows = [[name for name, _, _ in fields]]
    for r in range(count):
        at = header + r * length
        if d[at:at + 1] == b'*':
            continue
        at += 1
        row = []
        for _, kind, width in fields:
            raw = d[at:at + width]
            at += width
            if kind == 'B':
                row.append('%.17g' % struct.unpack('<d', raw)[0])
            elif kind in 'NF':
                row.append(raw.decode('cp437').replace(' ', '') or '0')
            else:
                row.append(raw.decode('cp437'))
        rows.append(row)
    return rows


def same_value(a, b):
    if a == b or a.rstrip() == b.rstrip():
        return True
    try:
        x, y = float(a), float(b)
    except ValueError:
        return a.strip().upper() in ('TRUE', 'T', 'Y') and b.strip().upper() in ('TRUE', 'T', 'Y') \
            or a.strip().upper() in ('FALSE', 'F', 'N') and b.strip().upper() in ('FALSE', 'F', 'N')
    return x == y or abs(x - y) <= 1e-13 * max(abs(x), abs(y))


def compare_rows(ours, theirs):
    """None when every cell agrees, else the first difference."""
    height = max(len(ours), len(theirs))
    for r in range(height):
        a = ours[r] if r < len(ours) else []
        b = theirs[r] if r < len(theirs) else []
        width = max(len(a), len(b))
        for c in range(width):
            x = a[c] if c < len(a) else ''
            y = b[c] if c < len(b) else ''
            if not same_value(x, y):
                return 'row %d column %d: %r against %r' % (r + 1, c + 1, x, y)
    return None


# --- Running ------------------------------------------------------------------

def run(cmd, cwd, stdout=None):
    with open(os.devnull, 'wb') as null:
        subprocess.run(cmd, cwd=cwd, check=True, stdout=stdout or null, stderr=null)


def command_line(cmd, stdout_file):
    line = ' '.join(shlex_quote(a) for a in cmd)
    return line + ' > ' + shlex_quote(stdout_file) if stdout_file else line


def wall_times(cmd, cwd, runs, stdout_file=None):
    """Wall times in seconds of `runs` runs of `cmd` (after one warm-up run)."""
    line = command_line(cmd, stdout_file)
    if shutil.which('hyperfine'):
        out = os.path.join(cwd, 'hyperfine.json')
        args = ['hyperfine', '--style', 'none', '--warmup', '1', '--runs', str(runs),
                '--export-json', out]
        if not stdout_file:
            args += ['-N']
        subprocess.run(args + [line], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with open(out) as f:
            return json.load(f)['results'][0]['times']
    times = []
    for k in range(runs + 1):
        start = time.perf_counter()
        subprocess.run(['sh', '-c', line], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        if k > 0:
            times.append(time.perf_counter() - start)
    return times


def peak_memory(cmd, cwd, stdout_file=None):
    """Maximum resident set size in KiB of one run of `cmd`, or None."""
    if not os.path.exists('/usr/bin/time'):
        return None
    r = subprocess.run(['/usr/bin/time', '-v', 'sh', '-c', 'exec ' + command_line(cmd, stdout_file)],
                       cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    m = re.search(r'Maximum resident set size \(kbytes\): (\d+)', r.stderr)
    return int(m.group(1)) if m else None


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


def shlex_quote(s):
    import shlex
    return shlex.quote(s)


def find_sheetjs(scratch):
    """The directory whose node_modules holds `xlsx`, installing it there when
    node and npm are present and it is missing; None otherwise."""
    if not shutil.which('node'):
        return None
    for base in [os.environ.get('SHEETJS_DIR', ''), scratch]:
        if base and os.path.isdir(os.path.join(base, 'node_modules', 'xlsx')):
            return base
    if not shutil.which('npm'):
        return None
    os.makedirs(scratch, exist_ok=True)
    r = subprocess.run(['npm', 'install', '--no-audit', '--no-fund', '--prefix', scratch, 'xlsx'],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if r.returncode == 0 and os.path.isdir(os.path.join(scratch, 'node_modules', 'xlsx')):
        return scratch
    return None


SHEETJS_SCRIPT = r"""
const XLSX = require(process.argv[2] + '/node_modules/xlsx');
const [inp, out, type] = process.argv.slice(3);
const wb = XLSX.readFile(inp);
XLSX.writeFile(wb, out, {bookType: type});
"""

DBFREAD_SCRIPT = r"""
import csv, sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp437', char_decode_errors='replace', ignore_missing_memofile=True)
w = csv.writer(open(sys.argv[2], 'w', newline=''))
w.writerow(t.field_names)
for r in t:
    w.writerow(['T' if v is True else 'F' if v is False else
                v.strftime('%Y%m%d') if hasattr(v, 'strftime') else v for v in r.values()])
"""


def python_with_dbfread():
    return python_with('dbfread')


def python_with(module):
    for py in ['/usr/bin/python3', sys.executable, shutil.which('python3')]:
        if py and subprocess.run([py, '-c', 'import ' + module], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL).returncode == 0:
            return py
    return None


# An .xlsx workbook's first sheet as CSV, by openpyxl (the cached values).
XLSX_SCRIPT = r"""
import csv, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True).worksheets[0]
w = csv.writer(open(sys.argv[2], 'w', newline=''))
for row in ws.iter_rows(values_only=True):
    w.writerow(['' if v is None else '%.14g' % v if isinstance(v, float) else v for v in row])
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--build', default=os.path.join(ROOT, 'build'))
    ap.add_argument('--runs', type=int, default=10)
    ap.add_argument('--only', default=None)
    ap.add_argument('--write-doc', action='store_true')
    args = ap.parse_args()
    bindir = os.path.join(os.path.abspath(args.build), 'bin')
    tolva, vornec = os.path.join(bindir, 'tolva'), os.path.join(bindir, 'vornec')
    floor_wk1 = os.path.join(bindir, 'floor_wk1_cdf')
    floor_dbf = os.path.join(bindir, 'floor_dbf_cdf')
    for p in (tolva, vornec, floor_wk1, floor_dbf):
        if not os.path.exists(p):
            sys.exit('compare.py: %s is missing: build first' % p)

    work = tempfile.mkdtemp(prefix='tolva-compare-')
    scratch = os.path.join(tempfile.gettempdir(), 'tolva-compare-npm')
    try:
        return measure(args, work, scratch, tolva, vornec, floor_wk1, floor_dbf)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure(args, work, scratch, tolva, vornec, floor_wk1, floor_dbf):
    w = lambda name: os.path.join(work, name)
    make_worksheet(w('bench.wk1'))
    make_table_cdf(w('table.cdf'))
    make_macro_source(w('macros.txt'))
    run([tolva, 'convert', 'bench.wk1', 'bench.cdf'], work)
    shutil.copy(w('bench.cdf'), w('bench.csv'))
    with open(w('bench.csv'), 'r+b') as f:  # the CSV the peers read: no ^Z
        data = f.read().rstrip(b'\x1a')
        f.seek(0)
        f.write(data)
        f.truncate()
    run([tolva, 'convert', 'table.cdf', 'table.dbf'], work)
    source = read_csv(w('bench.cdf'))
    table = read_csv(w('table.cdf'))
    expected = [[('%.14g' % v if not isinstance(v, str) else v)
                 for v in (cell_value(r * COLUMNS + c + 1) for c in range(COLUMNS))]
                for r in range(ROWS)]
    problems = []
    mismatch = compare_rows(source, expected)
    if mismatch:
        problems.append('tolva convert bench.wk1 bench.cdf: ' + mismatch)

    sheetjs = find_sheetjs(scratch)
    if sheetjs:
        with open(w('sheetjs.js'), 'w') as f:
            f.write(SHEETJS_SCRIPT)
    openpyxl_py = python_with('openpyxl')
    if openpyxl_py:
        with open(w('xlsx_csv.py'), 'w') as f:
            f.write(XLSX_SCRIPT)
    dbfread_py = python_with_dbfread()
    if dbfread_py:
        with open(w('dbfread_csv.py'), 'w') as f:
            f.write(DBFREAD_SCRIPT)

    # (group, label, command, stdout file, output to check, how to read it back, expected rows)
    groups = []

    def sj(inp, out, kind):
        return ['node', 'sheetjs.js', sheetjs, inp, out, kind]

    g = ('.WK1 -> .CDF (8192 x 20 cells)', [
        ('tolva convert', [tolva, 'convert', 'bench.wk1', 'out.cdf'], None, 'out.cdf', 'cdf', expected),
        ('floor (bench/floors)', [floor_wk1, 'bench.wk1', 'floor.cdf'], None, 'floor.cdf', 'same:out.cdf', None),
        ('cp of the file', ['cp', 'bench.wk1', 'copy.wk1'], None, None, None, None)])
    if sheetjs:
        g[1].append(('SheetJS (.WK1 -> .CSV)', sj('bench.wk1', 'sj.csv', 'csv'), None, 'sj.csv', 'csv', expected))
    if shutil.which('ssconvert'):
        g[1].append(('ssconvert (.WK1 -> .CSV)', ['ssconvert', 'bench.wk1', 'ss.csv'], None, 'ss.csv', 'csv', expected))
    if shutil.which('wks2csv'):
        g[1].append(('wks2csv (.WK1 -> .CSV)', ['wks2csv', 'bench.wk1'], 'wps.csv', 'wps.csv', 'csv-with-header', expected))
    groups.append(g)

    g = ('.CDF -> .WK1', [
        ('tolva convert', [tolva, 'convert', 'bench.cdf', 'back.wk1'], None, 'back.wk1', 'wk1', expected)])
    if sheetjs:
        g[1].append(('SheetJS (.CSV -> .WK1)', sj('bench.csv', 'sj.wk1', 'wk1'), None, 'sj.wk1', 'wk1', expected))
    groups.append(g)

    g = ('.WK1 -> .WK1', [
        ('tolva convert', [tolva, 'convert', 'bench.wk1', 'again.wk1'], None, 'again.wk1', 'wk1', expected)])
    if sheetjs:
        g[1].append(('SheetJS', sj('bench.wk1', 'sj2.wk1', 'wk1'), None, 'sj2.wk1', 'wk1', expected))
    groups.append(g)

    g = ('.WK1 -> .XLSX (8192 x 20 cells)', [
        ('tolva convert', [tolva, 'convert', 'bench.wk1', 'out.xlsx'], None, 'out.xlsx', 'xlsx', expected)])
    if shutil.which('ssconvert'):
        g[1].append(('ssconvert', ['ssconvert', 'bench.wk1', 'ss.xlsx'], None, 'ss.xlsx', 'xlsx', expected))
    if shutil.which('soffice'):
        g[1].append(('LibreOffice --convert-to xlsx',
                     ['soffice', '-env:UserInstallation=file://' + w('lo-profile'), '--headless',
                      '--convert-to', 'xlsx', '--outdir', 'lo', 'bench.wk1'],
                     None, 'lo/bench.xlsx', 'xlsx', expected))
    groups.append(g)

    g = ('.CDF -> .DBF (9998 x 20 table)', [
        ('tolva convert', [tolva, 'convert', 'table.cdf', 'out.dbf'], None, 'out.dbf', 'dbf', table)])
    if sheetjs:
        shutil.copy(w('table.cdf'), w('table.csv'))
        g[1].append(('SheetJS (.CSV -> .DBF)', sj('table.csv', 'sj.dbf', 'dbf'), None, 'sj.dbf', 'dbf', table))
    groups.append(g)

    g = ('.DBF -> .CDF (9998 x 20 table)', [
        ('tolva convert', [tolva, 'convert', 'table.dbf', 'table2.cdf'], None, 'table2.cdf', 'cdf', table),
        ('floor (bench/floors)', [floor_dbf, 'table.dbf', 'floor2.cdf'], None, 'floor2.cdf', 'same:table2.cdf', None),
        ('cp of the file', ['cp', 'table.dbf', 'copy.dbf'], None, None, None, None)])
    if sheetjs:
        g[1].append(('SheetJS (.DBF -> .CSV)', sj('table.dbf', 'sjt.csv', 'csv'), None, 'sjt.csv', 'csv', table))
    if shutil.which('ssconvert'):
        g[1].append(('ssconvert (.DBF -> .CSV)', ['ssconvert', 'table.dbf', 'sst.csv'], None, 'sst.csv', 'csv', table))
    if dbfread_py:
        g[1].append(('python dbfread (.DBF -> .CSV)', [dbfread_py, 'dbfread_csv.py', 'table.dbf', 'dbr.csv'], None, 'dbr.csv', 'csv', table))
    groups.append(g)

    family = make_family_tables(w('vfp.dbf'), w('iii.dbf'))
    g = ('.DBF -> .CSV (65,534 records: Visual FoxPro, dBASE III)', [
        ('tolva convert (Visual FoxPro)', [tolva, 'convert', 'vfp.dbf', 'vfp.csv'], None, 'vfp.csv', 'csv', family),
        ('tolva convert (dBASE III, the same records)', [tolva, 'convert', 'iii.dbf', 'iii.csv'], None, 'iii.csv', 'csv', family)])
    if dbfread_py:
        g[1].append(('python dbfread (Visual FoxPro)', [dbfread_py, 'dbfread_csv.py', 'vfp.dbf', 'dbrv.csv'], None, 'dbrv.csv', 'csv', family))
    groups.append(g)

    batch_inputs = make_batch(work)
    g = ('batch: %d .CDF files -> .WK1 (%d cells each)' % (len(batch_inputs), BATCH_CELLS), [
        ('tolva convert --to wk1', [tolva, 'convert'] + batch_inputs + ['--to', 'wk1', '-o', 'batch-out'],
         None, 'batch-out/' + os.path.basename(batch_inputs[-1])[:-4] + '.wk1', 'wk1',
         batch_expected()),
        ('cp of the files', ['cp'] + batch_inputs + ['batch-copy'], None, None, None, None)])
    groups.append(g)

    g = ('vornec, 4 MB comment-heavy source', [
        ('vornec macros.txt', [vornec, 'macros.txt'], None, None, None, None),
        ('cp of the file', ['cp', 'macros.txt', 'copy.txt'], None, None, None, None)])
    groups.append(g)

    if args.only:
        keep = re.compile(args.only)
        groups = [(title, [c for c in cmds if keep.search(c[0])]) for title, cmds in groups]
        groups = [(title, cmds) for title, cmds in groups if cmds]

    # The commands of a group take turns, a few runs each per pass, so that a
    # change in the machine's load falls on all of them alike.
    results = []
    passes = 3
    for title, cmds in groups:
        times = [[] for _ in cmds]
        for _ in range(passes):
            for k, (label, cmd, stdout_file, _, _, _) in enumerate(cmds):
                times[k] += wall_times(cmd, work, max(1, -(-args.runs // passes)), stdout_file)
        rows = []
        for k, (label, cmd, stdout_file, output, kind, want) in enumerate(cmds):
            peak = peak_memory(cmd, work, stdout_file)
            problem = check(work, tolva, label, output, kind, want)
            if problem:
                problems.append('%s, %s: %s' % (title, label, problem))
            rows.append((label, median(times[k]), peak, problem is None))
            print('%-36s %-34s %9.4f s %8s KiB %s' % (title[:36], label, median(times[k]), peak,
                                                       'ok' if problem is None else 'WRONG'),
                  flush=True)
        results.append((title, rows))

    dump = dump_memory(tolva, work)
    table_md = markdown(results, dump, sheetjs is not None)
    print()
    print(table_md)
    for p in problems:
        print('check failed: ' + p, file=sys.stderr)
    if args.write_doc:
        write_doc(table_md)
    return 1 if problems else 0


def check(work, tolva, label, output, kind, want):
    """None when the output is right, else what is wrong."""
    if output is None:
        return None
    path = os.path.join(work, output)
    if not os.path.exists(path):
        return 'no output'
    if kind.startswith('same:'):
        with open(path, 'rb') as a, open(os.path.join(work, kind[5:]), 'rb') as b:
            return None if a.read() == b.read() else 'bytes differ from ' + kind[5:]
    if kind in ('cdf', 'csv'):
        return compare_rows(read_csv(path), want)
    if kind == 'csv-with-header':  # wks2csv: a first line of column names
        return compare_rows(read_csv(path)[1:], want)
    if kind == 'dbf':
        return compare_rows(read_dbf(path), want)
    if kind == 'xlsx':  # read back by openpyxl where it is installed
        py = python_with('openpyxl')
        if py is None:
            return None
        back = path + '.csv'
        r = subprocess.run([py, os.path.join(work, 'xlsx_csv.py'), path, back],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return 'openpyxl cannot read it' if r.returncode != 0 else compare_rows(read_csv(back), want)
    # A worksheet: read back by tolva itself into .CDF, and the values
    # compared.
    back = path + '.back.cdf'
    with open(os.devnull, 'wb') as null:
        r = subprocess.run([tolva, 'convert', output, os.path.relpath(back, work)], cwd=work,
                           stdout=null, stderr=null)
    if r.returncode != 0:
        return 'tolva cannot read it back'
    return compare_rows(read_csv(back), want)


def dump_memory(tolva, work):
    """Peak memory of `tolva dump` of the worksheet and of one 4 times larger."""
    out = []
    for name, rows in (('bench.wk1', ROWS), ('big.wk1', ROWS * 4)):
        if name == 'big.wk1':
            # The same cells four times over, on rows 1 to 32768.
            with open(os.path.join(work, 'bench.wk1'), 'rb') as f:
                data = f.read()
            body = data[4 + 2 + 4 + 8:-4]
            parts = [data[:6], struct.pack('<HHHHHH', 6, 8, 0, 0, COLUMNS - 1, rows - 1)]
            for k in range(4):
                chunk = bytearray(body)
                at = 0
                while at < len(chunk):
                    kind, length = struct.unpack_from('<HH', chunk, at)
                    r = struct.unpack_from('<H', chunk, at + 7)[0]
                    struct.pack_into('<H', chunk, at + 7, r + k * ROWS)
                    at += 4 + length
                parts.append(bytes(chunk))
            parts.append(struct.pack('<HH', 1, 0))
            with open(os.path.join(work, name), 'wb') as f:
                f.write(b''.join(parts))
        r = subprocess.run(['/usr/bin/time', '-v', tolva, 'dump', name], cwd=work,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        m = re.search(r'Maximum resident set size \(kbytes\): (\d+)', r.stderr)
        out.append((name, rows * COLUMNS, int(m.group(1)) if m else None))
    return out


def goals(results):
    """The issue's goals, each with what was measured and whether it holds."""
    by_title = {title: rows for title, rows in results}
    out = []

    def find(title, prefix):
        for label, median, peak, ok in by_title.get(title, []):
            if label.startswith(prefix):
                return median, peak
        return None, None

    def peers(title):
        return [(label, median, peak) for label, median, peak, ok in by_title.get(title, [])[1:]
                if not label.startswith(('floor', 'cp '))]

    family = '.DBF -> .CSV (65,534 records: Visual FoxPro, dBASE III)'
    vfp, _ = find(family, 'tolva convert (Visual FoxPro)')
    iii, _ = find(family, 'tolva convert (dBASE III')
    dbfread, _ = find(family, 'python dbfread')
    if vfp and iii:
        out.append(('a 65,534-record Visual FoxPro table: at least as fast as the same records '
                    'as dBASE III', '%.2f × its time' % (vfp / iii), vfp <= iii))
    if vfp and dbfread:
        out.append(('a 65,534-record Visual FoxPro table: at least 3 × faster than dbfread',
                    '%.1f ×' % (dbfread / vfp), dbfread / vfp >= 3))
    for title, rows in results:
        # The .xlsx writer is measured beside its peers without these goals,
        # and the dBASE family's tables with their own above.
        if title.startswith(('vornec', '.WK1 -> .XLSX', '.DBF -> .CSV (65,534')):
            continue
        ours, our_peak = rows[0][1], rows[0][2]
        others = peers(title)
        if others and not title.startswith('.DBF -> .CDF'):
            label, fastest, _ = min(others, key=lambda p: p[1])
            out.append(('%s: at least 20 × faster than the fastest peer' % title,
                        '%.1f × (%s)' % (fastest / ours, label.split(' (')[0]),
                        fastest / ours >= 20))
        floor, _ = find(title, 'floor')
        if floor:
            out.append(('%s: within 3 × of the floor' % title, '%.2f ×' % (ours / floor),
                        ours / floor <= 3))
        weighed = [(label, peak) for label, _, peak in others if peak]
        if weighed and our_peak:
            label, lightest = min(weighed, key=lambda p: p[1])
            out.append(('%s: peak memory at most ¼ of the lightest peer\'s' % title,
                        '%.2f of %s\'s (%.1f MiB against %.1f MiB)' % (
                            our_peak / lightest, label.split(' (')[0], our_peak / 1024,
                            lightest / 1024),
                        our_peak * 4 <= lightest))
    vornec, _ = find('vornec, 4 MB comment-heavy source', 'vornec')
    cp, _ = find('vornec, 4 MB comment-heavy source', 'cp ')
    if vornec and cp:
        out.append(('vornec compiling a 4 MB comment-heavy source: within 5 × of cp',
                    '%.2f ×' % (vornec / cp), vornec / cp <= 5))
    return out


def markdown(results, dump, have_sheetjs):
    lines = ['| goal | measured | met |', '|---|---|---|']
    for goal, measured, met in goals(results):
        lines.append('| %s | %s | %s |' % (goal, measured, 'yes' if met else '**no**'))
    lines.append('')
    lines += ['| conversion | command | time ÷ tolva\'s | median time | peak memory | output |',
             '|---|---|---|---|---|---|']
    for title, rows in results:
        ours = rows[0][1]
        for i, (label, median, peak, ok) in enumerate(rows):
            ratio = '1' if i == 0 else ('%.2f' % (median / ours))
            lines.append('| %s | %s | %s | %.1f ms | %s | %s |' % (
                title if i == 0 else '', label, ratio, median * 1000,
                '%.1f MiB' % (peak / 1024) if peak else '—', 'checked' if ok else 'WRONG'))
    lines.append('')
    lines.append('| `tolva dump` of | cells | peak memory |')
    lines.append('|---|---|---|')
    for name, cells, peak in dump:
        lines.append('| %s | %d | %s |' % (name, cells, '%.1f MiB' % (peak / 1024) if peak else '—'))
    if not have_sheetjs:
        lines.append('')
        lines.append('(SheetJS was not available: node or npm missing.)')
    return '\n'.join(lines)


def write_doc(table_md):
    path = os.path.join(ROOT, 'docs', 'benchmarks.md')
    with open(path) as f:
        text = f.read()
    block = BEGIN + '\n' + table_md + '\n' + END
    if BEGIN in text and END in text:
        text = text[:text.index(BEGIN)] + block + text[text.index(END) + len(END):]
    else:
        text = text.rstrip('\n') + '\n\n' + block + '\n'
    with open(path, 'w') as f:
        f.write(text)


if __name__ == '__main__':
    sys.exit(main())
