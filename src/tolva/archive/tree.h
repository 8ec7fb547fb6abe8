// The files of a batch conversion: the names given, each folder among them
// walked through its subfolders. Entries come in a fixed order (the names
// as given, a folder's entries sorted by their bytes), so that two runs
// over the same tree list the same files. Symbolic links inside a folder are
// not followed (a link to a folder could lead out of the tree or round in a
// loop, a link to a file would convert a file twice or one from outside);
// each is listed with the reason, as are files that are not regular files
// and folders that cannot be read.
#pragma once

#include <string>
#include <vector>

namespace tolva::archive {

struct TreeEntry {
  std::string path;      // as the file is reached: the name given, or the folder's name joined
  std::string relative;  // the path below the folder it was found in; its own name for a file given
  std::string skipped;   // why it is not a file to convert ("a symbolic link, not followed")
  bool failed = false;   // a folder or file that could not be read: an error, not a skip
  bool given = false;    // named as it is, not found in a folder
};

// The entries of `names`; a name that is no folder is listed as it is.
// Paths under any of `excluded` (the output folder, the manifest) are left
// out of the walk.
std::vector<TreeEntry> walk(const std::vector<std::string>& names,
                            const std::vector<std::string>& excluded);

// True when `path` names a folder (following a symbolic link given by name).
bool is_folder(const std::string& path);

}  // namespace tolva::archive
