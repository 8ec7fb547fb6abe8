// Saves that outlast a power cut. A save's new file is synced to the disk
// before it takes the target's name, and the folder after, so that once a
// program says it saved, the disk holds the whole new file under that name
// (ext4 and most other file systems may otherwise keep a renamed file's
// name ahead of its bytes, and a cut leaves an empty or an old file).
//
// A batch of saves into one folder needs its folder synced once: while a
// `FolderSyncBatch` lives, each folder to sync is noted and synced when the
// batch ends (at once when more folders than it notes come along).
#pragma once

#include <string>

namespace linux_files {

// The data of the file at `path` on the disk: 0, or the errno of the
// failed open or sync.
int sync_file(const std::string& path);
// The same for an open file descriptor.
int sync_descriptor(int fd);

// The folder that holds `path` ("." for a bare name): its entries on the
// disk, or noted for the batch. A folder that cannot be synced is passed
// over: the rename before it has happened and cannot be taken back, and the
// new file is whole under its name on the running system.
void sync_folder_of(const std::string& path);

class FolderSyncBatch {
 public:
  FolderSyncBatch();
  ~FolderSyncBatch();
  FolderSyncBatch(const FolderSyncBatch&) = delete;
  FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;
};

// Folders one batch notes before it syncs at once.
inline constexpr int kBatchFolders = 16;

// A write past the file-size limit (ulimit -f) ends the process by SIGXFSZ,
// without a word and with its temporary files left. Each program calls this
// first: with the signal ignored, the write fails with EFBIG instead and
// takes the path of any failed write (the message, exit 1, the temporary
// file removed, the old file kept).
void fail_writes_past_size_limit();

}  // namespace linux_files
