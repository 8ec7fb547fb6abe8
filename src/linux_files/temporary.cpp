#include "linux_files/temporary.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "linux_files/durable.h"
#include "linux_files/replace.h"

namespace linux_files {

using pc::dos::kFileExists;
using pc::dos::kOk;
using pc::dos::kPathNotFound;
using pc::dos::kTooManyOpenFiles;

namespace {

// The registry of pending temporary files, read by the signal handler. A
// slot's path is written before the slot is marked used, and every change
// happens with the three signals blocked.
struct Slot {
  volatile sig_atomic_t used;
  volatile sig_atomic_t folder;  // an empty folder, removed after the files
  char path[PATH_MAX];
};
Slot g_slots[kMaxTemporaries];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// The actions the handler took over, given back when it has done its part:
// the default action, or another layer's handler that cleans up in its turn
// (the terminal's, which puts the screen back) and then ends the process.
struct sigaction g_previous[kSignalCount];
bool g_handlers_installed = false;

extern "C" void remove_temporaries_and_die(int signal_number) {
  for (Slot& s : g_slots) {
    if (s.used && !s.folder) ::unlink(s.path);
  }
  for (Slot& s : g_slots) {
    if (s.used && s.folder) ::rmdir(s.path);
  }
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal_number) ::sigaction(signal_number, &g_previous[i], nullptr);
  }
  // Pending until the handler returns, then handled as before.
  ::raise(signal_number);
}

void install_handlers() {
  if (g_handlers_installed) return;
  g_handlers_installed = true;
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_die;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction old {};
    if (::sigaction(kSignals[i], nullptr, &old) != 0) continue;
    // An ignored signal does not end the process: nothing to delete.
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) continue;
    g_previous[i] = old;
    ::sigaction(kSignals[i], &action, nullptr);
  }
}

// Blocks the three signals for its lifetime.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

Slot* free_slot() {
  for (Slot& s : g_slots) {
    if (!s.used) return &s;
  }
  return nullptr;
}

void forget(const std::string& path) {
  for (Slot& s : g_slots) {
    if (s.used && path == s.path) {
      s.used = 0;
      return;
    }
  }
}

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kRandomLetters = 6;
constexpr int kAttempts = 100;

void random_letters(char* out) {
  unsigned char bytes[kRandomLetters];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy at hand: the clock, the process and a counter.
    static uint64_t counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 20) ^
                   (static_cast<uint64_t>(::getpid()) << 40) ^ (++counter * 2654435761u);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  for (int i = 0; i < kRandomLetters; ++i) out[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
}

// The temporary names for `target` begin with this: ".NAME.TAG-" in the
// target's directory. "" when no such name fits.
std::string temporary_stem(const std::string& target, const char* tag) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // Room in one name component for the dots, the tag and the random part.
  const size_t overhead = 3 + std::strlen(tag) + kRandomLetters;
  if (overhead >= NAME_MAX) return "";
  if (name.size() > NAME_MAX - overhead) name.resize(NAME_MAX - overhead);
  std::string stem = dir + "." + name + "." + tag + "-";
  if (stem.size() + kRandomLetters >= PATH_MAX) return "";
  return stem;
}

// What one attempt to create a temporary file under a drawn name did.
enum class Made { kCreated, kTaken, kFailed };
// How reserve ended: a file created and registered, no free slot, the
// creation failed for another reason than a taken name, every drawn name
// taken.
enum class Reserved { kCreated, kNoSlot, kFailed, kAllTaken };

// Draws names `stem` + random letters until `make` creates a file under one
// that did not exist, and registers that file in a slot so that the signal
// handler deletes it; `*path` receives its name. `make(candidate)` runs
// with the signals blocked and a slot at hand, so that no signal comes
// between the creation and the registration.
template <typename Make>
Reserved reserve(const std::string& stem, std::string* path, Make make) {
  install_handlers();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char letters[kRandomLetters];
    random_letters(letters);
    std::string candidate = stem + std::string(letters, kRandomLetters);
    SignalsBlocked blocked;
    Slot* slot = free_slot();
    if (slot == nullptr) return Reserved::kNoSlot;
    const Made made = make(candidate);
    if (made == Made::kTaken) continue;
    if (made == Made::kFailed) return Reserved::kFailed;
    std::memcpy(slot->path, candidate.c_str(), candidate.size() + 1);
    slot->folder = 0;
    slot->used = 1;
    *path = candidate;
    return Reserved::kCreated;
  }
  return Reserved::kAllTaken;
}

// The end of a temporary file's registration, after `r`, the result of
// putting it in place (with the signals blocked): deleted when that failed.
Result settle(const std::string& path, Result r) {
  if (!r.ok()) ::unlink(path.c_str());
  forget(path);
  return r;
}

}  // namespace

