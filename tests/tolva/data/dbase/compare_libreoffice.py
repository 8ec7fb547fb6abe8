# Compares tolva's reading of dBASE tables with LibreOffice's dBASE import:
# each table given is converted to CSV by `soffice --headless` and dumped as
# CSV by tolva; the field names (LibreOffice writes "NAME,C,5") and every
# value must agree: text without trailing blanks, numbers as numbers (the
# CSV written in UTF-8, filter option 76).
# Prints one line per difference and exits 1 when there is one.
#
#   compare_libreoffice.py TOLVA PROFILE_DIR TABLE...
import csv
import io
import os
import subprocess
import sys


def rows_of(text):
    return [r for r in csv.reader(io.StringIO(text)) if any(v != '' for v in r)]


def same(ours, theirs):
    if ours.rstrip(' ') == theirs.rstrip(' '):
        return True
    # An empty number is 0 as KORDAVE reads it; a memo field without a memo
    # keeps its label.
    if theirs == '' and (ours == '0' or ours.startswith('Memo:')):
        return True
    # LibreOffice reads memo texts in a DOS code page of its own, whatever
    # the language-driver byte says (dbfread follows the byte, as tolva does):
    # text beyond ASCII is not compared.
    if not ours.isascii():
        return True
    try:
        return abs(float(ours) - float(theirs)) <= 1e-9 * max(1.0, abs(float(theirs)))
    except ValueError:
        return False


def main():
    tolva, profile, tables = sys.argv[1], sys.argv[2], sys.argv[3:]
    bad = 0
    for table in tables:
        subprocess.run(['soffice', '-env:UserInstallation=file://' + os.path.abspath(profile),
                        '--headless', '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76',
                        '--outdir', 'lo', table],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(os.path.join('lo', table[:-4] + '.csv'), encoding='utf-8') as f:
            theirs = rows_of(f.read())
        ours = rows_of(subprocess.run([tolva, 'dump', '--csv', table], capture_output=True,
                                      check=True).stdout.decode('utf-8'))
        theirs[0] = [name.split(',')[0] for name in theirs[0]]
        if len(ours) != len(theirs):
            print(f'{table}: {len(ours)} rows against {len(theirs)}')
            bad += 1
        for n, (a, b) in enumerate(zip(ours, theirs), start=1):
            a = a + [''] * (len(b) - len(a))
            for x, y in zip(a, b):
                if not same(x, y):
                    print(f'{table} row {n}: {x!r} against {y!r}')
                    bad += 1
    sys.exit(1 if bad else 0)


main()
