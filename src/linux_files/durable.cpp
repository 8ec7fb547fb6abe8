#include "linux_files/durable.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace linux_files {
namespace {

int g_batches = 0;
std::string g_noted[kBatchFolders];
int g_noted_count = 0;

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

void sync_noted() {
  for (int i = 0; i < g_noted_count; ++i) sync_folder(g_noted[i]);
  g_noted_count = 0;
}

}  // namespace

int sync_descriptor(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int sync_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = sync_descriptor(fd);
  ::close(fd);
  return error;
}

void sync_folder_of(const std::string& path) {
  const std::string folder = folder_of(path);
  if (g_batches == 0) {
    sync_folder(folder);
    return;
  }
  for (int i = 0; i < g_noted_count; ++i) {
    if (g_noted[i] == folder) return;
  }
  if (g_noted_count == kBatchFolders) sync_noted();
  g_noted[g_noted_count++] = folder;
}

FolderSyncBatch::FolderSyncBatch() {
  ++g_batches;
}

FolderSyncBatch::~FolderSyncBatch() {
  if (--g_batches == 0) sync_noted();
}

void fail_writes_past_size_limit() {
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace linux_files
