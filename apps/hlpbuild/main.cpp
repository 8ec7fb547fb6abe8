// hlpbuild: makes a TOLVA.HLP help file from screen texts, compressed with the
// same code tree the lister expands them with.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher.h"
#include "linux_files/durable.h"
#include "pc/dos.h"
#include "sorran/help_builder.h"

namespace {

constexpr char kUsage[] =
    "Usage: hlpbuild OUT.HLP SCREEN...\n"
    "Build a Tolvacalc help file from screen files, one screen each, in order.\n"
    "\n"
    "A screen file holds the bytes of one help screen as the lister expands\n"
    "them: text lines ended by carriage returns (no line feeds), attribute\n"
    "escapes \\1 to \\4, \\\\ for a backslash, and the box-drawing characters\n"
    "of code page 437. A screen holds at most 2000 bytes. A screen whose text\n"
    "ends in CR, CR and two more bytes is kept in the file but not listed.\n"
    "Names are taken as DOS names: matched without regard to case; a new help\n"
    "file is made in lower case. An old help file is replaced only once the\n"
    "new one is written whole.\n"
    "\n"
    "  -h, --help show this text\n"
    "  --version  show the version\n"
    "  --         ends the options: a name after it may start with \"-\"\n"
    "\n"
    "Example: hlpbuild /tmp/TOLVA.HLP examples/help/screens/*.scr\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be built, 2 on a usage\n"
    "error.\n";

// The system's reason why the screen file `name` (a DOS name, as given)
// cannot be read; "" when it can be opened.
std::string read_reason(const char* name) {
  const std::string path = pc::dos::host_path(name, false);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return "";
}

// The same for the help file `name`, which is written beside the folder's
// other files: a folder of that name, or a folder that is missing or
// cannot be written to.
std::string write_reason(const char* name) {
  const std::string path = pc::dos::host_path(name, true);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (::access(folder.c_str(), W_OK) != 0) return std::strerror(errno);
  return "";
}

// ": REASON" after a message, or nothing when the system names none.
std::string with_reason(const std::string& reason) {
  return reason.empty() ? "" : ": " + reason;
}

}  // namespace

int main(int argc, char** argv) {
  linux_files::fail_writes_past_size_limit();
  const launcher::Arguments args = launcher::take_arguments("hlpbuild", argc, argv, kUsage);
  if (!args.run) return args.exit_code;
  if (args.values.size() < 2) {
    std::fputs("hlpbuild: give the help file and at least one screen file (see --help)\n", stderr);
    return 2;
  }
  const char* const* names = args.values.data();
  const int screens = static_cast<int>(args.values.size()) - 1;
  const sorran::BuildResult r = sorran::build_help_file(names[0], names + 1, screens);
  if (r.status == sorran::BuildStatus::kOk) return 0;
  if (r.screen >= 0) {
    std::fprintf(stderr, "hlpbuild: %s: %s", names[1 + r.screen],
                 sorran::build_status_text(r.status));
    if (r.status == sorran::BuildStatus::kNotInTree) {
      std::fprintf(stderr, " (byte %02Xh at offset %u)", r.byte, r.position);
    }
    if (r.status == sorran::BuildStatus::kCannotRead) {
      std::fputs(with_reason(read_reason(names[1 + r.screen])).c_str(), stderr);
    }
    std::fputs("\n", stderr);
  } else {
    const std::string reason =
        r.status == sorran::BuildStatus::kCannotWrite ? with_reason(write_reason(names[0])) : "";
    std::fprintf(stderr, "hlpbuild: %s: %s%s\n", names[0], sorran::build_status_text(r.status),
                 reason.c_str());
  }
  return 1;
}
