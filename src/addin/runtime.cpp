#include "addin/runtime.h"

#include <cstring>
#include <string>
#include <vector>

#include "addin/buffered_io.h"
#include "addin/host_services.h"
#include "pc/dos.h"
#include "pc/dos_memory.h"
#include "pc/far_call.h"

namespace addin {

const uint8_t kAddInMark[16] = {'T', 'o', 'l', 'v', 'a', 'c', 'a', 'l',
                                'c', ' ', 'A', 'd', 'd', 'I', 'n', 0};
const uint8_t kHostMark[16] = {' ', 'q', 'a', '/', 'q', 'b', '/', 'q',
                               'c', '/', 'q', 'd', '/', 'q', 'e', ' '};

const char* const kStandardMakerLines[] = {
    "Copyright (C) RNWB, Inc.",
    "A file translator for the Tolvacalc spreadsheet.",
};
const uint8_t kStandardMakerLineCount = 2;

namespace {

constexpr uint8_t kStaleMark = 'x';
constexpr uint16_t kPspOffsetOfData = 0x100;  // the data area follows the prefix
constexpr uint8_t kCr = 0x0D;
constexpr int kMaxChainSteps = 256;

// One loaded copy of an add-in, as its routines see it.
struct Copy {
  const Program* program;
  uint16_t psp;
  uint16_t ds;
  uint16_t cs;
};

pc::FarPtr data(const Copy& c, uint16_t offset) {
  return pc::far_ptr(c.ds, offset);
}
uint16_t signature_size(const Program& p) {
  return static_cast<uint16_t>(std::strlen(p.signature) + 1);
}

// Prints `text` and CR LF through the DOS string service.
void print_line(const std::string& text) {
  std::string s = text + "\r\n$";
  pc::dos::print_string(s.c_str());
}

void print_banner(const Program& p) {
  print_line(std::string(p.name) + " version 1.00");
  const char* const* lines = p.maker_lines ? p.maker_lines : kStandardMakerLines;
  uint8_t count = p.maker_lines ? p.maker_line_count : kStandardMakerLineCount;
  for (uint8_t i = 0; i < count; ++i) print_line(lines[i]);
  print_line("");
}

// The memory-control block, its segment and its size, of the block
// holding `segment`'s paragraph (0 when none does).
uint16_t block_of(uint16_t segment, uint16_t* size) {
  pc::FarPtr lol = pc::dos::list_of_lists();
  uint16_t mcb = pc::mem::get16(lol.plus(static_cast<uint16_t>(-2)));
  for (int guard = 0; guard < 0x10000; ++guard) {
    uint16_t length = pc::mem::get16(pc::far_ptr(mcb, pc::dos::kMcbSize));
    if (segment > mcb && static_cast<uint32_t>(segment) <= static_cast<uint32_t>(mcb) + length) {
      if (size) *size = length;
      return mcb;
    }
    if (pc::mem::get8(pc::far_ptr(mcb, pc::dos::kMcbType)) != pc::dos::kMcbLinked) break;
    uint32_t next = static_cast<uint32_t>(mcb) + 1 + length;
    if (next > 0xFFFF) break;
    mcb = static_cast<uint16_t>(next);
  }
  return 0;
}

}  // namespace

pc::FarPtr text_end(pc::FarPtr text) {
  return text.plus(pc::mem::text_length(text));
}

uint16_t walk_memory(uint16_t own_psp, uint16_t offset, const uint8_t* bytes, uint16_t count) {
  pc::FarPtr lol = pc::dos::list_of_lists();
  uint16_t mcb = pc::mem::get16(lol.plus(static_cast<uint16_t>(-2)));
  for (int guard = 0; guard < 0x10000; ++guard) {
    uint16_t block = static_cast<uint16_t>(mcb + 1);
    uint8_t type = pc::mem::get8(pc::far_ptr(mcb, pc::dos::kMcbType));
    uint16_t owner = pc::mem::get16(pc::far_ptr(mcb, pc::dos::kMcbOwner));
    // A free block holds no live program, whatever its old bytes say.
    if (owner != 0 && block != own_psp &&
        pc::mem::equal(pc::far_ptr(block, offset), bytes, count)) {
      return block;
    }
    if (type != pc::dos::kMcbLinked) return 0;
    uint32_t next =
        static_cast<uint32_t>(mcb) + 1 + pc::mem::get16(pc::far_ptr(mcb, pc::dos::kMcbSize));
    if (next > 0xFFFF) return 0;
    mcb = static_cast<uint16_t>(next);
  }
  return 0;
}

namespace {

// The host search: the far address of the spreadsheet's AddInAnchor, or null.
pc::FarPtr find_anchor(uint16_t own_psp, uint16_t* host_psp) {
  uint16_t host = walk_memory(own_psp, kPspMark, kHostMark, sizeof kHostMark);
  if (host_psp) *host_psp = host;
  if (host == 0) return pc::FarPtr{};
  return pc::mem::get_far(pc::far_ptr(host, kPspAttach));
}

// The install check: the segment of the resident copy's prefix, or 0; its
// data and code segments go to the state.
uint16_t install_check(const Copy& c) {
  uint16_t size = signature_size(*c.program);
  const uint8_t* own = pc::mem::ptr(data(c, kDataSignature));
  uint16_t found = walk_memory(c.psp, kPspOffsetOfData, own, size);
  if (found == 0) return 0;
  pc::FarPtr words = pc::far_ptr(found, static_cast<uint16_t>(kPspOffsetOfData + size));
  pc::mem::set16(data(c, kStateResidentData), pc::mem::get16(words));
  pc::mem::set16(data(c, kStateResidentCode), pc::mem::get16(words.plus(2)));
  return found;
}

void attach(const Copy& c) {
  pc::FarPtr anchor = find_anchor(c.psp, nullptr);
  if (anchor.is_null()) return;
  pc::mem::set_far(data(c, kStateAnchor), anchor);
  pc::FarPtr head = anchor.plus(2);
  pc::mem::set_far(pc::far_ptr(c.cs, kCodePrevious), pc::mem::get_far(head));
  pc::mem::set_far(head, pc::far_ptr(c.cs, kCodeRequest));
  uint16_t d = pc::mem::get16(anchor);
  pc::FarPtr table = anchor.plus(static_cast<uint16_t>(d + 2));
  uint8_t slots = c.program->service_slots;
  if (slots > kServiceTableSlots) slots = kServiceTableSlots;
  pc::mem::copy(data(c, kStateServices), table, 4u * slots);
}

// Unlinks the copy whose code segment is `code` from the spreadsheet's chain.
// The walk stops, changing nothing, at the spreadsheet's own handler (an
// entry inside the spreadsheet's block) or at an address holding no code.
void detach(const Copy& c, uint16_t code) {
  uint16_t host_psp = 0;
  pc::FarPtr anchor = find_anchor(c.psp, &host_psp);
  if (anchor.is_null()) return;
  uint16_t host_size = 0;
  uint16_t host_mcb = block_of(host_psp, &host_size);
  pc::FarPtr link = anchor.plus(2);
  for (int step = 0; step < kMaxChainSteps; ++step) {
    pc::FarPtr entry = pc::mem::get_far(link);
    if (entry.segment == code) {
      pc::mem::set_far(link, pc::mem::get_far(entry.plus(static_cast<uint16_t>(-4))));
      return;
    }
    bool in_host =
        host_mcb != 0 && entry.segment > host_mcb &&
        static_cast<uint32_t>(entry.segment) <= static_cast<uint32_t>(host_mcb) + host_size;
    if (in_host || entry.is_null() || !pc::far::has_routine(entry)) return;
    link = entry.plus(static_cast<uint16_t>(-4));
  }
}

// The index of the recognised name the request's file name ends with, or -1.
int match_name(const Program& p, pc::FarPtr name) {
  uint16_t length = pc::mem::text_length(name);
  if (length < p.name_size) return -1;
  pc::FarPtr tail = name.plus(static_cast<uint16_t>(length - p.name_size));
  for (uint8_t i = 0; i < p.name_count; ++i) {
    if (pc::mem::equal(tail, p.names[i], p.name_size)) return i;
  }
  return -1;
}

Context make_context(const Copy& c, const pc::Regs& r, int match) {
  Context ctx;
  ctx.program = c.program;
  ctx.psp = c.psp;
  ctx.data_segment = c.ds;
  ctx.code_segment = c.cs;
  ctx.request = r.ax;
  ctx.name = pc::far_ptr(r.es, r.di);
  ctx.settings = pc::far_ptr(r.dx, r.si);
  ctx.match = static_cast<uint8_t>(match);
  ctx.option = pc::mem::get8(data(c, kStateOption));
  return ctx;
}

void keep_file(const Copy& c, Context& ctx, uint16_t handle, uint32_t length) {
  ctx.handle = handle;
  ctx.length = length;
  pc::mem::set16(data(c, kStateHandle), handle);
  pc::mem::set32(data(c, kStateLength), length);
}

void set_last_three(pc::FarPtr name, const char* three) {
  pc::FarPtr end = text_end(name);
  if (pc::mem::text_length(name) < 3) return;
  pc::mem::copy_in(end.plus(static_cast<uint16_t>(-3)), three, 3);
}

bool load_with_key_file(const Copy& c, Context& ctx) {
  uint16_t handle = 0;
  uint32_t length = 0;
  if (!OpenFile(ctx, ctx.name, kOpenRead, &handle, &length)) return false;
  keep_file(c, ctx, handle, length);
  set_last_three(ctx.name, "KEY");
  uint16_t key = 0;
  uint32_t key_length = 0;
  if (!OpenFile(ctx, ctx.name, kOpenRead, &key, &key_length)) {
    set_last_three(ctx.name, "DAT");
    CloseFile(ctx, handle);
    return false;
  }
  ctx.key_handle = key;
  ctx.key_length = key_length;
  pc::mem::set16(data(c, kStateKeyHandle), key);
  pc::mem::set32(data(c, kStateKeyLength), key_length);
  bool ok = ctx.program->load(ctx);
  CloseFile(ctx, key);
  set_last_three(ctx.name, ok ? "TLV" : "DAT");
  CloseFile(ctx, handle);
  return ok;
}

// The last load record of each add-in (a table of fixed size: one entry a
// program of the session).
struct KeptRecord {
  const Program* program = nullptr;
  LoadRecord record;
};
constexpr int kKeptRecords = 16;
KeptRecord g_kept[kKeptRecords];

void keep_record(const Program* program, const LoadRecord& record) {
  for (KeptRecord& k : g_kept) {
    if (k.program == program || k.program == nullptr) {
      k = KeptRecord{program, record};
      return;
    }
  }
}

// Load handler: true when the request is taken, with its result in `ok`.
bool load_handler(const Copy& c, const pc::Regs& r, bool* ok) {
  int match = match_name(*c.program, pc::far_ptr(r.es, r.di));
  if (match < 0) return false;
  Context ctx = make_context(c, r, match);
  pc::mem::set8(data(c, kStateMatch), ctx.match);
  BeginLoad(ctx, ctx.name);
  bool result = false;
  if (c.program->key_file) {
    result = load_with_key_file(c, ctx);
  } else {
    uint16_t handle = 0;
    uint32_t length = 0;
    if (OpenFile(ctx, ctx.name, kOpenRead, &handle, &length)) {
      keep_file(c, ctx, handle, length);
      result = c.program->load(ctx);
      CloseFile(ctx, handle);
    }
  }
  if (!result) pc::mem::set8(ctx.name, 0);
  keep_record(c.program, ctx.record);
  *ok = result;
  return true;
}

bool save_handler(const Copy& c, const pc::Regs& r, bool* ok) {
  int match = match_name(*c.program, pc::far_ptr(r.es, r.di));
  if (match < 0) return false;
  Context ctx = make_context(c, r, match);
  pc::mem::set8(data(c, kStateMatch), ctx.match);
  bool result = false;
  uint16_t handle = 0;
  uint32_t length = 0;
  if (c.program->save && OpenFile(ctx, ctx.name, kOpenCreate, &handle, &length)) {
    keep_file(c, ctx, handle, length);
    result = c.program->save(ctx);
    CloseFile(ctx, handle);
  }
  *ok = result;
  return true;
}

void request_entry(const Copy& c, pc::Regs& r) {
  pc::FarPtr save_area = data(c, kStateSaveArea);
  pc::save_regs(save_area, r);
  pc::mem::set_far(data(c, kStateSettings), pc::far_ptr(r.dx, r.si));
  bool ok = false;
  bool taken = false;
  if (r.ax == kRequestLoadFile) taken = load_handler(c, r, &ok);
  if (r.ax == kRequestSaveFile) taken = save_handler(c, r, &ok);
  r = pc::load_regs(save_area);
  if (taken) {
    r.carry = !ok;
    return;
  }
  // Pass on: the previous handler gets the request as it came.
  pc::FarPtr previous = pc::mem::get_far(pc::far_ptr(c.cs, kCodePrevious));
  if (!pc::far::call(previous, r)) r.carry = true;
}

// --- Start-up and the actions from the prompt.

enum class Action { kInstall, kStatus, kUnload };

Action scan_tail(const Copy& c) {
  pc::FarPtr tail = pc::far_ptr(c.psp, pc::dos::kPspTail);
  const Program& p = *c.program;
  uint16_t i = 0;
  auto at = [&](uint16_t k) -> uint8_t {
    return k < 127 ? upper_case(pc::mem::get8(tail.plus(k))) : kCr;
  };
  while (at(i) != kCr) {
    uint8_t ch = at(i++);
    if (ch == '?') return Action::kStatus;
    if (ch != '/') continue;
    uint8_t next = at(i);
    if (next == 'U') return Action::kUnload;
    bool option = false;
    for (uint8_t k = 0; k < p.option_count; ++k) {
      if (p.options[k].letter == next) {
        pc::mem::set8(data(c, kStateOption), p.options[k].value);
        option = true;
      }
    }
    if (option) ++i;  // any other character is examined again
  }
  return Action::kInstall;
}

void mark_stale(uint16_t data_segment) {
  pc::mem::set8(pc::far_ptr(data_segment, kDataSignature), kStaleMark);
}

void message(const Program& p, const char* rest) {
  print_line(std::string(p.name) + rest);
}

void install(const Copy& c, uint16_t parent) {
  if (install_check(c) != 0) {
    message(*c.program, " is installed.");
    pc::dos::terminate(c.psp, parent);
    return;
  }
  message(*c.program, " is loading.");
  pc::Regs r;
  pc::far::call(pc::far_ptr(c.cs, kCodeAttach), r);
  pc::mem::copy_in(pc::far_ptr(c.psp, kPspMark), kAddInMark, sizeof kAddInMark);
  pc::mem::set_far(pc::far_ptr(c.psp, kPspAttach), pc::far_ptr(c.cs, kCodeAttach));
  uint16_t keep = static_cast<uint16_t>((c.cs - c.psp) + pc::paragraphs_for(kCodeSize));
  pc::dos::keep_resident(c.psp, keep, parent);
}

void status(const Copy& c, uint16_t parent) {
  uint16_t resident = install_check(c);
  mark_stale(c.ds);
  message(*c.program, resident ? " is installed." : " is not installed.");
  print_line(std::string("Use /U to unload ") + c.program->name + ".");
  pc::dos::terminate(c.psp, parent);
}

void unload(const Copy& c, uint16_t parent) {
  uint16_t resident = install_check(c);
  if (resident == 0) {
    message(*c.program, " is not installed.");
    pc::dos::terminate(c.psp, parent);
    return;
  }
  message(*c.program, " is unloading.");
  uint16_t resident_data = pc::mem::get16(data(c, kStateResidentData));
  uint16_t resident_code = pc::mem::get16(data(c, kStateResidentCode));
  mark_stale(c.ds);
  mark_stale(resident_data);
  detach(c, resident_code);
  uint16_t env = pc::mem::get16(pc::far_ptr(resident, pc::dos::kPspEnvSegment));
  pc::dos::free_block(env);
  pc::dos::free_block(resident);
  pc::dos::terminate(c.psp, parent);
}

void startup(const Copy& c, uint16_t parent) {
  pc::mem::set16(data(c, kStatePsp), c.psp);
  print_banner(*c.program);
  pc::FarPtr first = data(c, kDataSignature);
  pc::mem::set8(first, static_cast<uint8_t>(pc::mem::get8(first) ^ 0x20));
  switch (scan_tail(c)) {
    case Action::kStatus:
      status(c, parent);
      break;
    case Action::kUnload:
      unload(c, parent);
      break;
    case Action::kInstall:
      install(c, parent);
      break;
  }
}

}  // namespace

int run_program(const Program& program, const char* tail) {
  uint16_t sig = signature_size(program);
  std::vector<uint8_t> image(kDataOwn + program.own_size, 0);
  std::memcpy(image.data() + kDataSignature, program.signature, sig);
  image[kStateOption] = program.default_option;
  uint16_t parent = pc::dos::current_psp();
  pc::dos::LoadedProgram lp;
  pc::dos::Result r = pc::dos::load_program(
      program.name, image.data(), static_cast<uint16_t>(image.size()), kCodeSize, tail, &lp);
  if (!r.ok()) {
    pc::dos::print_string("Program too big to fit in memory\r\n$");
    return 1;
  }
  // The loader fills in the two segment words after the signature.
  pc::mem::set16(pc::far_ptr(lp.data_segment, sig), lp.data_segment);
  pc::mem::set16(pc::far_ptr(lp.data_segment, static_cast<uint16_t>(sig + 2)), lp.code_segment);
  Copy copy{&program, lp.psp, lp.data_segment, lp.code_segment};
  pc::far::register_routine(pc::far_ptr(lp.code_segment, kCodeStartup),
                            [copy, parent](pc::Regs& regs) {
                              startup(copy, parent);
                              regs.ax = 0;
                            });
  pc::far::register_routine(pc::far_ptr(lp.code_segment, kCodeAttach),
                            [copy](pc::Regs&) { attach(copy); });
  pc::far::register_routine(pc::far_ptr(lp.code_segment, kCodeRequest),
                            [copy](pc::Regs& regs) { request_entry(copy, regs); });
  pc::Regs regs;
  pc::far::call(pc::far_ptr(lp.code_segment, kCodeStartup), regs);
  return regs.ax;
}

const LoadRecord& last_load(const Program& program) {
  static const LoadRecord kNone;
  for (const KeptRecord& k : g_kept) {
    if (k.program == &program) return k.record;
  }
  return kNone;
}

}  // namespace addin
