// The file services: the handle table with its read-ahead, create, open,
// close, read, write, seek, delete, rename and attributes, with DOS error
// codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "pc/dos.h"
#include "pc/dos_internal.h"

namespace pc::dos {
namespace {

using internal::exists;

// Read-ahead of a regular file, as a disk cache does: one host read fills
// a block, and the program's reads (and seeks within the block) are served
// from it. The program still makes the same DOS calls, each counted and
// failing where it would. A host read that fails is not reported for the
// block: the call's own bytes are read again directly, so an error shows at
// the call whose bytes it concerns. A write through any handle drops the
// blocks of every handle on the same file, and a write through the handle
// itself first puts the host file back at the program's position. Writes
// are never held back: each reaches the host file (and reports a full disk)
// in its own call.
struct ReadAhead {
  static constexpr uint32_t kBlockSize = 32 * 1024;
  dev_t device = 0;
  ino_t inode = 0;
  // When `known`, the host file is at start + fill and the program at
  // start + pos; otherwise the host file's position is the program's.
  bool known = false;
  off_t start = 0;
  uint32_t fill = 0;  // bytes in the block
  uint32_t pos = 0;
  uint8_t data[kBlockSize];
};

struct HandleEntry {
  int fd = -1;                       // a host file
  Device* device = nullptr;          // or a device
  std::unique_ptr<ReadAhead> ahead;  // for a regular file
};

// Puts the host file at the program's position and empties the block.
void drop_block(HandleEntry* e) {
  ReadAhead* a = e->ahead.get();
  if (!a || !a->known) return;
  if (a->pos != a->fill && ::lseek(e->fd, a->start + a->pos, SEEK_SET) < 0) {
    a->known = false;
    return;
  }
  a->start += a->pos;
  a->fill = 0;
  a->pos = 0;
}

// After a host call that moved the host file: its position is the program's.
void forget_block(HandleEntry* e) {
  if (e->ahead) e->ahead->known = false;
}

void read_ahead_if_file(HandleEntry* e) {
  struct stat st;
  if (::fstat(e->fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  e->ahead = std::make_unique<ReadAhead>();
  e->ahead->device = st.st_dev;
  e->ahead->inode = st.st_ino;
}

// `count` bytes read with the host file's own calls.
Result read_direct(int fd, uint8_t* buffer, uint16_t count);

HandleEntry g_handles[kMaxHandles];
bool g_handles_ready = false;

void default_devices() {
  for (uint16_t h = kStdIn; h <= kStdPrn; ++h) g_handles[h].device = internal::standard_device(h);
}

HandleEntry* handles() {
  if (!g_handles_ready) {
    default_devices();
    g_handles_ready = true;
  }
  return g_handles;
}

HandleEntry* entry(uint16_t handle) {
  if (handle >= kMaxHandles) return nullptr;
  HandleEntry* e = &handles()[handle];
  if (e->fd < 0 && e->device == nullptr) return nullptr;
  return e;
}

// The blocks of every handle on the file of `writer` (itself included) no
// longer hold what the file holds.
void drop_blocks_of_file(const HandleEntry* writer) {
  const ReadAhead* w = writer->ahead.get();
  if (!w) return;
  for (HandleEntry& e : g_handles) {
    ReadAhead* a = e.ahead.get();
    if (a && e.fd >= 0 && a->device == w->device && a->inode == w->inode) drop_block(&e);
  }
}

int free_handle() {
  HandleEntry* h = handles();
  for (int i = 5; i < kMaxHandles; ++i) {
    if (h[i].fd < 0 && h[i].device == nullptr) return i;
  }
  return -1;
}

uint16_t error_from_errno(int e) {
  switch (e) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EBADF:
      return kInvalidHandle;
    case EXDEV:
      return kNotSameDevice;
    default:
      return kAccessDenied;
  }
}

// A missing file in an existing directory is "file not found"; a missing
// directory on the way is "path not found", as DOS tells them apart.
uint16_t missing_error(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return kFileNotFound;
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kFileNotFound;
  return kPathNotFound;
}

uint16_t open_error(int e, const std::string& path) {
  if (e == ENOENT) return missing_error(path);
  return error_from_errno(e);
}

}  // namespace

Result create(const char* name, uint16_t attributes) {
  if (uint16_t e = take_fault(Op::kCreate)) return {e, 0};
  int h = free_handle();
  if (h < 0) return {kTooManyOpenFiles, 0};
  std::string path = host_path(name, true);
  mode_t mode = (attributes & kAttrReadOnly) ? 0444 : 0666;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return {open_error(errno, path), 0};
  handles()[h].fd = fd;
  read_ahead_if_file(&handles()[h]);
  drop_blocks_of_file(&handles()[h]);  // the file was emptied
  return {kOk, static_cast<uint32_t>(h)};
}

Result create_new_host(const std::string& path) {
  if (uint16_t e = take_fault(Op::kCreate)) return {e, 0};
  int h = free_handle();
  if (h < 0) return {kTooManyOpenFiles, 0};
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    return {errno == EEXIST ? static_cast<uint16_t>(kFileExists) : open_error(errno, path), 0};
  handles()[h].fd = fd;
  return {kOk, static_cast<uint32_t>(h)};
}

Result open(const char* name, uint8_t mode) {
  if (uint16_t e = take_fault(Op::kOpen)) return {e, 0};
  int flags;
  switch (mode & 7) {
    case kOpenRead:
      flags = O_RDONLY;
      break;
    case kOpenWrite:
      flags = O_WRONLY;
      break;
    case kOpenReadWrite:
      flags = O_RDWR;
      break;
    default:
      return {kInvalidFunction, 0};
  }
  int h = free_handle();
  if (h < 0) return {kTooManyOpenFiles, 0};
  std::string path = host_path(name, false);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {kAccessDenied, 0};
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {open_error(errno, path), 0};
  handles()[h].fd = fd;
  read_ahead_if_file(&handles()[h]);
  return {kOk, static_cast<uint32_t>(h)};
}

Result close(uint16_t handle) {
  if (uint16_t e = take_fault(Op::kClose)) return {e, 0};
  HandleEntry* e = entry(handle);
  if (e == nullptr) return {kInvalidHandle, 0};
  if (e->fd >= 0) {
    int rc = ::close(e->fd);
    e->fd = -1;
    e->ahead.reset();
    if (rc != 0) return {kAccessDenied, 0};
  } else {
    e->device = nullptr;
  }
  return {kOk, 0};
}

namespace {

Result read_direct(int fd, uint8_t* buffer, uint16_t count) {
  size_t total = 0;
  while (total < count) {
    ssize_t n = ::read(fd, buffer + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {error_from_errno(errno), 0};
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  return {kOk, static_cast<uint32_t>(total)};
}

// A read served by the handle's block, refilled from the program's position
// when the block does not hold all `count` bytes.
Result read_ahead(HandleEntry* e, uint8_t* buffer, uint16_t count) {
  ReadAhead* a = e->ahead.get();
  if (a->known && a->fill - a->pos >= count) {
    std::memcpy(buffer, a->data + a->pos, count);
    a->pos += count;
    return {kOk, count};
  }
  drop_block(e);
  // A read longer than a block goes to the host file as it is.
  if (count > ReadAhead::kBlockSize) {
    forget_block(e);
    return read_direct(e->fd, buffer, count);
  }
  const off_t from = a->known ? a->start : ::lseek(e->fd, 0, SEEK_CUR);
  if (from < 0) return read_direct(e->fd, buffer, count);
  size_t got = 0;
  while (got < ReadAhead::kBlockSize) {
    ssize_t n = ::read(e->fd, a->data + got, ReadAhead::kBlockSize - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Only this call's bytes, read the host's way, as if no block had been
      // read: the error (or the bytes) come from those alone.
      forget_block(e);
      if (::lseek(e->fd, from, SEEK_SET) < 0) return {error_from_errno(errno), 0};
      return read_direct(e->fd, buffer, count);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  a->known = true;
  a->start = from;
  a->fill = static_cast<uint32_t>(got);
  const uint32_t n = count < got ? count : static_cast<uint32_t>(got);
  std::memcpy(buffer, a->data, n);
  a->pos = n;
  return {kOk, n};
}

}  // namespace

Result read(uint16_t handle, void* buffer, uint16_t count) {
  if (uint16_t e = take_fault(Op::kRead)) return {e, 0};
  HandleEntry* e = entry(handle);
  if (e == nullptr) return {kInvalidHandle, 0};
  if (e->device != nullptr) {
    uint16_t got = 0;
    if (!e->device->read(static_cast<uint8_t*>(buffer), count, &got)) return {kAccessDenied, 0};
    return {kOk, got};
  }
  if (e->ahead) return read_ahead(e, static_cast<uint8_t*>(buffer), count);
  return read_direct(e->fd, static_cast<uint8_t*>(buffer), count);
}

Result write(uint16_t handle, const void* buffer, uint16_t count) {
  if (uint16_t e = take_fault(Op::kWrite)) return {e, 0};
  HandleEntry* e = entry(handle);
  if (e == nullptr) return {kInvalidHandle, 0};
  if (e->device != nullptr) {
    uint16_t written = 0;
    if (!e->device->write(static_cast<const uint8_t*>(buffer), count, &written)) {
      return {kAccessDenied, 0};
    }
    return {kOk, written};
  }
  drop_blocks_of_file(e);
  forget_block(e);
  if (count == 0) {
    // A write of no bytes truncates the file at the pointer.
    off_t here = ::lseek(e->fd, 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(e->fd, here) != 0) return {error_from_errno(errno), 0};
    return {kOk, 0};
  }
  uint16_t limit = count;
  if (internal::short_write_for(&limit) && limit < count) count = limit;
  size_t total = 0;
  while (total < count) {
    ssize_t n = ::write(e->fd, static_cast<const uint8_t*>(buffer) + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (total > 0) break;
      return {error_from_errno(errno), 0};
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  return {kOk, static_cast<uint32_t>(total)};
}

Result seek(uint16_t handle, int32_t offset, uint8_t origin) {
  if (uint16_t e = take_fault(Op::kSeek)) return {e, 0};
  HandleEntry* e = entry(handle);
  if (e == nullptr) return {kInvalidHandle, 0};
  if (e->device != nullptr) return {kOk, 0};
  // Within the block, a seek from the start or from here only moves the
  // program's position (a negative position fails as the host's does).
  if (ReadAhead* a = e->ahead.get(); a && a->known && origin != kSeekEnd) {
    const off_t target = origin == kSeekStart ? off_t{offset} : a->start + a->pos + offset;
    if (origin == kSeekStart || origin == kSeekCurrent) {
      if (target < 0) return {kInvalidFunction, 0};
      if (target >= a->start && target <= a->start + a->fill) {
        a->pos = static_cast<uint32_t>(target - a->start);
        return {kOk, static_cast<uint32_t>(target)};
      }
    }
  }
  drop_block(e);
  int whence;
  switch (origin) {
    case kSeekStart:
      whence = SEEK_SET;
      break;
    case kSeekCurrent:
      whence = SEEK_CUR;
      break;
    case kSeekEnd:
      whence = SEEK_END;
      break;
    default:
      return {kInvalidFunction, 0};
  }
  off_t pos = ::lseek(e->fd, offset, whence);
  if (pos < 0) return {kInvalidFunction, 0};
  if (ReadAhead* a = e->ahead.get()) {
    // An empty block at the new position.
    a->known = true;
    a->start = pos;
    a->fill = 0;
    a->pos = 0;
  }
  return {kOk, static_cast<uint32_t>(pos)};
}

Result remove(const char* name) {
  if (uint16_t e = take_fault(Op::kRemove)) return {e, 0};
  std::string path = host_path(name, false);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {open_error(errno, path), 0};
  if (S_ISDIR(st.st_mode)) return {kAccessDenied, 0};
  if (::unlink(path.c_str()) != 0) return {error_from_errno(errno), 0};
  return {kOk, 0};
}

Result rename(const char* from, const char* to) {
  if (uint16_t e = take_fault(Op::kRename)) return {e, 0};
  std::string source = host_path(from, false);
  if (!exists(source)) return {missing_error(source), 0};
  std::string target = host_path(to, true);
  // DOS never renames over an existing file.
  if (exists(target)) return {kAccessDenied, 0};
  if (::rename(source.c_str(), target.c_str()) != 0) return {open_error(errno, target), 0};
  return {kOk, 0};
}

Result get_attributes(const char* name) {
  if (uint16_t e = take_fault(Op::kGetAttributes)) return {e, 0};
  std::string path = host_path(name, false);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {open_error(errno, path), 0};
  uint16_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= kAttrDirectory;
  } else {
    attributes |= kAttrArchive;
  }
  struct stat link;
  if (!S_ISDIR(st.st_mode) &&
      (!S_ISREG(st.st_mode) || (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)))) {
    attributes |= kAttrDevice;
  }
  if (::access(path.c_str(), W_OK) != 0) attributes |= kAttrReadOnly;
  return {kOk, attributes};
}

void set_device(uint16_t handle, Device* device) {
  if (handle >= kMaxHandles) return;
  HandleEntry& e = handles()[handle];
  if (e.fd >= 0) {
    ::close(e.fd);
    e.fd = -1;
    e.ahead.reset();
  }
  e.device = device;
}

void reset() {
  HandleEntry* h = handles();
  for (int i = 0; i < kMaxHandles; ++i) {
    if (h[i].fd >= 0) ::close(h[i].fd);
    h[i].fd = -1;
    h[i].ahead.reset();
    h[i].device = nullptr;
  }
  default_devices();
  clear_faults();
  set_console(nullptr);
  set_fixed_date(nullptr);
}

}  // namespace pc::dos
