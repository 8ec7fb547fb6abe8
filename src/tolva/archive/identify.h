// Which of tolva's readers takes a file, judged by its content where the
// format has a signature: a Lotus release 1A or 2 worksheet by its
// beginning-of-file record, a dBASE II or III table by a version byte its
// header agrees with, JSON Lines of a sheet by their first object; whatever
// the file is named. The text formats without a signature (comma-delimited
// .CDF, CSV) and the accounting files (.DAT with their .KEY) are taken by
// their names, and only when they are what the name says (text; a key file
// beside). The add-ins' formats are asked of their faces (addin/face.h:
// identify), so a new add-in's files are found with no edit here.
#pragma once

#include <string>

namespace tolva::archive {

struct Identity {
  std::string format;  // the extension of the reader that takes it (".WK1"), "" for none
  std::string what;    // what the file is, in a user's words ("a Lotus 1-2-3 release 2
                       // worksheet (version 0x0406)"); "" when nothing known
};

// Reads the first bytes of the file at `path`; `error` set (and false) when
// it cannot be read.
bool identify(const std::string& path, Identity* identity, std::string* error);

}  // namespace tolva::archive
