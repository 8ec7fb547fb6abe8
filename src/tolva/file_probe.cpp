#include "tolva/file_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tolva/faces.h"

namespace tolva {
namespace {

bool read_head(const std::string& path, addin::FileHead* head) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  head->count = std::fread(head->bytes, 1, addin::FileHead::kBytes, f);
  struct stat st;
  if (::fstat(fileno(f), &st) == 0) head->size = static_cast<unsigned long long>(st.st_size);
  std::fclose(f);
  return true;
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The face of another add-in that names the head `h`, with what it says;
// nullptr when none does.
const addin::Face* other_kind(const addin::FileHead& h, const addin::Face* owner,
                              std::string* what) {
  for (const addin::Face* f : faces()) {
    if (f == owner || f->describe == nullptr) continue;
    *what = f->describe(h, false);
    if (!what->empty()) return f;
  }
  return nullptr;
}

// What the first bytes `h` of a file named with the extension `ext` show it
// to be; "" when nothing known. The add-in that owns the extension is asked
// first, knowing the file is named as its own.
std::string describe_head(const addin::FileHead& h, const std::string& ext) {
  if (h.count == 0) return "an empty file";
  const addin::Face* owner = face_for(ext);
  if (owner && owner->describe) {
    const std::string what = owner->describe(h, true);
    if (!what.empty()) return what;
  }
  std::string what;
  other_kind(h, owner, &what);
  return what;
}

// Why the owner's load of a file with head `h` failed, by the head: of its
// own kind, of another add-in's, or of none.
std::string owner_refusal(const addin::Face& owner, const std::string& path,
                          const addin::FileHead& h) {
  if (owner.describe == nullptr) return owner.refusal ? owner.refusal(path, h) : "";
  if (!owner.describe(h, true).empty()) return owner.refusal ? owner.refusal(path, h) : "";
  std::string what;
  if (const addin::Face* other = other_kind(h, &owner, &what)) {
    return what + ", not " + owner.kind + "; " + other->noun + " is " + other->read_as;
  }
  return owner.stranger ? owner.stranger(h) : "";
}

}  // namespace

std::string extension_of(const std::string& path) {
  return addin::extension_of(path);
}

std::string unreadable_reason(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "a directory, not a file";
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::strerror(errno);
  std::fclose(f);
  return "";
}

std::string describe_file(const std::string& path) {
  addin::FileHead h;
  if (!read_head(path, &h)) return "";
  return describe_head(h, extension_of(path));
}

std::string load_refusal(const std::string& path, const addin::LoadRecord& record) {
  std::string why = unreadable_reason(path);
  if (!why.empty()) return why;
  const std::string ext = extension_of(path);
  const addin::Face* owner = face_for(ext);
  addin::FileHead h;
  if (!read_head(path, &h)) return std::strerror(errno);
  if (h.count == 0) return "an empty file";  // the one reason
  // What the load left says more than the file's first bytes.
  if (owner && owner->load_failure) {
    why = owner->load_failure(record);
    if (!why.empty()) {
      const std::string what = describe_file(path);
      return (what.empty() ? std::string() : what + ": ") + why;
    }
  }
  if (owner) {
    why = owner_refusal(*owner, path, h);
    if (!why.empty()) return why;
  }
  const std::string what = describe_head(h, ext);
  if (!what.empty()) return what + " that could not be read as " + ext;
  return "the add-in could not read it";
}

std::string save_refusal(const std::string& path, const host::SheetView& cells) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "a directory, not a file";
  const std::string dir = directory_of(path);
  if (::stat(dir.c_str(), &st) != 0)
    return "cannot create it: " + std::string(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return "cannot create it: " + std::string(std::strerror(ENOTDIR));
  if (::access(dir.c_str(), W_OK) != 0) {
    return "cannot create it: " + std::string(std::strerror(errno));
  }
  const addin::Face* owner = face_for(extension_of(path));
  if (owner && owner->save_refusal) {
    std::vector<addin::CellPlace> places;
    for (const sheet::CellView c : cells) {
      places.push_back({c.row(), c.column(), c.is_label(), c.is_label() && c.text().empty()});
    }
    std::string why = owner->save_refusal(addin::SheetPlaces{places});
    if (!why.empty()) return why;
  }
  return "writing it failed (is the disk full?)";
}

}  // namespace tolva