Result create_temporary(const char* beside, const char* tag, std::string* path) {
  // Beside the file that will be replaced, so that the replace is a rename
  // within one directory (and one file system).
  const std::string stem = temporary_stem(replaced_path(pc::dos::host_path(beside, true)), tag);
  if (stem.empty()) return {kPathNotFound, 0};
  Result r{kOk, 0};
  const Reserved how = reserve(stem, path, [&r](const std::string& candidate) {
    r = pc::dos::create_new_host(candidate);
    if (r.error == kFileExists) return Made::kTaken;
    return r.ok() ? Made::kCreated : Made::kFailed;
  });
  if (how == Reserved::kNoSlot) return {kTooManyOpenFiles, 0};
  if (how == Reserved::kAllTaken) return {kFileExists, 0};
  return r;
}

// The new file's data go to the disk before the signals are blocked: the
// sync can take long, and a signal during it still ends the process with
// the old file standing and the temporary file deleted. The replace syncs
// again (nothing is left to write by then) and renames in one step that no
// signal divides.
Result commit_temporary(const std::string& path, const char* to) {
  (void)sync_file(path);
  SignalsBlocked blocked;
  return settle(path, replace_file_from_host(path, to));
}

Result commit_temporary_exact(const std::string& path, const std::string& to) {
  (void)sync_file(path);
  SignalsBlocked blocked;
  return settle(path, replace_file_exact(path, to));
}

void discard_temporary(const std::string& path) {
  SignalsBlocked blocked;
  ::unlink(path.c_str());
  forget(path);
}

int create_temporary_file(const std::string& target, const char* tag, std::string* path) {
  const std::string stem = temporary_stem(replaced_path(target), tag);
  if (stem.empty()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = -1;
  const Reserved how = reserve(stem, path, [&fd](const std::string& candidate) {
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? Made::kTaken : Made::kFailed;
    return Made::kCreated;
  });
  if (how == Reserved::kNoSlot) errno = EMFILE;
  if (how == Reserved::kAllTaken) errno = EEXIST;
  return how == Reserved::kCreated ? fd : -1;
}

int commit_temporary_file(const std::string& path, const std::string& target) {
  const std::string replaced = replaced_path(target);
  struct stat st;
  if (::stat(replaced.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    (void)::chmod(path.c_str(), st.st_mode & 07777);
  }
  // The syncs can take long: they run with the signals open, so that a
  // signal during one still ends the process with the old file standing
  // and the temporary file deleted. Only the rename and the registry's
  // update are one step that no signal divides.
  int error = sync_file(path);
  {
    SignalsBlocked blocked;
    if (error == 0 && ::rename(path.c_str(), replaced.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(path.c_str());
    forget(path);
  }
  if (error == 0) sync_folder_of(replaced);
  return error;
}

int set_aside(const std::string& path, const char* tag, std::string* aside, bool* moved) {
  const std::string stem = temporary_stem(path, tag);
  if (stem.empty()) return ENAMETOOLONG;
  int error = 0;
  bool linking = true;
  Reserved how = Reserved::kFailed;
  for (int round = 0; round < 2; ++round) {
    how = reserve(stem, aside, [&](const std::string& candidate) {
      if (linking) {
        if (::link(path.c_str(), candidate.c_str()) == 0) return Made::kCreated;
        error = errno;
        return error == EEXIST ? Made::kTaken : Made::kFailed;
      }
      // No second name on this file system: a name of its own, reserved
      // exclusively, that the file then moves to.
      const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) {
        error = errno;
        return error == EEXIST ? Made::kTaken : Made::kFailed;
      }
      ::close(fd);
      if (::rename(path.c_str(), candidate.c_str()) == 0) return Made::kCreated;
      error = errno;
      ::unlink(candidate.c_str());
      return Made::kFailed;
    });
    const bool unsupported = error == EPERM || error == EOPNOTSUPP || error == EMLINK;
    if (how != Reserved::kFailed || !linking || !unsupported) break;
    linking = false;
  }
  if (how == Reserved::kNoSlot) return EMFILE;
  if (how == Reserved::kAllTaken) return EEXIST;
  if (how == Reserved::kFailed) return error != 0 ? error : EIO;
  *moved = !linking;
  return 0;
}

int rename_temporary(const std::string& path, const std::string& to) {
  SignalsBlocked blocked;
  if (::rename(path.c_str(), to.c_str()) != 0) return errno;
  forget(path);
  return 0;
}

bool remove_on_signals(const std::string& path, bool folder) {
  if (path.size() >= PATH_MAX) return false;
  install_handlers();
  SignalsBlocked blocked;
  Slot* slot = free_slot();
  if (slot == nullptr) return false;
  std::memcpy(slot->path, path.c_str(), path.size() + 1);
  slot->folder = folder ? 1 : 0;
  slot->used = 1;
  return true;
}

void keep_on_signals(const std::string& path) {
  SignalsBlocked blocked;
  forget(path);
}

}  // namespace linux_files
