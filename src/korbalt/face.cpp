#include "korbalt/face.h"

#include <dirent.h>
#include <strings.h>

#include <cctype>

namespace korbalt {
namespace {

const addin::FileFormat kFormats[] = {
    {.extension = ".DAT",
     .description = "accounting master file (with its .KEY)",
     .names = "the accounting files QRX-Fnn.DAT and QR9-Fnn.DAT (nn 00 to 06, but not 05) and "
              "QT9-F00.DAT",
     .companion = ".KEY",
     .companion_is = "a key file, read with the accounting data file (.DAT) of its name"},
};

std::string directory_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The key file of a data file: its name with the extension .KEY, found as
// DOS finds names, without regard to case. "" when it is there, else the
// name it would have.
std::string missing_key_file(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Named in the case the data file's extension was typed in.
  const bool lower = std::islower(static_cast<unsigned char>(name.back())) != 0;
  const std::string key = name.substr(0, name.size() - 4) + (lower ? ".key" : ".KEY");
  DIR* dir = ::opendir(directory_of(path).c_str());
  if (!dir) return "";
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, key.c_str()) == 0) found = true;
  }
  ::closedir(dir);
  return found ? "" : key;
}

std::string refusal(const std::string& path, const addin::FileHead&) {
  const std::string key = missing_key_file(path);
  return key.empty() ? "" : "its key file " + key + " is not beside it";
}

// The records the key file names that a data file cut short lacks (the
// import's record: count, and the key file's entries and the data file's
// whole records as amounts).
void load_notes(const std::string&, const addin::LoadRecord& r, bool, addin::LossNotes& notes) {
  if (r.count == 0) return;
  notes.add(kRecordsMissing,
            "the key file has " + addin::with_commas(r.amounts[0]) + " entries, the data file " +
                addin::with_commas(r.amounts[1]) + " whole records",
            r.count);
}

// A data file, by its name, with its key file beside it.
addin::Identified identify(const addin::FileHead&, const std::string& path, bool by_name, bool) {
  if (!by_name || addin::extension_of(path) != ".DAT" || !missing_key_file(path).empty()) return {};
  return {".DAT", "an accounting master file with its key file"};
}

const addin::Face kFace = {
    .formats = kFormats,
    .format_count = 1,
    .kind = nullptr,
    .noun = nullptr,
    .read_as = nullptr,
    .describe = nullptr,
    .load_failure = nullptr,
    .refusal = refusal,
    .stranger = nullptr,
    .load_notes = load_notes,
    .save_refusal = nullptr,
    .identify = identify,
};

}  // namespace

const addin::LossKind kRecordsMissing = {
    "live record the key file names is not in the data file (cut short)",
    "live records the key file names are not in the data file (cut short)", true,
    "records_missing"};

const addin::Face& face() {
  return kFace;
}

}  // namespace korbalt
