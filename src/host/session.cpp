#include "host/session.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "addin/cell_record.h"
#include "addin/host_services.h"
#include "addin/runtime.h"
#include "host/standin.h"
#include "pc/dos.h"
#include "pc/dos_memory.h"
#include "pc/far_call.h"
#include "pc/le_bytes.h"

namespace host {
namespace {

namespace mem = pc::mem;

class CaptureConsole : public pc::dos::Console {
 public:
  void put(uint8_t c) override {
    if (c != '\r') text.push_back(static_cast<char>(c));
  }
  int get() override { return -1; }
  std::string text;
};

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string_view trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Cuts a comment: "#" at the start of a word.
std::string_view without_comment(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
  }
  return s;
}

// Each "\n" as CR LF. The DOS string service stops at "$", so the text goes
// out character by character.
void print(const std::string& text) {
  for (char c : text) {
    if (c == '\n') pc::dos::write_char('\r');
    pc::dos::write_char(static_cast<uint8_t>(c));
  }
}

}  // namespace

struct Session::State {
  std::vector<const addin::Program*> programs;
  bool capture = false;
  CaptureConsole console;
  std::vector<HostRequest> requests;
  bool quit = false;
};

Session::Session(std::vector<const addin::Program*> programs, bool capture_output)
    : state_(new State) {
  state_->programs = std::move(programs);
  state_->capture = capture_output;
  pc::dos::memory_reset();
  if (capture_output) pc::dos::set_console(&state_->console);
}

Session::~Session() {
  // A file created but never finished is not saved.
  if (Sheet* s = resident_sheet()) finish_saves(*s, false);
  pc::dos::memory_reset();
  if (state_->capture) pc::dos::set_console(nullptr);
  delete state_;
}

std::string Session::take_output() {
  std::string s;
  s.swap(state_->console.text);
  return s;
}

const addin::Program* Session::find_program(std::string_view name) const {
  std::string u = upper(name);
  for (const addin::Program* p : state_->programs) {
    if (u == p->name) return p;
  }
  return nullptr;
}

const std::vector<const addin::Program*>& Session::programs() const {
  return state_->programs;
}

int Session::run(const addin::Program& program, const char* tail) {
  return addin::run_program(program, tail);
}

bool Session::start_host() {
  return start_standin(&state_->requests);
}
bool Session::host_resident() const {
  return resident_sheet() != nullptr;
}

namespace {

// Sends request `code` down the chain with `name` in the stand-in's name
// buffer.
bool send_request(uint16_t code, std::string_view name, std::string* name_after) {
  Sheet* s = resident_sheet();
  if (!s) return false;
  pc::FarPtr buffer = pc::far_ptr(s->ds, kNameBuffer);
  size_t n = name.size() < kNameBufferSize - 1 ? name.size() : kNameBufferSize - 1;
  mem::fill(buffer, 0, kNameBufferSize);
  mem::copy_in(buffer, name.data(), n);
  pc::Regs r;
  r.ax = code;
  r.es = buffer.segment;
  r.di = buffer.offset;
  r.dx = s->settings().segment;
  r.si = s->settings().offset;
  r.ds = s->ds;
  bool ok = pc::far::call(mem::get_far(s->chain_head()), r) && !r.carry;
  // The request may have freed nothing of the stand-in; it is still there.
  if (name_after)
    *name_after =
        std::string(reinterpret_cast<const char*>(mem::ptr(buffer)), mem::text_length(buffer));
  return ok;
}

}  // namespace

bool Session::load(std::string_view name, std::string* name_after) {
  Sheet* s = resident_sheet();
  if (!s) return false;
  bool ok = send_request(addin::kRequestLoadFile, name, name_after);
  // A load saves nothing: a file it created is deleted.
  finish_saves(*s, false);
  return ok;
}

bool Session::save(std::string_view name, std::string* name_after) {
  Sheet* s = resident_sheet();
  if (!s) return false;
  bool ok = send_request(addin::kRequestSaveFile, name, name_after);
  return finish_saves(*s, ok) && ok;
}

