#include "formats.h"

#include <string>

#include "addins.h"
#include "tolva/formats.h"

std::string formats_table() {
  std::string out = "  extension  add-in   load  save\n";
  for (const tolva::Format& f : tolva::formats(all_addins())) {
    std::string line = std::string("  ") + f.extension;
    line.resize(13, ' ');
    line += f.addin;
    line.resize(22, ' ');
    line += f.loads ? "yes" : "no";
    line.resize(28, ' ');
    line += f.saves ? "yes" : "no";
    line.resize(34, ' ');
    out += line + f.what + "\n";
  }
  return out;
}
