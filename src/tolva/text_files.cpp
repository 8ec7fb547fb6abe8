#include "tolva/text_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "linux_files/temporary.h"
#include "linux_files/write_all.h"

namespace tolva {

bool read_whole_file(const std::string& path, std::string* bytes, std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  bytes->clear();
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, got);
  const bool ok = !std::ferror(f);
  if (!ok) *why = std::strerror(errno);
  std::fclose(f);
  return ok;
}

bool write_file_replacing(const std::string& path, const std::string& bytes, std::string* why) {
  // A temporary file of its own beside the target, as every save of tolva
  // writes (see linux_files/temporary.h): deleted on failure and on the signals.
  std::string temp;
  const int fd = linux_files::create_temporary_file(path, "tolva", &temp);
  if (fd < 0) {
    *why = std::string("cannot create it: ") + std::strerror(errno);
    return false;
  }
  const bool written = linux_files::write_all(fd, bytes);
  const int write_errno = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    *why = std::string("cannot write it: ") + std::strerror(!written ? write_errno : errno);
    linux_files::discard_temporary(temp);
    return false;
  }
  const int error = linux_files::commit_temporary_file(temp, path);
  if (error != 0) {
    *why = std::string("cannot replace it: ") + std::strerror(error);
    return false;
  }
  return true;
}

std::string file_beside(const std::string& path, const std::string& ext) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = path.substr(dir.size());
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  const std::string wanted = name + ext;
  // The exact name first, then any in another case.
  if (::access((dir + wanted).c_str(), F_OK) == 0) return dir + wanted;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return "";
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, wanted.c_str()) == 0) {
      found = dir + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace tolva