namespace {

// The name of the stand-in's own that a request carries for a path whose
// last part is too long for the request's name buffer, with the path's
// extension.
constexpr char kLongPathName[] = "LONGPATH";

// The name a request carries for the Linux file `path`: the path
// upper-cased, as the add-ins match names. A path too long for the
// request's 128-byte name buffer goes as its last part alone, or as
// LONGPATH with its extension: the add-ins see the extension they match,
// and OpenFile maps the name back to the path.
std::string request_name(const std::string& path) {
  const std::string name = upper(path);
  if (name.size() < kNameBufferSize) return name;
  const size_t slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (!last.empty() && last.size() < kNameBufferSize) return last;
  const size_t dot = last.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : last.substr(dot);
  return (kLongPathName + extension).substr(0, kNameBufferSize - 1);
}

// A request for the Linux file `path`: its name (request_name) goes to the
// add-ins, and the stand-in opens or creates `path` itself.
template <typename Send>
bool with_exact_path(const std::string& path, Send send) {
  Sheet* s = resident_sheet();
  if (!s) return false;
  const std::string name = request_name(path);
  s->exact_paths[name] = path;
  const bool ok = send(name);
  s->exact_paths.clear();
  return ok;
}

}  // namespace

bool Session::load_path(const std::string& path, std::string* name_after) {
  return with_exact_path(path, [&](const std::string& name) { return load(name, name_after); });
}

bool Session::save_path(const std::string& path, std::string* name_after) {
  return with_exact_path(path, [&](const std::string& name) { return save(name, name_after); });
}

bool Session::load_saved(const std::string& path, std::string* name_after) {
  Sheet* s = resident_sheet();
  if (!s || s->saved_file < 0) return false;
  // The process's own link to the open file opens that file itself.
  const std::string held = "/proc/self/fd/" + std::to_string(s->saved_file);
  struct stat by_fd, by_link;
  if (::fstat(s->saved_file, &by_fd) != 0 || ::stat(held.c_str(), &by_link) != 0 ||
      by_fd.st_dev != by_link.st_dev || by_fd.st_ino != by_link.st_ino) {
    return false;
  }
  const std::string name = request_name(path);
  s->exact_paths[name] = held;
  const bool ok = load(name, name_after);
  s->exact_paths.clear();
  return ok;
}

bool Session::quit_requested() const {
  return state_->quit;
}

void Session::new_sheet() {
  if (Sheet* s = resident_sheet()) reset_sheet(*s);
}

void Session::set_limit(uint32_t cells) {
  if (Sheet* s = resident_sheet()) s->limit = cells;
}

SheetView Session::view() const {
  const Sheet* s = resident_sheet();
  return s ? SheetView(*s) : SheetView();
}

Sheet* Session::sheet() {
  return resident_sheet();
}

const Sheet* Session::sheet() const {
  return resident_sheet();
}

std::vector<Cell> Session::cells() const {
  std::vector<Cell> out;
  const Sheet* s = resident_sheet();
  if (!s) return out;
  out.reserve(s->cells.size());
  for (size_t i = 0; i < s->cells.count(); ++i) {
    const sheet::CellView cell(s->cells.record_at(i));
    Cell c;
    c.row = cell.row();
    c.column = cell.column();
    c.kind = cell.kind();
    c.record.assign(cell.bytes().begin(), cell.bytes().end());
    out.push_back(std::move(c));
  }
  return out;
}

size_t Session::cell_count() const {
  const Sheet* s = resident_sheet();
  return s ? s->cells.size() : 0;
}

const CellStore* Session::cell_store() const {
  const Sheet* s = resident_sheet();
  return s ? &s->cells : nullptr;
}

CellStore Session::take_cells() {
  Sheet* s = resident_sheet();
  if (!s) return CellStore();
  CellStore taken = std::move(s->cells);
  s->cells.clear();
  s->walking = false;
  return taken;
}

uint32_t Session::cells_walked() const {
  const Sheet* s = resident_sheet();
  return s ? s->walked : 0;
}

