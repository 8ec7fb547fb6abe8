#include "pc/dos_same_file.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "pc/dos.h"

namespace pc::dos {

bool same_file(const char* a, const char* b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(host_path(a, false), host_path(b, false), ec);
  return !ec && same;
}

}  // namespace pc::dos
