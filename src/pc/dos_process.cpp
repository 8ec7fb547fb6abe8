// The program segment prefix's command tail, the Linux arguments as a DOS
// program reads them, and the environment block.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/dos.h"

namespace pc::dos {

void set_command_tail(uint8_t* psp, int argc, const char* const* argv) {
  std::string tail;
  for (int i = 0; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  constexpr size_t kRoom = kPspSize - kPspTail;  // 127 bytes
  std::memset(psp + kPspTail, 0, kRoom);
  size_t stored = tail.size() < kRoom ? tail.size() : kRoom;
  std::memcpy(psp + kPspTail, tail.data(), stored);
  if (stored < kRoom) psp[kPspTail + stored] = '\r';
  psp[kPspTailLength] = static_cast<uint8_t>(stored);
}

std::string dos_argument(const char* argument) {
  std::string arg(argument == nullptr ? "" : argument);
  size_t slash = arg.rfind('/');
  if (slash == std::string::npos || slash == 0) return arg;
  std::string dir = arg.substr(0, slash);
  if (dir.find_first_not_of('/') == std::string::npos) return arg;  // "//U"
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return arg;
  for (char& c : arg) {
    if (c == '/') c = '\\';
  }
  return arg;
}

void set_command_tail_from_linux(uint8_t* psp, int argc, const char* const* argv) {
  std::vector<std::string> converted;
  converted.reserve(static_cast<size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) converted.push_back(dos_argument(argv[i]));
  std::vector<const char*> pointers;
  for (const std::string& s : converted) pointers.push_back(s.c_str());
  set_command_tail(psp, argc, pointers.data());
}

std::vector<uint8_t> environment_block(const char* const* envp) {
  std::vector<uint8_t> block;
  if (envp != nullptr) {
    for (const char* const* e = envp; *e != nullptr; ++e) {
      const char* s = *e;
      block.insert(block.end(), s, s + std::strlen(s));
      block.push_back(0);
    }
  }
  block.push_back(0);
  return block;
}

const char* find_environment(const std::vector<uint8_t>& block, const char* name) {
  size_t len = std::strlen(name);
  size_t i = 0;
  while (i < block.size() && block[i] != 0) {
    const char* entry_text = reinterpret_cast<const char*>(&block[i]);
    size_t n = strnlen(entry_text, block.size() - i);
    if (n > len && std::memcmp(entry_text, name, len) == 0 && entry_text[len] == '=') {
      return entry_text + len + 1;
    }
    i += n + 1;
  }
  return nullptr;
}

}  // namespace pc::dos