bool Session::put_record(const std::vector<uint8_t>& record) {
  Sheet* s = resident_sheet();
  if (!s || record.size() > kMaxRecord) return false;
  pc::FarPtr area = pc::far_ptr(s->ds, kRecordArea);
  mem::fill(area, 0, kMaxRecord);
  mem::copy_in(area, record.data(), record.size());
  return store_cell(*s, area);
}

// Each builds the record with the builder of sheet/cell_record.h; a record
// longer than the sheet takes is refused.
bool Session::put_label(uint16_t row, uint8_t column, uint8_t alignment, std::string_view text) {
  std::vector<uint8_t> record(sheet::kCellLabelOverhead + text.size());
  if (record.size() > kMaxRecord) return false;
  sheet::put_label(record.data(), row, column, alignment,
                   reinterpret_cast<const uint8_t*>(text.data()),
                   static_cast<uint16_t>(text.size()));
  return put_record(record);
}

bool Session::put_number(uint16_t row, uint8_t column, std::string_view text, uint8_t decimals,
                         uint8_t format) {
  std::vector<uint8_t> record(sheet::kCellNumberOverhead + text.size());
  if (record.size() > kMaxRecord) return false;
  sheet::put_number_text(record.data(), row, column, decimals, format,
                         reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<uint16_t>(text.size()));
  return put_record(record);
}

bool Session::put_formula(uint16_t row, uint8_t column, double value,
                          const std::vector<uint8_t>& code, uint8_t decimals, uint8_t format) {
  std::vector<uint8_t> record(sheet::kCellFormulaOverhead + code.size() + 1);  // the code's NUL
  if (record.size() > kMaxRecord) return false;
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  sheet::put_formula(record.data(), row, column, decimals, format, bytes, code.data(),
                     static_cast<uint16_t>(code.size()));
  return put_record(record);
}

bool Session::put_binary(uint16_t row, uint8_t column, double value, uint8_t decimals,
                         uint8_t format) {
  std::vector<uint8_t> record(sheet::kCellBinaryLength);
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  sheet::put_binary(record.data(), row, column, decimals, format, bytes);
  return put_record(record);
}

void Session::set_memos(std::map<uint32_t, std::string> memos) {
  if (Sheet* s = resident_sheet()) s->memos = std::move(memos);
}

void Session::set_kept_formats(CellFormats formats) {
  if (Sheet* s = resident_sheet()) s->formats = std::move(formats);
}

void Session::set_kept_values(CellValues values) {
  if (Sheet* s = resident_sheet()) s->values = std::move(values);
}

const std::map<uint32_t, std::string>* Session::memos() const {
  const Sheet* s = resident_sheet();
  return s ? &s->memos : nullptr;
}

pc::FarPtr Session::settings() const {
  const Sheet* s = resident_sheet();
  return s ? s->settings() : pc::FarPtr{};
}

const std::vector<HostRequest>& Session::host_requests() const {
  return state_->requests;
}

std::string Session::memory_map() const {
  std::string out;
  uint16_t mcb = mem::get16(pc::dos::list_of_lists().plus(static_cast<uint16_t>(-2)));
  for (int guard = 0; guard < 0x10000; ++guard) {
    uint8_t type = mem::get8(pc::far_ptr(mcb, pc::dos::kMcbType));
    uint16_t owner = mem::get16(pc::far_ptr(mcb, pc::dos::kMcbOwner));
    uint16_t size = mem::get16(pc::far_ptr(mcb, pc::dos::kMcbSize));
    char name[9];
    pc::dos::block_name(mcb, name);
    char line[128];
    const char* what = owner == 0                                ? "free"
                       : owner == static_cast<uint16_t>(mcb + 1) ? "program"
                                                                 : "environment";
    std::snprintf(line, sizeof line, "%04X %c owner %04X size %04X %-11s %s", mcb,
                  type == pc::dos::kMcbLinked || type == pc::dos::kMcbLast ? type : '?', owner,
                  size, what, owner ? name : "");
    std::string l(line);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out += l + "\n";
    if (type != pc::dos::kMcbLinked) break;
    uint32_t next = static_cast<uint32_t>(mcb) + 1 + size;
    if (next > 0xFFFF) break;
    mcb = static_cast<uint16_t>(next);
  }
  return out;
}

