#include "tolva/archive/tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tolva::archive {
namespace {

struct FileId {
  dev_t device;
  ino_t inode;
};

bool same(const FileId& a, const FileId& b) {
  return a.device == b.device && a.inode == b.inode;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

struct Walker {
  std::vector<FileId> excluded;
  std::vector<TreeEntry>* out;

  bool is_excluded(const struct stat& st) const {
    const FileId id{st.st_dev, st.st_ino};
    return std::any_of(excluded.begin(), excluded.end(),
                       [&](const FileId& e) { return same(e, id); });
  }

  void folder(const std::string& path, const std::string& relative) {
    DIR* d = ::opendir(path.c_str());
    if (!d) {
      out->push_back({path, relative,
                      std::string("a folder that cannot be read: ") + std::strerror(errno), true});
      return;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names.emplace_back(e->d_name);
      }
    }
    const int error = errno;
    ::closedir(d);
    if (error != 0) {
      out->push_back({path, relative,
                      std::string("a folder that cannot be read through: ") + std::strerror(error),
                      true});
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      entry(join(path, name), relative.empty() ? name : relative + "/" + name);
    }
  }

  void entry(const std::string& path, const std::string& relative) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      out->push_back({path, relative, std::strerror(errno), true});
      return;
    }
    if (is_excluded(st)) return;
    if (S_ISLNK(st.st_mode)) {
      out->push_back({path, relative, "a symbolic link, not followed in a folder"});
    } else if (S_ISDIR(st.st_mode)) {
      folder(path, relative);
    } else if (!S_ISREG(st.st_mode)) {
      out->push_back({path, relative, "not a regular file"});
    } else {
      out->push_back({path, relative, ""});
    }
  }
};

std::string base_name(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<TreeEntry> walk(const std::vector<std::string>& names,
                            const std::vector<std::string>& excluded) {
  std::vector<TreeEntry> entries;
  Walker w;
  w.out = &entries;
  for (const std::string& e : excluded) {
    struct stat st;
    if (::stat(e.c_str(), &st) == 0) w.excluded.push_back({st.st_dev, st.st_ino});
  }
  for (const std::string& name : names) {
    if (is_folder(name)) {
      w.folder(name, "");
    } else {
      // A name given is taken as it is (a link named is followed); the
      // conversion says why when it is no file it can read.
      entries.push_back({name, base_name(name), "", false, true});
    }
  }
  return entries;
}

}  // namespace tolva::archive
