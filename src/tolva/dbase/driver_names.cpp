#include "tolva/dbase/driver_names.h"

#include <iterator>

namespace tolva::dbase {

// The Borland language drivers of dBASE 7 whose code pages tolva converts.
const DriverName kDriverNames[] = {
    {"DBWINUS0", "cp1252"}, {"DBWINWE0", "cp1252"}, {"DB437US0", "cp437"}, {"DB850US0", "cp850"},
    {"DB850WE0", "cp850"},  {"DB852CZ0", "cp852"},  {"DB852PO0", "cp852"}, {"DB866RU0", "cp866"},
    {"DB865DA0", "cp865"},  {"DB865NO0", "cp865"},  {"DB861IS0", "cp861"}, {"DB857TR0", "cp857"},
    {"DB437DE0", "cp437"},  {"DB437FR0", "cp437"},  {"DB850DE0", "cp850"}, {"DB850FR0", "cp850"},
    {"DBWINES0", "cp1252"},
};
const size_t kDriverNameCount = std::size(kDriverNames);

const char* code_page_of_driver_name(std::string_view name) {
  const size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  for (const DriverName& d : kDriverNames) {
    if (name == d.name) return d.code_page;
  }
  return nullptr;
}

}  // namespace tolva::dbase
