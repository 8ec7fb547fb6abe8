# Compares tolva's reading of dBASE tables with python's dbfread: for each
# table given, `tolva dump --csv` (with the code page given) and dbfread's
# records must hold the same values, field by field: text without its
# trailing blanks, numbers as numbers, dates and date-times, logicals, memo
# texts; a deleted record is an empty row in tolva's and absent from
# dbfread's. Prints one line per difference and exits 1 when there is one.
#
#   compare_dbfread.py TOLVA ENCODING TABLE...
import csv
import datetime
import decimal
import io
import subprocess
import sys

import dbfread


def tolva_rows(tolva, encoding, table):
    out = subprocess.run([tolva, 'dump', '--csv', '--encoding', encoding, table],
                         capture_output=True, check=True).stdout.decode('utf-8')
    rows = list(csv.reader(io.StringIO(out)))
    return rows[0], [r for r in rows[1:] if any(v != '' for v in r)]


def same(field, ours, theirs):
    if theirs is None:
        # An empty value: no cell, blanks, a zero date or an empty logical.
        # (or a memo label where no memo file was found).
        # A blank number is 0, as KORDAVE reads N fields.
        return (ours.strip() in ('', '?') or ours.startswith('Memo:') or
                field.type in 'DNF' and ours.strip(' 0') == '')
    if isinstance(theirs, bool):
        return ours in (('T', 't', 'Y', 'y') if theirs else ('F', 'f', 'N', 'n'))
    if isinstance(theirs, (int, float, decimal.Decimal)):
        try:
            return abs(float(ours) - float(theirs)) <= 1e-9 * max(1.0, abs(float(theirs)))
        except ValueError:
            return False
    if isinstance(theirs, datetime.datetime):
        return ours[:19] == theirs.strftime('%Y-%m-%d %H:%M:%S')
    if isinstance(theirs, datetime.date):
        return ours == theirs.strftime('%Y%m%d')
    if isinstance(theirs, bytes):
        return True  # binary memos: tolva names what they are
    # dbfread keeps the 8 bytes a dBASE IV memo's length counts for its
    # head as NULs after the text.
    return ours.rstrip(' ') == theirs.rstrip(' \0')


def main():
    tolva, encoding, tables = sys.argv[1], sys.argv[2], sys.argv[3:]
    bad = 0
    for table in tables:
        names, rows = tolva_rows(tolva, encoding, table)
        dbf = dbfread.DBF(table, encoding=encoding, char_decode_errors='strict',
                          ignore_missing_memofile=True)
        fields = [f for f in dbf.fields if f.name != '_NullFlags']
        if names != [f.name for f in fields]:
            print(f'{table}: field names {names} against {[f.name for f in fields]}')
            bad += 1
            continue
        records = list(dbf)
        if len(records) != len(rows):
            print(f'{table}: {len(rows)} rows against {len(records)} records')
            bad += 1
        for n, (row, record) in enumerate(zip(rows, records), start=2):
            row = row + [''] * (len(fields) - len(row))
            for field, ours in zip(fields, row):
                if field.type in 'GP':
                    continue
                if not same(field, ours, record[field.name]):
                    print(f'{table} row {n} {field.name}: {ours!r} against {record[field.name]!r}')
                    bad += 1
    sys.exit(1 if bad else 0)


main()
