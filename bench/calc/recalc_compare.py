#!/usr/bin/env python3
"""Recalculation beside the peers: one 8192 x 20 worksheet (.WK1) of 7
numbers and 13 formulas a row, 100,000 formulas in all (running totals,
sums over rows and over the rows above, lookups, loan payments, present
values, IF, ROUND, DATE), recalculated by

    tolva convert --recalc bench.wk1 out.csv
    ssconvert --recalc bench.wk1 out.csv
    soffice --headless --convert-to csv bench.wk1   (a Lotus file is computed on load)

Each runs --runs times (the median wall time is taken); peak memory is the
maximum resident set size of one run under /usr/bin/time -v. The values of
the formulas whose rules the peers share with the sheet are compared with
tolva's (to 9 significant digits: the peers write numbers as they show
them). The engine's own scaling (1x, 4x, 16x the formulas) is
bench/calc/calc_bench.

    bench/calc/recalc_compare.py [--build DIR] [--runs N]
"""
import argparse
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ROWS, NUMBERS, FORMULAS = 8192, 7, 100000
# The kinds of formula by k % 10 whose values are compared: ssconvert
# writes a DATE (8) as a date, not its serial. Where the peers disagree
# (docs/calc.md): both take VLOOKUP's offset of this sheet (3) as a column
# number; LibreOffice reads PMT and PV with arguments that are expressions
# (4, 5) in another order; gnumeric reads absolute rows beyond 4096 as
# other rows.
COMPARED = {0, 1, 2, 3, 4, 5, 6, 7, 9}


def name(column, row, absolute=True):
    c = ''
    if column > 26:
        c += chr(ord('A') + (column - 1) // 26 - 1)
    c += chr(ord('A') + (column - 1) % 26)
    return ('$%s$%d' if absolute else '%s%d') % (c, row)


def formula(k, row, column):
    a, g = name(1, row), name(NUMBERS, row)
    above = name(column, max(1, row - 1))
    kind = k % 10
    if kind == 0:
        return a if row == 1 else above + '+' + a
    if kind == 1:
        return 'SUM(%s..%s)' % (a, g)
    if kind == 2:
        return 'SUM(%s..%s)*2' % (name(2, max(1, row - 9)), name(2, row))
    if kind == 3:
        return 'VLOOKUP(MOD(%s,256),$A$1..$C$256,2)' % a
    if kind == 4:
        return 'PMT(%s*1000,0.05/12,360)' % name(3, row)
    if kind == 5:
        return 'PV(%s,0.07,10)+NPV(0.1,%s..%s)' % (name(4, row), a, g)
    if kind == 6:
        return 'IF(%s>%s,%s-%s,0)' % (a, name(2, row), a, name(2, row))
    if kind == 7:
        return 'ROUND(%s/7,2)' % name(5, row)
    if kind == 8:
        return 'DATE(90,MOD(%s,12)+1,MOD(%s,28)+1)' % (a, a)
    return 'AVG(%s..%s)+MAX(%s..%s)' % (a, g, a, g)


def make_sheet(path):
    """The sheet as JSON Lines, and the kind of each formula cell."""
    kinds = {}
    made = 0
    with open(path, 'w') as f:
        for r in range(1, ROWS + 1):
            for c in range(1, 21):
                if c <= NUMBERS:
                    v = r if c == 1 else (r * 7 + c * 13) % 1000 + 0.25
                    f.write(json.dumps({'row': r, 'col': c, 'kind': 128, 'number': repr(float(v))}) + '\n')
                elif made < FORMULAS:
                    f.write(json.dumps({'row': r, 'col': c, 'kind': 129,
                                        'formula': formula(made, r, c)}) + '\n')
                    kinds[(r, c)] = made % 10
                    made += 1
    return kinds


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def timed(cmd, cwd, runs):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - t)
    return median(times)


def peak_kib(cmd, cwd):
    if not os.path.exists('/usr/bin/time'):
        return None
    p = subprocess.run(['/usr/bin/time', '-v'] + cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    for line in p.stderr.splitlines():
        if 'Maximum resident set size' in line:
            return int(line.split(':')[1])
    return None


def read_values(path):
    values = {}
    with open(path, newline='') as f:
        for r, row in enumerate(csv.reader(f), 1):
            for c, text in enumerate(row, 1):
                try:
                    values[(r, c)] = float(text)
                except ValueError:
                    pass
    return values


def agreement(ours, theirs, kinds):
    same = differ = 0
    for cell, kind in kinds.items():
        if kind not in COMPARED:
            continue
        a, b = ours.get(cell), theirs.get(cell)
        if a is not None and b is not None and abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b)):
            same += 1
        else:
            differ += 1
    return same, differ


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--build', default=os.path.join(ROOT, 'build'))
    ap.add_argument('--runs', type=int, default=3)
    args = ap.parse_args()
    tolva = os.path.join(os.path.abspath(args.build), 'bin', 'tolva')
    work = tempfile.mkdtemp(prefix='recalc-compare-')
    try:
        kinds = make_sheet(os.path.join(work, 'bench.jsonl'))
        subprocess.run([tolva, 'convert', '-q', '--no-recalc', 'bench.jsonl', 'bench.wk1'], cwd=work, check=True)
        commands = [('tolva convert --recalc', [tolva, 'convert', '-q', '--recalc', 'bench.wk1', 'tolva.csv'], 'tolva.csv')]
        if shutil.which('ssconvert'):
            commands.append(('ssconvert --recalc', ['ssconvert', '--recalc', 'bench.wk1', 'ss.csv'], 'ss.csv'))
        if shutil.which('soffice'):
            profile = 'file://' + os.path.join(work, 'profile')
            commands.append(('LibreOffice headless', ['soffice', '-env:UserInstallation=' + profile, '--headless',
                                                       '--convert-to', 'csv', '--outdir', 'lo', 'bench.wk1'],
                             'lo/bench.csv'))
        results = []
        for label, cmd, out in commands:
            subprocess.run(cmd, cwd=work, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            results.append((label, timed(cmd, work, args.runs), peak_kib(cmd, work), out))
        ours = read_values(os.path.join(work, 'tolva.csv'))
        print('| command | time (s) | peak memory (MiB) | formulas agreeing with tolva |')
        print('|---|---:|---:|---|')
        for label, seconds, kib, out in results:
            same, differ = agreement(ours, read_values(os.path.join(work, out)), kinds)
            mem = '%.1f' % (kib / 1024) if kib else '?'
            print('| %s | %.3f | %s | %d of %d |' % (label, seconds, mem, same, same + differ))
        base = results[0][1]
        for label, seconds, kib, _ in results[1:]:
            print('%s: %.1f x the time of tolva, %s x its peak memory' %
                  (label, seconds / base, '%.1f' % (kib / results[0][2]) if kib and results[0][2] else '?'))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
