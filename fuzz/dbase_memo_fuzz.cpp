// A dBASE table with its memo file: the input is split into IN.DBF and
// IN.DBT; the table is loaded through a session (KORDAVE), its header read
// for the memo fields and the language-driver byte, the memo texts read
// from the memo file and shown by dump and as CSV; then the table as a grid
// (its column widths are the fields' lengths).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "addin_support.h"
#include "fuzz_support.h"
#include "kordave/program.h"
#include "tolva/interchange.h"
#include "tolva/session_io.h"
#include "tolva/show.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Split split = fuzz::split_input(data, size);
  fuzz::put_file("in.dbf", split.first, split.first_size);
  fuzz::put_file("in.dbt", split.second, split.second_size);
  {
    auto s = fuzz::start_session(kordave::program(), "KORDAVE");
    fuzz::ChainGuard guard(*s);
    if (s->load("IN.DBF")) {
      std::vector<std::string> warnings;
      std::string why;
      bool ok = false;
      (void)tolva::after_load(*s, "in.dbf", {}, true, &warnings, &why, &ok);
      (void)tolva::dump(*s);
      (void)tolva::csv_text(*s, {});
      (void)tolva::show_sheet(s->view(), tolva::text_charset(), {}, 0);
      tolva::set_text_charset(tolva::Charset());
    }
    guard.check();
  }
  fuzz::clear_work_dir();
  return 0;
}
