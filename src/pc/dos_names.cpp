// DOS names mapped onto the Linux file system.
#include <dirent.h>

#include <string>

#include "pc/dos.h"
#include "pc/dos_internal.h"

namespace pc::dos {
namespace {

using internal::exists;

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != 0 && i < b.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return a[i] == 0 && i == b.size();
}

// The entry of `dir` whose name matches `component`: exactly if it exists,
// else the first case-insensitive match, else empty.
std::string match_component(const std::string& dir, const std::string& component) {
  std::string exact =
      dir.empty() ? component : (dir == "/" ? "/" + component : dir + "/" + component);
  if (exists(exact)) return component;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::string();
  std::string found;
  while (dirent* de = ::readdir(d)) {
    if (same_ignoring_case(de->d_name, component)) {
      found = de->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string host_path(const char* name, bool creating) {
  const char* start = name == nullptr ? "" : name;
  if (((start[0] >= 'A' && start[0] <= 'Z') || (start[0] >= 'a' && start[0] <= 'z')) &&
      start[1] == ':') {
    start += 2;  // the drive letter and colon
  }
  std::string dos(start);
  for (char& c : dos) {
    if (c == '\\') c = '/';
  }
  std::string result;
  size_t pos = 0;
  if (!dos.empty() && dos[0] == '/') {
    result.push_back('/');
    pos = 1;
  }
  while (pos <= dos.size()) {
    size_t next = dos.find('/', pos);
    if (next == std::string::npos) next = dos.size();
    std::string component = dos.substr(pos, next - pos);
    bool last = next >= dos.size();
    pos = next + 1;
    if (component.empty()) {
      if (last) break;
      continue;
    }
    std::string actual = component;
    if (component != "." && component != "..") {
      std::string m = match_component(result, component);
      if (m.empty() && component.back() == '.' &&
          component.find_first_not_of('.') != std::string::npos) {
        // DOS ignores trailing dots: "KEYS." is the file KEYS, without an extension.
        actual = component.substr(0, component.find_last_not_of('.') + 1);
        m = match_component(result, actual);
      }
      if (!m.empty()) {
        actual = m;
      } else if (last && creating) {
        for (char& c : actual) c = lower(c);
      }
    }
    if (result.empty() || result == "/") {
      result += actual;
    } else {
      result += "/" + actual;
    }
    if (last) break;
  }
  return result;
}

}  // namespace pc::dos
