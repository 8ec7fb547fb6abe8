#include "linux_files/same_file.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "pc/dos.h"

namespace linux_files {

bool same_file(const char* a, const char* b) {
  std::error_code ec;
  const bool same =
      std::filesystem::equivalent(pc::dos::host_path(a, false), pc::dos::host_path(b, false), ec);
  return !ec && same;
}

}  // namespace linux_files
