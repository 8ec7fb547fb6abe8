#include "host/standin.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "addin/buffered_io.h"
#include "addin/cell_record.h"
#include "addin/decimal.h"
#include "addin/host_services.h"
#include "addin/runtime.h"
#include "addin/sheet_settings.h"
#include "host/formula_rows.h"
#include "host/session.h"
#include "linux_files/temporary.h"
#include "pc/dos.h"
#include "pc/dos_memory.h"
#include "pc/far_call.h"
#include "pc/le_bytes.h"

namespace host {
namespace {

namespace mem = pc::mem;

Sheet* g_sheet = nullptr;

// Ends the registration of the resident sheet when its memory is freed.
struct SheetOwner {
  std::unique_ptr<Sheet> sheet;
  ~SheetOwner() {
    if (g_sheet == sheet.get()) g_sheet = nullptr;
  }
};

bool known_kind(uint8_t kind) {
  switch (kind) {
    case sheet::kAlignLeft:
    case sheet::kAlignRight:
    case sheet::kAlignCentre:
    case sheet::kAlignRepeat:
    case sheet::kAlignNone:
    case sheet::kKindNumberText:
    case sheet::kKindFormula:
    case sheet::kKindBinary:
    case sheet::kKindBinary | sheet::kKindFormulaBit:
      return true;
    default:
      return false;
  }
}

// True when the bytes [from, to) of `r` hold no NUL and r[to] is a NUL.
bool text_fits(const uint8_t* r, uint16_t from, uint16_t to) {
  if (to < from) return false;
  if (r[to] != 0) return false;
  return std::memchr(r + from, 0, to - from) == nullptr;
}

// The checks a CellRecord passes before the sheet takes it.
bool record_valid(const uint8_t* r, uint16_t room) {
  if (room < 8) return false;
  uint16_t length = pc::le16(r);
  if (length < 9 || length > kMaxRecord || length > room) return false;
  if (pc::le16(r + length - 2) != length) return false;
  uint16_t row = pc::le16(r + 2);
  uint8_t column = r[4];
  uint8_t kind = r[5];
  if (row == 0 || column == 0 || column > sheet::kMaxColumn || !known_kind(kind)) return false;
  uint16_t last = static_cast<uint16_t>(length - 3);  // the byte before the trailing word
  if ((kind & sheet::kKindValueBit) == 0) return text_fits(r, sheet::kCellLabelText, last);
  if (kind & sheet::kKindBinaryBit) return length == sheet::kCellBinaryLength;
  if (kind & sheet::kKindFormulaBit) return length >= sheet::kCellFormulaOverhead && r[last] == 0;
  return length >= sheet::kCellNumberOverhead && text_fits(r, sheet::kCellNumberText, last);
}

// --- Settings.

void reset_settings(Sheet& s) {
  pc::FarPtr set = s.settings();
  mem::fill(set, 0, sheet::kSheetSettingsSize);
  addin::set_settings_byte(set, sheet::kSetLabelAlignment, 0);
  addin::set_settings_byte(set, sheet::kSetDefaultDecimals, 2);
  addin::set_settings_byte(set, sheet::kSetDefaultFormat, sheet::kFormatDefault);
  addin::set_settings_word(set, sheet::kSetTitleRow, 1);
  addin::set_settings_byte(set, sheet::kSetTitleColumn, 1);
  addin::set_settings_byte(set, sheet::kSetDefaultWidth, 9);
  for (int n = 1; n <= sheet::kMaxColumn; ++n) {
    addin::set_settings_byte(set, sheet::column_width_offset(static_cast<uint8_t>(n)),
                             sheet::kWidthDefault);
  }
  addin::set_settings_word(set, sheet::kSetCursorRow, 1);
  addin::set_settings_byte(set, sheet::kSetCursorColumn, 1);
  addin::set_settings_word(set, sheet::kSetTopRow, 1);
  addin::set_settings_byte(set, sheet::kSetLeftColumn, 1);
  // Print margins (right, page length, top, bottom, left), recalculation on,
  // one iteration.
  const uint8_t margins[5] = {76, 66, 2, 2, 4};
  mem::copy_in(set.plus(sheet::kSetRightMargin), margins, 5);
  addin::set_settings_byte(set, sheet::kSetAutoRecalc, 1);
  addin::set_settings_word(set, sheet::kSetIterations, 1);
  // The lists behind the block: an empty range-name table (size word 0 and
  // the empty name that ends the names), an empty header, an empty footer.
  mem::fill(pc::far_ptr(s.ss, kListsOffset), 0, kStackSize - kListsOffset);
  addin::set_settings_word(set, sheet::kSetRangeNames, kListsOffset);
  addin::set_settings_word(set, sheet::kSetHeader, kListsOffset + 3);
  addin::set_settings_word(set, sheet::kSetFooter, kListsOffset + 4);
  s.lists_end = kListsOffset + 5;
}

// --- Services. Each gets the caller's registers (see addin/host_services.h).

void begin_load(Sheet& s, pc::Regs&) {
  if (s.receiver && s.received) s.receiver->spoil();
  s.received = 0;
  reset_sheet(s);
}

std::string text_at(pc::FarPtr p) {
  uint16_t n = mem::text_length(p);
  return std::string(reinterpret_cast<const char*>(mem::ptr(p)), n);
}

// A save writes a temporary file of its own beside its target first (see
// linux_files/temporary.h); the target is replaced only when the whole save
// succeeded.
constexpr char kTemporaryTag[] = "tolva";

// A file an add-in names beside the one a request named by its last part
// alone (a path too long for the request's name; KORBALT's .KEY beside its
// .DAT): the name in that path's folder, matched there as DOS names are.
// Empty when the request named no such path.
std::string beside_shortened(const Sheet& s, const std::string& name) {
  if (name.find_first_of("/\\:") != std::string::npos) return "";
  for (const auto& [request_name, path] : s.exact_paths) {
    const size_t slash = path.rfind('/');
    if (request_name.find('/') == std::string::npos && slash != std::string::npos) {
      return path.substr(0, slash + 1) + name;
    }
  }
  return "";
}

void open_file(Sheet& s, pc::Regs& r) {
  std::string name = text_at(pc::far_ptr(r.es, r.di));
  const auto exact = s.exact_paths.find(name);
  const std::string exact_path = exact == s.exact_paths.end() ? std::string() : exact->second;
  r.carry = true;
  if (r.al() == addin::kOpenRead) {
    // An existing path given exactly is found by its exact name first.
    const std::string beside = exact_path.empty() ? beside_shortened(s, name) : std::string();
    const std::string& path = !exact_path.empty() ? exact_path : !beside.empty() ? beside : name;
    pc::dos::Result h = pc::dos::open(path.c_str(), pc::dos::kOpenRead);
    if (!h.ok()) return;
    uint16_t handle = static_cast<uint16_t>(h.value);
    pc::dos::Result end = pc::dos::seek(handle, 0, pc::dos::kSeekEnd);
    pc::dos::Result back = pc::dos::seek(handle, 0, pc::dos::kSeekStart);
    if (!end.ok() || !back.ok()) {
      pc::dos::close(handle);
      return;
    }
    r.ax = handle;
    r.dx = static_cast<uint16_t>(end.value >> 16);
    r.cx = static_cast<uint16_t>(end.value);
    r.carry = false;
    return;
  }
  if (r.al() == addin::kOpenCreate) {
    std::string temp;
    pc::dos::Result h = linux_files::create_temporary(
        exact_path.empty() ? name.c_str() : exact_path.c_str(), kTemporaryTag, &temp);
    if (!h.ok()) return;
    s.saves.push_back(
        Sheet::PendingSave{static_cast<uint16_t>(h.value), temp, name, true, true, exact_path});
    r.ax = static_cast<uint16_t>(h.value);
    r.dx = 0;
    r.cx = 0;
    r.carry = false;
  }
}

void close_file(Sheet& s, pc::Regs& r) {
  const bool closed = pc::dos::close(r.bx).ok();
  for (auto& p : s.saves) {
    if (p.open && p.handle == r.bx) {
      p.open = false;
      p.closed_ok = closed;
    }
  }
}

void make_room(Sheet& s, pc::Regs& r) {
  uint16_t place = r.di;
  uint16_t count = r.cx;
  r.carry = true;
  if (count == 0 || place < kListsOffset || place > s.lists_end) return;
  if (static_cast<uint32_t>(s.lists_end) + count > kStackSize) return;
  mem::copy(pc::far_ptr(s.ss, static_cast<uint16_t>(place + count)), pc::far_ptr(s.ss, place),
            s.lists_end - place);
  mem::fill(pc::far_ptr(s.ss, place), 0, count);
  s.lists_end = static_cast<uint16_t>(s.lists_end + count);
  for (uint16_t field : {sheet::kSetRangeNames, sheet::kSetHeader, sheet::kSetFooter}) {
    uint16_t at = addin::settings_word(s.settings(), field);
    if (at > place)
      addin::set_settings_word(s.settings(), field, static_cast<uint16_t>(at + count));
  }
  r.carry = false;
}

// Sets NextCell's place to position `i` of the sheet.
void walk_to(Sheet& s, size_t i) {
  s.walk = i;
  s.walk_layout = s.cells.layout();
  s.walk_end = i >= s.cells.count();
  if (!s.walk_end) s.walk_key = s.cells.key_at(i);
}

void first_cell(Sheet& s, pc::Regs&) {
  if (s.receiver) s.receiver->spoil();
  walk_to(s, 0);
  s.walking = true;
  s.walked = 0;
}

void next_cell(Sheet& s, pc::Regs& r) {
  if (s.receiver) s.receiver->spoil();
  pc::FarPtr area = pc::far_ptr(s.ds, kRecordArea);
  r.es = area.segment;
  r.di = area.offset;
  if (!s.walking || s.walk_end) {
    mem::fill(area, 0, 8);
    r.carry = true;
    return;
  }
  // A cell stored since the last step may have moved the place.
  if (s.walk_layout != s.cells.layout()) s.walk = s.cells.lower_bound(s.walk_key);
  const std::span<const uint8_t> rec = s.cells.record_at(s.walk);
  mem::copy_in(area, rec.data(), rec.size());
  walk_to(s, s.walk + 1);
  ++s.walked;
  r.carry = false;
}

void store_cell_service(Sheet& s, pc::Regs& r) {
  r.carry = !store_cell(s, pc::far_ptr(r.es, r.di));
}

double loaded_value(Sheet& s) {
  double v = 0;
  mem::copy_out(&v, pc::far_ptr(s.ds, kValueRegister), 8);
  return v;
}

void load_value(Sheet& s, pc::Regs& r) {
  mem::copy(pc::far_ptr(s.ds, kValueRegister), pc::far_ptr(r.es, r.di), 8);
}

void format_value(Sheet& s, pc::Regs& r) {
  uint64_t bits = 0;
  mem::copy_out(&bits, pc::far_ptr(s.ds, kValueRegister), 8);
  char text[addin::kRealTextSize];
  addin::RealToText(bits, text);
  mem::copy_in(pc::far_ptr(r.es, r.di), text, std::strlen(text) + 1);
}

// Fixed form with the given decimals; a text longer than the integer width
// plus the decimals (and their point) comes out as that many asterisks, as a
// column too narrow for its number shows. A value that is not finite has no
// fixed form at all and shows as the asterisks too.
void format_fixed(Sheet& s, pc::Regs& r) {
  uint16_t width = r.cx;
  uint8_t decimals_plus_one = static_cast<uint8_t>(r.dx);
  int decimals = decimals_plus_one == 0 ? 0 : decimals_plus_one - 1;
  if (decimals > 15) decimals = 15;
  double v = loaded_value(s);
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", std::isfinite(v) ? decimals : 0,
                std::isfinite(v) ? v : 0.0);
  size_t room = static_cast<size_t>(width) + (decimals_plus_one ? decimals_plus_one : 0);
  if (room > 255) room = 255;
  if (!std::isfinite(v) || std::strlen(text) > room) {
    std::memset(text, '*', room);
    text[room] = 0;
  }
  mem::copy_in(pc::far_ptr(r.es, r.di), text, std::strlen(text) + 1);
}

// Sort key of one row: numbers first (by value), then labels (upper-cased,
// byte order), then rows with no key cell.
struct SortKey {
  int group;  // 0 number, 1 label, 2 none
  double number;
  std::string label;
};

SortKey key_of(const std::vector<uint8_t>* rec) {
  SortKey k{2, 0, {}};
  if (!rec) return k;
  uint8_t kind = (*rec)[5];
  if ((kind & sheet::kKindValueBit) == 0) {
    k.group = 1;
    for (size_t i = sheet::kCellLabelText; i < rec->size() && (*rec)[i]; ++i) {
      k.label.push_back(static_cast<char>(addin::upper_case((*rec)[i])));
    }
    return k;
  }
  k.group = 0;
  if ((kind & sheet::kKindBinaryBit) || (kind & sheet::kKindFormulaBit)) {
    std::memcpy(&k.number, rec->data() + sheet::kCellValue, 8);
  } else {
    addin::TextToReal(reinterpret_cast<const char*>(rec->data() + sheet::kCellNumberText),
                      &k.number);
  }
  return k;
}

bool key_less(const SortKey& a, const SortKey& b) {
  if (a.group != b.group) return a.group < b.group;
  if (a.group == 0) return a.number < b.number;
  if (a.group == 1) {
    return std::lexicographical_compare(
        a.label.begin(), a.label.end(), b.label.begin(), b.label.end(),
        [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
  }
  return false;
}

void sort_range(Sheet& s, pc::Regs& r) {
  if (s.receiver) s.receiver->spoil();
  pc::FarPtr b = pc::far_ptr(r.es, r.di);
  uint16_t top = mem::get16(b.plus(addin::kRangeFirst));
  uint8_t left = mem::get8(b.plus(addin::kRangeFirst + 2));
  uint16_t bottom = mem::get16(b.plus(addin::kRangeLast));
  uint8_t right = mem::get8(b.plus(addin::kRangeLast + 2));
  uint8_t key_column = mem::get8(b.plus(addin::kRangeKey + 2));
  if (top == 0 || bottom < top || left == 0 || right < left) return;
  // Take the range's cells out, row by row.
  std::vector<std::vector<std::vector<uint8_t>>> rows(bottom - top + 1u);
  std::vector<SortKey> keys(rows.size());
  for (uint32_t row = top; row <= bottom; ++row) {
    const size_t from = s.cells.lower_bound(cell_key(static_cast<uint16_t>(row), left));
    const size_t to = s.cells.lower_bound(cell_key(static_cast<uint16_t>(row), right) + 1);
    const std::vector<uint8_t>* key_cell = nullptr;
    auto& out = rows[row - top];
    for (size_t i = from; i < to; ++i) {
      const std::span<const uint8_t> rec = s.cells.record_at(i);
      out.emplace_back(rec.begin(), rec.end());
    }
    for (auto& rec : out) {
      if (rec[4] == key_column) key_cell = &rec;
    }
    keys[row - top] = key_of(key_cell);
    s.cells.erase(from, to);
  }
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b2) { return key_less(keys[a], keys[b2]); });
  for (size_t i = 0; i < order.size(); ++i) {
    uint16_t row = static_cast<uint16_t>(top + i);
    for (auto& rec : rows[order[i]]) {
      // A formula keeps its relative references relative to its new row; a
      // code that cannot be walked stays as it was.
      if (rec[sheet::kCellKind] == sheet::kKindFormula) {
        const int32_t from = pc::le16(&rec[2]);
        move_relative_rows(rec.data() + sheet::kCellFormulaCode,
                           rec.size() - sheet::kCellFormulaOverhead, row - from);
      }
      rec[2] = static_cast<uint8_t>(row);
      rec[3] = static_cast<uint8_t>(row >> 8);
      s.cells.put(cell_key(row, rec[4]), rec.data(), static_cast<uint16_t>(rec.size()), UINT64_MAX);
    }
  }
  s.walking = false;
}

void fail(Sheet&, pc::Regs& r) {
  r.carry = true;
}

// The last handler of the chain: records the request and fails it.
void own_handler(Sheet& s, pc::Regs& r) {
  if (s.requests) {
    HostRequest q;
    q.code = r.ax;
    q.name = text_at(pc::far_ptr(r.es, r.di));
    q.settings = pc::far_ptr(r.dx, r.si);
    s.requests->push_back(q);
  }
  r.carry = true;
}

using Service = void (*)(Sheet&, pc::Regs&);
struct Slot {
  uint8_t slot;
  Service service;
};
// The service table's listed slots; every other slot fails.
const Slot kServices[] = {
    {addin::kSlotBeginLoad, begin_load},         {addin::kSlotOpenFile, open_file},
    {addin::kSlotCloseFile, close_file},         {addin::kSlotMakeRoom, make_room},
    {addin::kSlotFirstCell, first_cell},         {addin::kSlotNextCell, next_cell},
    {addin::kSlotStoreCell, store_cell_service}, {addin::kSlotFormatFixed, format_fixed},
    {addin::kSlotFormatValue, format_value},     {addin::kSlotLoadValue, load_value},
    {addin::kSlotSortRange, sort_range},
};

void register_service(Sheet* s, uint16_t offset, Service service) {
  pc::far::register_routine(pc::far_ptr(s->cs, offset),
                            [s, service](pc::Regs& r) { service(*s, r); });
}

// Calls the attach routine of every resident add-in (blocks marked
// "Tolvacalc AddIn" at 0x60).
void attach_addins(const Sheet& s) {
  pc::FarPtr lol = pc::dos::list_of_lists();
  uint16_t mcb = mem::get16(lol.plus(static_cast<uint16_t>(-2)));
  for (int guard = 0; guard < 0x10000; ++guard) {
    uint16_t block = static_cast<uint16_t>(mcb + 1);
    if (block != s.psp && mem::get16(pc::far_ptr(mcb, pc::dos::kMcbOwner)) != 0 &&
        mem::equal(pc::far_ptr(block, addin::kPspMark), addin::kAddInMark,
                   sizeof addin::kAddInMark)) {
      pc::Regs r;
      pc::far::call(mem::get_far(pc::far_ptr(block, addin::kPspAttach)), r);
    }
    if (mem::get8(pc::far_ptr(mcb, pc::dos::kMcbType)) != pc::dos::kMcbLinked) return;
    uint32_t next =
        static_cast<uint32_t>(mcb) + 1 + mem::get16(pc::far_ptr(mcb, pc::dos::kMcbSize));
    if (next > 0xFFFF) return;
    mcb = static_cast<uint16_t>(next);
  }
}

}  // namespace

