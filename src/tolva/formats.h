// The file formats tolva converts: those of the add-ins a session has (from
// their descriptions) and those of tolva's own writers; and why no add-in
// took a file.
#pragma once

#include <string>
#include <vector>

#include "addin/program.h"

namespace tolva {

struct Format {
  const char* extension;  // ".WK1"
  const char* addin;      // "KORSHEN"
  bool loads;
  bool saves;
  const char* what;
  const char* names = nullptr;  // the files it takes, when not every NAME.EXT
  // The file of the same name read with each (".KEY") and what such a file
  // is, alone ("a key file, read with ..."); nullptr: none.
  const char* companion = nullptr;
  const char* companion_is = nullptr;
};

// Each add-in's formats of `programs` (it loads them, and saves them when
// it has a save routine), then those of tolva's writers in this build.
std::vector<Format> formats(const std::vector<const addin::Program*>& programs);

// Why no add-in of `programs` took the load (or save) of `path`.
std::string no_addin(const std::vector<const addin::Program*>& programs, const std::string& path,
                     bool loading);

}  // namespace tolva
