// tolva convert FILE-OR-FOLDER... --to EXT: many files, folders walked
// through their subfolders, each file converted in a process of its own
// (at most --jobs at once), its output under the output folder at the same
// relative path, a progress line on a terminal, a manifest of JSON Lines,
// --resume after an interruption, and a count of each outcome at the end.
#pragma once

#include <string>
#include <vector>

#include "convert.h"

struct BatchOptions {
  ConvertOptions convert;
  std::vector<std::string> names;  // files and folders, as given
  std::string ext;                 // ".wk1", as typed (with its dot)
  std::string out_dir;             // "" beside each input
  unsigned jobs = 0;               // 0: one a processor
  std::string manifest;            // "" for none
  bool resume = false;
  bool relative = false;     // -R: a file given goes under out_dir at the path given
  bool summary = false;      // the count of each outcome at the end
  std::string options_text;  // the options that shape the outputs, for the manifest's run line
};

// Runs the batch: the exit status (0, 1, or 2 for a manifest that --resume
// cannot go on from).
int convert_batch(const BatchOptions& options);

// tolva manifest merge FILE... [-o OUT]: the exit status.
int manifest_command(const std::vector<std::string>& args);
