// dBASE 7 names its language driver in its header (bytes 32 to 63, NUL
// padded: "DBWINUS0") and leaves the language-driver byte 0; the names as
// data, each with the code page it stands for.
#pragma once

#include <cstddef>
#include <string_view>

namespace tolva::dbase {

struct DriverName {
  const char* name;       // "DBWINUS0"
  const char* code_page;  // a name of tolva's code pages ("cp1252")
};
extern const DriverName kDriverNames[];
extern const size_t kDriverNameCount;

// Where a dBASE 7 header holds the name.
constexpr size_t kDriverNameAt = 32;
constexpr size_t kDriverNameSize = 32;

// The code page a dBASE 7 language driver's name stands for, or nullptr.
const char* code_page_of_driver_name(std::string_view name);

}  // namespace tolva::dbase
