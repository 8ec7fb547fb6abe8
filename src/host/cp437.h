// Code page 437 text to UTF-8 and back, for the sheet's JSON Lines. The codes
// 0x20 to 0x7E are ASCII; 0x80 to 0xFF are the PC's accented letters, box
// drawing and symbols; control codes (below 0x20, and 0x7F) stand for
// themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

std::string cp437_to_utf8(std::string_view text);
// Characters with no code in code page 437 become "?".
std::string utf8_to_cp437(std::string_view text);

}  // namespace host