Sheet* resident_sheet() {
  return g_sheet;
}

void reset_sheet(Sheet& sheet) {
  sheet.cells.clear();
  sheet.memos.clear();
  sheet.formats.clear();
  sheet.values.clear();
  sheet.walk_end = true;
  sheet.walking = false;
  sheet.walked = 0;
  reset_settings(sheet);
}

bool store_cell(Sheet& s, pc::FarPtr record) {
  const uint8_t* r = mem::ptr(record);
  uint32_t room32 = 0x10000u - record.offset;
  uint16_t room = static_cast<uint16_t>(room32 > 0xFFFF ? 0xFFFF : room32);
  if (!record_valid(r, room)) return false;
  uint16_t length = pc::le16(r);
  uint16_t row = pc::le16(r + 2);
  if (s.receiver) {
    // Counted as new cells: a receiver given a key twice or out of order
    // spoils itself.
    if (s.received >= s.limit) return false;
    ++s.received;
    s.receiver->take(cell_key(row, r[4]), {r, length});
    return true;
  }
  return s.cells.put(cell_key(row, r[4]), r, length, s.limit);
}

void close_leftovers(Sheet& s) {
  for (auto& p : s.saves) {
    if (p.open) {
      p.closed_ok = pc::dos::close(p.handle).ok();
      p.open = false;
    }
  }
}

