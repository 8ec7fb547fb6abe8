// KORCELT's rule for a field that is a number, shared with tolva's CSV.
#pragma once

#include <cstdint>

namespace korcelt {

// True when the `length` bytes of `text` are a number: optional blanks, a
// sign, digits with at most one point (at least one digit), an optional
// exponent "E"/"e" with an optional sign and at least one digit, then only
// blanks.
bool is_number(const uint8_t* text, uint16_t length);

}  // namespace korcelt
