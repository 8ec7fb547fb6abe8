#!/usr/bin/env python3
"""Reads an .xlsx workbook back with openpyxl, for the tests of tolva's writer.

  read_back.py describe BOOK        the workbook as lines of text: every
                                    cell (its value or formula text, cached
                                    value, number format, alignment), the
                                    columns, defined names, frozen panes,
                                    print area, margins, header, footer,
                                    active cell and protection
  read_back.py compare DUMP BOOK    every cell of a `tolva dump` (JSON Lines)
                                    against the workbook; prints each
                                    difference and exits 1 when there is one
"""
import datetime
import json
import math
import re
import sys

import openpyxl
from openpyxl.utils.datetime import to_excel


def unescape(text):
    # Characters that XML cannot hold stand in the file as _xHHHH_.
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def books(path):
    return openpyxl.load_workbook(path), openpyxl.load_workbook(path, data_only=True)


def describe(path):
    wb, values = books(path)
    ws, vs = wb.active, values.active
    print("sheet", ws.title)
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            v = c.value
            line = c.coordinate
            if isinstance(v, str) and v.startswith("="):
                line += " formula %s cached %r" % (v, vs[c.coordinate].value)
            elif isinstance(v, str):
                line += " label %r" % unescape(v)
            else:
                line += " number %r" % v
            if c.number_format != "General":
                line += " format %s" % c.number_format
            if c.alignment.horizontal:
                line += " align %s" % c.alignment.horizontal
            print(line)
    for key, d in sorted(ws.column_dimensions.items(), key=lambda kv: kv[1].min or 0):
        print("columns %s:%s width %g%s" % (
            openpyxl.utils.get_column_letter(d.min), openpyxl.utils.get_column_letter(d.max),
            round(d.width, 2), " hidden" if d.hidden else ""))
    for n in wb.defined_names.definedName:
        print("name %s %s" % (n.name, n.attr_text))
    print("frozen", ws.freeze_panes)
    print("print area", ws.print_area)
    m = ws.page_margins
    print("margins left %.3f right %.3f top %.3f bottom %.3f header %.3f footer %.3f" % (
        m.left, m.right, m.top, m.bottom, m.header, m.footer))
    for which, hf in (("header", ws.oddHeader), ("footer", ws.oddFooter)):
        parts = [p.text for p in (hf.left, hf.center, hf.right)]
        if any(parts):
            print(which, "|".join(p or "" for p in parts))
    view = ws.sheet_view
    pane = view.pane.activePane if view.pane is not None else None
    active = [s.activeCell for s in view.selection if s.pane == pane] or [None]
    print("active", active[0])
    print("protected", bool(ws.protection.sheet))


def serial(v):
    # openpyxl gives the numbers of cells in a date format as dates.
    if isinstance(v, datetime.time):
        return (v.hour * 3600 + v.minute * 60 + v.second) / 86400
    if isinstance(v, (datetime.datetime, datetime.date)):
        return to_excel(v)
    return v


def compare(dump_path, path):
    wb, values = books(path)
    ws, vs = wb.active, values.active
    problems = 0
    for line in open(dump_path, encoding="utf-8"):
        cell = json.loads(line)
        if "cell" not in cell:
            continue
        got = serial(ws.cell(row=cell["row"], column=cell["col"]).value)
        cached = serial(vs.cell(row=cell["row"], column=cell["col"]).value)
        where = cell["cell"]
        if "label" in cell and "value" in cell:
            # A label the load gave a formula it could not convert, with
            # the value the worksheet stored: the workbook has the number.
            want = cell["value"]
            ok = isinstance(got, (int, float)) and not isinstance(got, bool) and got == want
        elif "label" in cell:
            # A line break, CR LF or a lone CR, is the LF a cell holds.
            want = cell["label"].replace("\r\n", "\n").replace("\r", "\n")
            ok = (got is None and want == "") or (isinstance(got, str) and unescape(got) == want)
        elif "number" in cell:
            want = float(cell["number"])
            ok = isinstance(got, (int, float)) and got == want
        else:
            want = cell["value"]
            if not isinstance(want, (int, float)) or not math.isfinite(want):
                # An error value: NaN as NA(), an infinity as a formula
                # that overflows, or the cell's own formula.
                ok = got in ("=NA()", "=1E+308*10", "=-1E+308*10") or (
                    "code" in cell and isinstance(got, str) and got.startswith("="))
            elif "code" in cell:
                ok = isinstance(got, str) and got.startswith("=") and cached == want
                if not ok:
                    # A formula with no counterpart is written as its value.
                    ok = got == want
            else:
                ok = got == want
        if not ok:
            problems += 1
            print("%s: the dump has %r, the workbook %r (cached %r)" % (where, want, got, cached))
    return 1 if problems else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "describe":
        describe(sys.argv[2])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "compare":
        return compare(sys.argv[2], sys.argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
