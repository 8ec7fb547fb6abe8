// Decompiler golden tests: macro file bytes and options in, exact text file
// bytes, return code and console text out. Every case runs twice, in
// process and through the real binary, and the layout checks of the macro
// file module must agree with the decompiler's verdict on it.
#include <gtest/gtest.h>

#include <optional>

#include "vornec/macro_file.h"
#include "vornec_test_support.h"

namespace {

using vornec_test::Bytes;
using vornec_test::words;

// A record: key, length word, odd-length description, body, terminator.
// `length` overrides the length word (0: the right one).
Bytes record(uint16_t key, const std::string& description, const Bytes& body, uint16_t length = 0) {
  const auto l = static_cast<uint16_t>(description.size());
  if (length == 0) length = static_cast<uint16_t>(2 + 1 + l + body.size());
  Bytes r = words({key, length});
  r.push_back(static_cast<char>(l));
  r += description;
  r += body;
  r += words({0});
  return r;
}

Bytes mac(const std::vector<Bytes>& records) {
  Bytes b = words({0x6D6D});
  for (const Bytes& r : records) b += r;
  return b + words({0});
}

Bytes repeat_word(uint16_t w, size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b += words({w});
  return b;
}

std::string repeat(char c, size_t n) {
  return std::string(n, c);
}

constexpr uint16_t kAltZ = 0x2C00, kAltX = 0x2D00, kAltC = 0x2E00, kHome = 0x4700, kKeyA = 0x1E61;
constexpr uint16_t kIf = 0xD600, kLoop = 0xD700, kEndLoop = 0xD800, kFt = 0x1400, kFe = 0x2100;

const Bytes kGoBody = words({kHome});
const Bytes kGoFile = mac({record(kAltZ, "Go ", kGoBody)});
const std::string kGoText = "[ASSIGN <ALT Z> Go ]\r\n<HOME>";
const std::string kZeroIfText = "[IF ZERO\r\n THEN ENDMACRO\r\n ELSE CONTINUE]\r\n";
const Bytes kZeroIf = words({kIf, 0xC324, kFt, kFe});

struct Case {
  const char* name;
  Bytes input;
  std::vector<std::string> options;
  std::optional<Bytes> text;  // the .TXT file; nullopt: not created (every failed run)
  int code;
  std::string console;  // after the banner
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const std::string kCorrupt = "ERROR: Corrupted macro file";
const std::string kBadDescriptor = "ERROR: Corrupted descriptor size";

std::vector<Case> cases() {
  std::vector<Case> c;
  // --- The worked examples.
  c.push_back({"empty_file_of_no_macros", words({0x6D6D, 0}), {}, "", 0, ""});
  c.push_back({"alt_z_go_default_width", kGoFile, {}, kGoText, 0, ""});
  c.push_back({"alt_z_go_w21", kGoFile, {"/W21"}, kGoText, 0, ""});
  c.push_back({"alt_z_go_w255", kGoFile, {"/W255"}, kGoText, 0, ""});
  c.push_back({"alt_z_go_w0", kGoFile, {"/W0"}, kGoText, 0, ""});
  // A line that fills just before a fixed line end is followed by an empty line.
  c.push_back({"alt_z_go_w20", kGoFile, {"/W20"}, "[ASSIGN <ALT Z> Go ]\r\n\r\n<HOME>", 0, ""});
  c.push_back({"alt_z_go_w10", kGoFile, {"/W10"}, "[ASSIGN <A\r\nLT Z> Go ]\r\n\r\n<HOME>", 0, ""});
  // --- Width control on a long body.
  const Bytes long_body = mac({record(kAltZ, "Go ", repeat_word(kKeyA, 80))});
  c.push_back({"long_body_w0_one_line",
               long_body,
               {"/W0"},
               "[ASSIGN <ALT Z> Go ]\r\n" + repeat('a', 80),
               0,
               ""});
  c.push_back({"long_body_default_70",
               long_body,
               {},
               "[ASSIGN <ALT Z> Go ]\r\n" + repeat('a', 70) + "\r\n" + repeat('a', 10),
               0,
               ""});
  c.push_back({"long_body_w300_is_44",
               long_body,
               {"/W300"},
               "[ASSIGN <ALT Z> Go ]\r\n" + repeat('a', 44) + "\r\n" + repeat('a', 36),
               0,
               ""});
  // --- Escapes: [ < ; \ " get a backslash, ] and > do not.
  c.push_back({"escapes",
               mac({record(kAltZ, "Go ",
                           words({kKeyA, 0x3920, 0x1A5B, 0x273B, 0x333C, 0x2B5C, 0x2822, 0x343E,
                                  0x1B5D}))}),
               {},
               "[ASSIGN <ALT Z> Go ]\r\na<SPC>\\[\\;\\<\\\\\\\">]",
               0,
               ""});
  // --- key_text rules 1 to 8 in a body.
  c.push_back({"key_text_rules",
               mac({record(kAltZ, "Go ",
                           words({0x0061, 0x000D, 0x1C0D, 0x0F00, 0x7300, 0x8500, 0x2F16, 0x001C,
                                  0x0020, 0x001B, 0x0100, 0x1200 | 0x20, 0xD900}))}),
               {"/W0"},
               "[ASSIGN <ALT Z> Go ]\r\na<CR><CR><BACKTAB><CTRL LF><What?><CTRL V><CTRL "
               "\\\\><SPC><CTRL \\[><What?> <OTHER>",
               0,
               ""});
  // --- Descriptions: stored pad blank, empty (one blank), 25 characters,
  // "]" and "\" unescaped.
  c.push_back({"description_empty",
               mac({record(kAltZ, " ", Bytes())}),
               {},
               "[ASSIGN <ALT Z>  ]\r\n",
               0,
               ""});
  c.push_back({"description_25",
               mac({record(kAltZ, "abcdefghijklmnopqrstuvwxy", Bytes())}),
               {"/W0"},
               "[ASSIGN <ALT Z> abcdefghijklmnopqrstuvwxy]\r\n",
               0,
               ""});
  c.push_back({"description_unescaped",
               mac({record(kAltZ, "a]\\", Bytes())}),
               {},
               "[ASSIGN <ALT Z> a]\\]\r\n",
               0,
               ""});
  // --- Conditionals.
  c.push_back({"if_without_else_at_column_0",
               mac({record(kAltZ, "If ", kZeroIf)}),
               {},
               "[ASSIGN <ALT Z> If ]\r\n" + kZeroIfText,
               0,
               ""});
  c.push_back({"if_mid_line",
               mac({record(kAltZ, "If ", words({kKeyA}) + kZeroIf + words({kKeyA}))}),
               {},
               "[ASSIGN <ALT Z> If ]\r\na\r\n" + kZeroIfText + "a",
               0,
               ""});
  c.push_back(
      {"if_nextkey_run",
       mac({record(kAltZ, "If ", words({kIf, 0xC004, 0x1579, 0x1E00, kFe}))}),
       {},
       "[ASSIGN <ALT Z> If ]\r\n[IF NEXTKEY(y)\r\n THEN RUN(<ALT A>)\r\n ELSE CONTINUE]\r\n",
       0,
       ""});
  c.push_back(
      {"every_condition_and_action",
       mac({record(kAltZ, "All",
                   words({kIf,      0xC112, 0x4800, 0x3000, kFe,                     // CURSORKEY
                          kIf,      0xC230, kFt,    0x3B00,                          // OCCUPIED
                          kIf,      0xC441, 0x1E41, 0x0231, 0x333C, 0x0B30, 0x1C0D,  // FORMULA
                          kFt,      0x2E00,                                          //
                          kLoop,                                                     //
                          kIf,      0xC552, kFt,    kFe,                             // FOUND
                          kIf,      0xC645, kFt,    kFe,                             // WITHNOTE
                          kIf,      0xC723, kFt,    kFe,                             // TEXTEND
                          kIf,      0xC854, kFt,    kFe,                             // THREED
                          kEndLoop,                                                  //
                          kIf,      0x0324, kFt,    kFe}))}),  // bits 15 and 14 are not looked at
       {},
       "[ASSIGN <ALT Z> All]\r\n"
       "[IF CURSORKEY(<UP>)\r\n THEN GOTO(<ALT B>)\r\n ELSE ENDMACRO]\r\n"
       "[IF OCCUPIED\r\n THEN QUITMACROS\r\n ELSE RUN(<F1>)]\r\n"
       "[IF (A1<0)\r\n THEN CONTINUE\r\n ELSE GOTO(<ALT C>)]\r\n"
       "<LOOP>\r\n"
       "[IF FOUND\r\n THEN LOOPEXIT\r\n ELSE ENDMACRO]\r\n"
       "[IF WITHNOTE\r\n THEN CONTINUE\r\n ELSE LOOPEXIT]\r\n"
       "[IF TEXTEND\r\n THEN ENDMACRO\r\n ELSE QUITMACROS]\r\n"
       "[IF THREED\r\n THEN LOOPEXIT\r\n ELSE CONTINUE]\r\n"
       "<ENDLOOP>\r\n" +
           kZeroIfText,
       0,
       ""});
  // --- Loops at column 0 and not.
  c.push_back({"loops",
               mac({record(kAltZ, "Lp ", words({kLoop, kLoop, kKeyA, kEndLoop, kKeyA, kEndLoop}))}),
               {},
               "[ASSIGN <ALT Z> Lp ]\r\n<LOOP>\r\n<LOOP>\r\na\r\n<ENDLOOP>\r\na\r\n<ENDLOOP>\r\n",
               0,
               ""});
  // --- Between records exactly one empty line, whatever ended the body.
  c.push_back(
      {"three_records",
       mac({record(kAltZ, "Go ", kGoBody), record(kAltX, "If ", kZeroIf),
            record(kAltC, "c", Bytes())}),
       {},
       kGoText + "\r\n\r\n[ASSIGN <ALT X> If ]\r\n" + kZeroIfText + "\r\n[ASSIGN <ALT C> c]\r\n",
       0,
       ""});
  // --- Records that end early or late.
  c.push_back({"terminator_early",
               mac({record(kAltZ, "Go ", kGoBody, 10)}),
               {},
               std::nullopt,
               1,
               kCorrupt});
  c.push_back({"terminator_late",
               mac({record(kAltZ, "Go ", words({kHome, kHome}), 8)}),
               {},
               std::nullopt,
               1,
               kCorrupt});
  c.push_back({"second_record_terminator_one_word_late",
               mac({record(kAltZ, "Go ", kGoBody), record(kAltX, "Go ", words({kHome, kHome}), 8)}),
               {},
               std::nullopt,
               1,
               kCorrupt});
  // An error after whole 256-byte blocks were written leaves no text file.
  c.push_back(
      {"error_after_a_full_block",
       mac({record(kAltZ, "Go ", repeat_word(kKeyA, 300)), record(kAltX, "Go ", kGoBody, 10)}),
       {"/W0"},
       std::nullopt,
       1,
       kCorrupt});
  c.push_back({"length_odd_still_counts_words",
               mac({record(kAltZ, "Go ", kGoBody, 9)}),
               {},
               kGoText,
               0,
               ""});
  // --- Descriptor sizes.
  c.push_back({"description_length_even",
               mac({record(kAltZ, "Go", kGoBody)}),
               {},
               std::nullopt,
               1,
               kBadDescriptor});
  c.push_back({"description_length_above_r_minus_1",
               mac({record(kAltZ, "Go ", Bytes(), 3)}),
               {},
               std::nullopt,
               1,
               kBadDescriptor});
  c.push_back({"description_length_r_minus_1",
               mac({record(kAltZ, "Go ", Bytes(), 4)}),
               {},
               std::nullopt,
               1,
               kCorrupt});
  // --- Files cut short: missing words read as 0x0000.
  c.push_back({"signature_only", words({0x6D6D}), {}, "", 0, ""});
  c.push_back({"end_word_missing", kGoFile.substr(0, 14), {}, kGoText, 0, ""});
  c.push_back({"terminator_and_end_word_missing", kGoFile.substr(0, 12), {}, kGoText, 0, ""});
  c.push_back({"cut_in_body",
               mac({record(kAltZ, "Go ", words({kKeyA, kKeyA, kKeyA}))}).substr(0, 12),
               {},
               std::nullopt,
               1,
               kCorrupt});
  c.push_back({"cut_in_descriptor", kGoFile.substr(0, 6), {}, std::nullopt, 1, kBadDescriptor});
  c.push_back({"empty_file", "", {}, std::nullopt, 1, "ERROR: Not a valid macro file"});
  c.push_back({"one_byte", "m", {}, std::nullopt, 1, "ERROR: Not a valid macro file"});
  c.push_back({"wrong_signature",
               words({0x6D6E, 0}),
               {},
               std::nullopt,
               1,
               "ERROR: Not a valid macro file"});
  // --- Files over 4096 bytes: only the first 4096 are read.
  {
    // The end word ends at byte 4096; a record after it is never seen.
    const Bytes full = mac({record(kAltZ, " ", repeat_word(kKeyA, 2042))});
    c.push_back({"exactly_4096_then_more",
                 full + record(kAltX, "Go ", kGoBody) + words({0}),
                 {"/W0"},
                 "[ASSIGN <ALT Z>  ]\r\n" + repeat('a', 2042),
                 0,
                 ""});
    // The last record's terminator ends at byte 4096: the buffer's end is a
    // record boundary and reads as the end word.
    const Bytes to_end = words({0x6D6D}) + record(kAltZ, " ", repeat_word(kKeyA, 2043));
    c.push_back({"record_ends_at_4096",
                 to_end + record(kAltX, "Go ", kGoBody) + words({0}),
                 {"/W0"},
                 "[ASSIGN <ALT Z>  ]\r\n" + repeat('a', 2043),
                 0,
                 ""});
    // A record that runs past the buffer is corrupt, and nothing beyond
    // byte 4096 is read.
    const Bytes past = mac({record(kAltZ, " ", repeat_word(kKeyA, 2100))});
    c.push_back({"record_runs_past_4096", past, {"/W0"}, std::nullopt, 1, kCorrupt});
  }
  // --- Codes no writer stores.
  c.push_back({"condition_code_9",
               mac({record(kAltZ, "If ", words({kIf, 0xC924, kFt, kFe}))}),
               {},
               std::nullopt,
               1,
               kCorrupt});
  c.push_back({"condition_bits_13_12",
               mac({record(kAltZ, "If ", words({kIf, 0xF324, kFt, kFe}))}),
               {},
               std::nullopt,
               1,
               kCorrupt});
  c.push_back({"then_action_6",
               mac({record(kAltZ, "If ", words({kIf, 0xC364, kFt, kFe}))}),
               {},
               std::nullopt,
               1,
               kCorrupt});
  c.push_back({"else_action_15",
               mac({record(kAltZ, "If ", words({kIf, 0xC34F, kFt, kFe}))}),
               {},
               std::nullopt,
               1,
               kCorrupt});
  return c;
}

class DecompilerGolden : public ::testing::TestWithParam<Case> {};

void expect_outcome(const Case& c, const vornec_test::RunResult& r, const std::string& console) {
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.console, console);
  if (c.text) {
    ASSERT_TRUE(vornec_test::exists("keys.txt"));
    EXPECT_EQ(vornec_test::read_file("keys.txt"), *c.text);
  } else {
    EXPECT_FALSE(vornec_test::exists("keys.txt"));
  }
  // Nothing but the macro file and the text of a finished run.
  std::set<std::string> files = {"keys.mac"};
  if (c.text) files.insert("keys.txt");
  EXPECT_EQ(vornec_test::files_here(), files);
}

TEST_P(DecompilerGolden, InProcess) {
  const Case& c = GetParam();
  vornec_test::TempDir dir;
  vornec_test::write_file("keys.mac", c.input);
  std::vector<std::string> args = {"keys.mac"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  expect_outcome(c, vornec_test::run_in_process(args), vornec_test::banner() + c.console);
}

TEST_P(DecompilerGolden, Binary) {
  const Case& c = GetParam();
  vornec_test::TempDir dir;
  vornec_test::write_file("keys.mac", c.input);
  std::vector<std::string> args = {"KEYS.MAC"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  // Standard output shows CR LF as LF, and the launcher ends an open line.
  std::string out = vornec_test::as_stdout(vornec_test::banner() + c.console);
  if (out.back() != '\n') out += '\n';
  expect_outcome(c, vornec_test::run_binary(args), out);
}

// The reader's checks of the layout module give the decompiler's verdict.
TEST_P(DecompilerGolden, LayoutChecksAgree) {
  const Case& c = GetParam();
  uint8_t buffer[vornec::kMacBufferSize] = {};
  for (size_t i = 0; i < c.input.size() && i < sizeof buffer; ++i)
    buffer[i] = static_cast<uint8_t>(c.input[i]);
  const vornec::MacCheck check = vornec::check_macro_file(buffer, sizeof buffer, nullptr);
  std::string verdict;
  switch (check) {
    case vornec::MacCheck::kOk:
      verdict = "";
      break;
    case vornec::MacCheck::kNotMacroFile:
      verdict = "ERROR: Not a valid macro file";
      break;
    case vornec::MacCheck::kBadDescriptor:
      verdict = kBadDescriptor;
      break;
    default:
      verdict = kCorrupt;
      break;
  }
  EXPECT_EQ(verdict, c.console);
}

INSTANTIATE_TEST_SUITE_P(Files, DecompilerGolden, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A formula with no end in the file reads the zeros behind it up to the
// buffer's end and stops there: corrupt, and the text written in whole
// blocks before goes with the temporary file.
TEST(DecompilerBounds, FormulaWithoutEndStopsAtBufferEnd) {
  vornec_test::TempDir dir;
  // Alt Z "Go ", a length far beyond the file, then [IF ( and one "A".
  const Bytes file = words({0x6D6D, kAltZ, 100, 0x4703, 0x206F, kIf, 0xC444, 0x1E41});
  vornec_test::write_file("keys.mac", file);
  const auto r = vornec_test::run_in_process({"keys.mac"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.console, vornec_test::banner() + kCorrupt);
  EXPECT_EQ(vornec_test::files_here(), (std::set<std::string>{"keys.mac"}));
}

}  // namespace
