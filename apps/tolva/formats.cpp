#include "formats.h"

#include <string>
#include <vector>

#include "addins.h"
#include "tolva/xlsx/writer.h"

namespace {

// CSV, which tolva reads and writes itself, and the .xlsx workbooks it
// writes (where it was built with libxlsxwriter).
const Format kTolvaFormats[] = {
    {".CSV", "tolva", true, true, "CSV text in UTF-8 (RFC 4180), by tolva itself"},
    {".XLSX", "tolva", false, true, "Excel workbook, by tolva itself"},
};

// The formats of this build: each add-in's from its description (it loads
// them, and saves them when it has a save routine), then tolva's own.
const std::vector<Format>& formats() {
  static const std::vector<Format> all = [] {
    std::vector<Format> list;
    for (const addin::Program* p : all_addins()) {
      for (uint8_t i = 0; i < p->format_count; ++i) {
        const addin::FileFormat& f = p->formats[i];
        list.push_back(
            Format{f.extension, p->name, true, p->save != nullptr, f.description, f.names});
      }
    }
    for (const Format& f : kTolvaFormats) {
      if (std::string(f.extension) != ".XLSX" || xlsx::writer_available()) list.push_back(f);
    }
    return list;
  }();
  return all;
}

}  // namespace

const Format* find_format(const std::string& extension) {
  for (const Format& f : formats()) {
    if (extension == f.extension) return &f;
  }
  return nullptr;
}

std::string formats_table() {
  std::string out = "  extension  add-in   load  save\n";
  for (const Format& f : formats()) {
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
