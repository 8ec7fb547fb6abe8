// The date (function 2Ah), which tests may fix.
#include <ctime>

#include "pc/dos.h"

namespace pc::dos {
namespace {

Date g_fixed_date{};
bool g_date_fixed = false;

}  // namespace

Date get_date() {
  if (g_date_fixed) return g_fixed_date;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return Date{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
              static_cast<uint8_t>(tm.tm_mday)};
}

void set_fixed_date(const Date* date) {
  if (date == nullptr) {
    g_date_fixed = false;
  } else {
    g_fixed_date = *date;
    g_date_fixed = true;
  }
}

}  // namespace pc::dos