Sheet::~Sheet() {
  if (saved_file >= 0) ::close(saved_file);
}

bool finish_saves(Sheet& s, bool success) {
  close_leftovers(s);
  bool ok = true;
  for (auto& p : s.saves) {
    // A temporary file whose close failed may not hold what was written.
    if (!success || !p.closed_ok) {
      linux_files::discard_temporary(p.temp);
      if (!p.closed_ok) ok = false;
      continue;
    }
    // Held open through the rename: the file this save wrote, to be read
    // back as it is.
    const int held = ::open(p.temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // The new file takes the old one's place in one step.
    const pc::dos::Result committed = p.exact.empty()
                                          ? linux_files::commit_temporary(p.temp, p.target.c_str())
                                          : linux_files::commit_temporary_exact(p.temp, p.exact);
    if (!committed.ok()) ok = false;
    if (committed.ok() && held >= 0) {
      if (s.saved_file >= 0) ::close(s.saved_file);
      s.saved_file = held;
    } else if (held >= 0) {
      ::close(held);
    }
  }
  s.saves.clear();
  return ok;
}

bool start_standin(std::vector<HostRequest>* requests) {
  if (addin::walk_memory(0, addin::kPspMark, addin::kHostMark, sizeof addin::kHostMark) != 0) {
    pc::dos::print_string("Tolvacalc is already resident.\r\n$");
    return false;
  }
  std::vector<uint8_t> image(kDataSize, 0);
  uint16_t parent = pc::dos::current_psp();
  pc::dos::LoadedProgram lp;
  if (!pc::dos::load_program("TOLVACALC", image.data(), kDataSize, kHostCodeSize, "", &lp).ok()) {
    pc::dos::print_string("Program too big to fit in memory\r\n$");
    return false;
  }
  auto owner = std::make_shared<SheetOwner>();
  owner->sheet = std::make_unique<Sheet>();
  Sheet* s = owner->sheet.get();
  s->psp = lp.psp;
  s->ds = lp.data_segment;
  s->cs = lp.code_segment;
  s->ss = static_cast<uint16_t>(lp.data_segment + (kStackArea >> 4));
  s->requests = requests;
  uint32_t first = static_cast<uint32_t>(lp.psp) << 4;
  pc::far::attach_instance(
      first, first + (static_cast<uint32_t>(lp.code_segment - lp.psp) << 4) + kHostCodeSize, owner);
  g_sheet = s;

  // The anchor: D, the chain head (our own handler), the service table.
  pc::FarPtr anchor = s->anchor();
  mem::set16(anchor, kAnchorGap);
  mem::set_far(s->chain_head(), pc::far_ptr(s->cs, kCodeHandler));
  pc::FarPtr table = anchor.plus(kAnchorGap + 2);
  for (uint8_t slot = 0; slot < addin::kServiceTableSlots; ++slot) {
    mem::set_far(table.plus(static_cast<uint16_t>(4 * slot)), pc::far_ptr(s->cs, kCodeFail));
  }
  register_service(s, kCodeFail, fail);
  for (const Slot& e : kServices) {
    uint16_t offset = static_cast<uint16_t>(kCodeServices + 0x10 * e.slot);
    register_service(s, offset, e.service);
    mem::set_far(table.plus(static_cast<uint16_t>(4 * e.slot)), pc::far_ptr(s->cs, offset));
  }
  register_service(s, kCodeHandler, own_handler);
  reset_sheet(*s);

  // The marks, then the add-ins that are resident already.
  mem::copy_in(pc::far_ptr(s->psp, addin::kPspMark), addin::kHostMark, sizeof addin::kHostMark);
  mem::set_far(pc::far_ptr(s->psp, addin::kPspAttach), anchor);
  attach_addins(*s);
  pc::dos::print_string("Tolvacalc is resident.\r\n$");
  uint16_t keep =
      static_cast<uint16_t>((lp.code_segment - lp.psp) + pc::paragraphs_for(kHostCodeSize));
  pc::dos::keep_resident(lp.psp, keep, parent);
  return true;
}

}  // namespace host
