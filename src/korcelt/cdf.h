// The delimited-text format: lines end with CR (a following LF is dropped;
// a LF that follows no CR, as in files written on Linux, ends a line too),
// fields are separated by commas, a double quote starts or ends a quoted
// stretch (two inside one stand for one), ^Z or the end of the file ends the
// data. Loading decides per field between a number and a label; saving
// writes every cell as a quoted field.
#pragma once

#include <cstdint>

#include "addin/program.h"
#include "korcelt/number_rule.h"

namespace korcelt {

// The field buffer in KORCELT's own area: 255 characters and a NUL, with
// room for a record's head before it and its trailing word after it.
constexpr uint16_t kFieldMax = 255;
constexpr uint16_t kFieldBuffer = 0x10;  // offset in the own area
constexpr uint16_t kOwnSize = kFieldBuffer + kFieldMax + 1 + 2 + 0x10;

// Loads the file; the fields of a line after its 254th, beyond the sheet's
// last column, are dropped (the line is still read to its end, and the load
// succeeds) and noted in `ctx.record`: `count` the fields dropped in all,
// `places` the lines that lost fields, `rows` and `amounts` the first
// lines' rows and numbers of fields. A field is never split into two
// cells: one longer than the field buffer is read to its end, cut to its
// first kFieldMax characters and stored as a label (a number too, as its
// first characters are another number), the fields after it keeping their
// columns; `changed` counts them, `changed_rows`, `changed_columns` and
// `changed_amounts` the first ones' places and lengths. The add-in itself
// says nothing of them; tolva reports them.
bool load(addin::Context& ctx);

bool save(addin::Context& ctx);

}  // namespace korcelt