std::string Session::chain() const {
  const Sheet* s = resident_sheet();
  if (!s) return "no spreadsheet resident\n";
  std::string out;
  pc::FarPtr entry = mem::get_far(s->chain_head());
  for (int step = 0; step < 64; ++step) {
    // The program whose block holds the entry.
    char name[9] = "?";
    uint16_t mcb = mem::get16(pc::dos::list_of_lists().plus(static_cast<uint16_t>(-2)));
    for (int guard = 0; guard < 0x10000; ++guard) {
      uint16_t size = mem::get16(pc::far_ptr(mcb, pc::dos::kMcbSize));
      if (entry.segment > mcb &&
          static_cast<uint32_t>(entry.segment) <= mcb + static_cast<uint32_t>(size)) {
        pc::dos::block_name(mcb, name);
        break;
      }
      if (mem::get8(pc::far_ptr(mcb, pc::dos::kMcbType)) != pc::dos::kMcbLinked) break;
      mcb = static_cast<uint16_t>(mcb + 1 + size);
    }
    char line[96];
    bool own = entry == pc::far_ptr(s->cs, kCodeHandler);
    std::snprintf(line, sizeof line, "%04X:%04X %s%s", entry.segment, entry.offset,
                  name[0] ? name : "free", own ? " (end of chain)" : "");
    out += line;
    out += "\n";
    if (own || !pc::far::has_routine(entry)) break;
    entry = mem::get_far(entry.plus(static_cast<uint16_t>(-4)));
  }
  return out;
}

CommandLine parse_command(std::string_view raw) {
  CommandLine c;
  c.line = trim(without_comment(raw));
  const size_t space = c.line.find_first_of(" \t");
  c.word = upper(c.line.substr(0, space));
  c.typed_word = c.line.substr(0, space);
  c.rest = space == std::string_view::npos ? std::string_view() : trim(c.line.substr(space));
  return c;
}

void Session::print(std::string_view text) const {
  host::print(std::string(text));
}

bool Session::command(std::string_view raw) {
  return execute(parse_command(raw));
}

bool Session::execute(const CommandLine& command) {
  if (command.line.empty()) return true;
  const std::string& word = command.word;
  const std::string_view rest = command.rest;
  std::string rest_s(rest);

  if (const addin::Program* p = find_program(word)) {
    const int status = run(*p, rest_s.c_str());
    pc::dos::finish_console_line();
    return status == 0;
  }
  if (word == "TOLVACALC") return start_host();
  if (word == "LOAD" || word == "SAVE") {
    if (rest.empty()) {
      print(word == "LOAD" ? "load: a file name is needed\n" : "save: a file name is needed\n");
      return false;
    }
    if (!host_resident()) {
      print("Tolvacalc is not resident.\n");
      return false;
    }
    std::string after;
    bool ok = word == "LOAD" ? load_path(rest_s, &after) : save_path(rest_s, &after);
    if (ok) {
      print("ok\n");
    } else {
      print("failed\n");
      if (word == "LOAD") print("name \"" + after + "\"\n");
    }
    return ok;
  }
  if (word == "NEW" || word == "LIMIT") {
    if (!host_resident()) {
      print("Tolvacalc is not resident.\n");
      return false;
    }
  }
  if (word == "NEW") {
    new_sheet();
    return true;
  }
  if (word == "LIMIT") {
    char* end = nullptr;
    unsigned long n = std::strtoul(rest_s.c_str(), &end, 10);
    if (rest.empty() || !end || *end) {
      print("limit: a number of cells is needed\n");
      return false;
    }
    set_limit(static_cast<uint32_t>(n > 0xFFFFFFFFul ? 0xFFFFFFFFul : n));
    return true;
  }
  if (word == "QUIT" || word == "EXIT") {
    state_->quit = true;
    return true;
  }
  if (word == "MEM") {
    print(memory_map());
    return true;
  }
  if (word == "CHAIN") {
    print(chain());
    return true;
  }
  print("unknown command: " + std::string(command.typed_word) + "\n");
  return false;
}

}  // namespace host
