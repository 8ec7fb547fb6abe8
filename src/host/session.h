// A session of the simulated PC: a cold machine, the spreadsheet stand-in
// and add-ins run from its prompt, and the spreadsheet's side of requests.
// The tolva command is a thin front end on this; tests use it directly:
//
//   host::Session s({&korcelt::program()});
//   s.run("TOLVACALC");
//   s.run("KORCELT");                 // console text: s.take_output()
//   ASSERT_TRUE(s.load("BUDGET.CDF"));
//   for (const sheet::CellView c : s.view()) ...
//   s.save("OUT.CDF");
//
// Only one Session may exist at a time (the machine is global).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "addin/program.h"
#include "host/cell_store.h"
#include "host/sheet_view.h"
#include "host/standin.h"
#include "pc/memory.h"
#include "sheet/cell_view.h"

namespace host {

// A copy of one cell of the sheet, its whole CellRecord, for tests that
// keep cells past a change of the sheet (every reader of the sheet itself
// goes through view()). Read through sheet::CellView.
struct Cell {
  uint16_t row = 0;
  uint8_t column = 0;
  uint8_t kind = 0;
  std::vector<uint8_t> record;

  // The record's bytes (its place and kind are the fields above).
  sheet::CellView view() const { return sheet::CellView(record); }
  bool is_label() const { return sheet::kind_is_label(kind); }
  bool is_formula() const { return sheet::kind_is_formula(kind); }
  bool is_binary() const { return sheet::kind_is_binary(kind); }
  bool is_number_text() const { return sheet::kind_is_number_text(kind); }
  uint8_t decimals() const { return view().decimals(); }
  uint8_t format() const { return view().format(); }
  // Label text or number text, without the NUL.
  std::string text() const {
    const std::span<const uint8_t> t =
        view().text_from(is_label() ? sheet::kCellLabelText : sheet::kCellNumberText);
    return std::string(t.begin(), t.end());
  }
  // Formula or binary value.
  double value() const { return view().value(); }
  // Formula code without its NUL.
  std::vector<uint8_t> code() const {
    const std::span<const uint8_t> c = view().code();
    return std::vector<uint8_t>(c.begin(), c.end());
  }
};

// A session command line as typed: comment cut, blanks trimmed, the command
// word upper-cased (`typed_word` as typed) and the rest after it.
struct CommandLine {
  std::string_view line;
  std::string word;
  std::string_view typed_word;
  std::string_view rest;
};
CommandLine parse_command(std::string_view line);

// A request that reached the stand-in's own handler at the end of the chain.
struct HostRequest {
  uint16_t code = 0;
  std::string name;
  pc::FarPtr settings;
};

class Session {
 public:
  // `programs`: the add-ins the session can start by name. With
  // `capture_output` the console text goes to take_output() instead of
  // standard output.
  explicit Session(std::vector<const addin::Program*> programs, bool capture_output = true);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs a line of the stand-in's own protocol: "KORCELT /U", "TOLVACALC",
  // "load NAME", "save NAME", "new", "mem", "chain", "limit N", "quit" or
  // "exit" (tolva's own commands, such as "dump", are tolva::Interpreter's).
  // Output as the command prints it. Returns false for an unknown or
  // malformed command and for one that failed: a load or save that failed,
  // the spreadsheet not started, an add-in that could not be run (a message
  // is printed in each case).
  bool command(std::string_view line);
  bool execute(const CommandLine& command);
  // Prints `text` on the session's console ("\n" as CR LF).
  void print(std::string_view text) const;

  // The same, as calls.
  int run(const addin::Program& program, const char* tail);  // from the prompt
  bool start_host();                                         // TOLVACALC
  bool host_resident() const;
  // Sends LoadFile / SaveFile with `name` exactly as given. `name_after`
  // receives the name as the request left it.
  bool load(std::string_view name, std::string* name_after = nullptr);
  bool save(std::string_view name, std::string* name_after = nullptr);
  // The same for a Linux file named by `path` as the user typed it: the
  // request carries the name upper-cased, as the spreadsheet's file prompt
  // gave names, and the file opened or created is `path` exactly.
  bool load_path(const std::string& path, std::string* name_after = nullptr);
  bool save_path(const std::string& path, std::string* name_after = nullptr);
  // Loads back the file the last save put in place, held open since that
  // save (never its name, which another run may have replaced meanwhile):
  // the request carries the name of `path`, the path that save was given,
  // so that the add-in that wrote the file reads it. False when no save
  // left one, or the load failed.
  bool load_saved(const std::string& path, std::string* name_after = nullptr);
  // After a "quit" or "exit" command: the session reads no more commands.
  bool quit_requested() const;
  void new_sheet();
  void set_limit(uint32_t cells);  // StoreCell refuses beyond this many cells

  // The sheet, read in place: its cells, settings, lists and the texts
  // kept beside it (an empty view without the spreadsheet).
  SheetView view() const;
  // The stand-in's sheet itself, for tolva's commands that change it
  // (nullptr without the spreadsheet).
  Sheet* sheet();
  const Sheet* sheet() const;
  // A copy of every cell (for tests).
  std::vector<Cell> cells() const;
  size_t cell_count() const;
  // The sheet's store itself, read without a copy (nullptr without the
  // spreadsheet).
  const CellStore* cell_store() const;
  // Moves the sheet's cells out, leaving the sheet without cells (its
  // settings stay): a caller keeps a saved sheet this way while the saved
  // file is loaded back.
  CellStore take_cells();
  // Records NextCell returned since the last FirstCell (a save's cell count).
  uint32_t cells_walked() const;
  // Stores a record as StoreCell would (checked the same way).
  bool put_record(const std::vector<uint8_t>& record);
  bool put_label(uint16_t row, uint8_t column, uint8_t alignment, std::string_view text);
  bool put_number(uint16_t row, uint8_t column, std::string_view text, uint8_t decimals = 15,
                  uint8_t format = 0xFF);
  bool put_formula(uint16_t row, uint8_t column, double value, const std::vector<uint8_t>& code,
                   uint8_t decimals = 15, uint8_t format = 0xFF);
  bool put_binary(uint16_t row, uint8_t column, double value, uint8_t decimals = 15,
                  uint8_t format = 0xFF);
  // Memo texts shown beside their labels in dump and in place of them in
  // CSV (by row << 8 | column, bytes of the code page); a load or new
  // sheet empties them. memos() is nullptr without the spreadsheet.
  void set_memos(std::map<uint32_t, std::string> memos);
  const std::map<uint32_t, std::string>* memos() const;
  // The worksheet's own format bytes kept beside the sheet (see
  // host::CellFormats); a load or new sheet empties them.
  void set_kept_formats(CellFormats formats);
  // The stored values of formulas a load gave labels in place of (see
  // host::CellValues); a load or new sheet empties them.
  void set_kept_values(CellValues values);
  // The SheetSettings block in the stand-in's memory.
  pc::FarPtr settings() const;

  // Requests the stand-in's own handler took (oldest first).
  const std::vector<HostRequest>& host_requests() const;
  // Text of `mem` and `chain`.
  std::string memory_map() const;
  std::string chain() const;

  // Console text printed since the last call (with capture_output).
  std::string take_output();
  const addin::Program* find_program(std::string_view name) const;
  // The add-ins the session can start, as given.
  const std::vector<const addin::Program*>& programs() const;

 private:
  struct State;
  State* state_;
};

}  // namespace host
