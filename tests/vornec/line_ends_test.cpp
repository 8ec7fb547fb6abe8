// Sources written with bare line feeds (as Linux editors write them) read as
// if their lines ended in CR LF: the same .TMP file (with CR LF line ends),
// the same macro file and the same error positions as their CR LF twins.
// Files with CR LF line ends read exactly as before, also where a 256-byte
// block ends between a carriage return and its line feed.
#include <gtest/gtest.h>

#include "compile_test_support.h"

namespace {

using compile_test::at_line;
using compile_test::Bytes;
using compile_test::compile;
using compile_test::lines;

using Files = std::vector<std::pair<std::string, Bytes>>;

// `text` with every CR LF made a bare LF.
Bytes lf_only(const Bytes& text) {
  Bytes out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

Files lf_only(const Files& files) {
  Files out;
  for (const auto& f : files) out.emplace_back(f.first, lf_only(f.second));
  return out;
}

// --- Whole compilations: LF-only twins of CR LF sources --------------------

struct Twin {
  const char* what;
  Bytes source;  // with CR LF line ends; its twin has bare LFs
  Files files = {};
  std::vector<std::string> options = {};
};

std::vector<Twin> twins() {
  return {
      {"comments end at the line end",
       lines({"; a comment", "[ASSIGN a] Go ; not a comment in a description?", "<Home> ; keys",
              "x ; more", "[ASSIGN b]", "y"})},
      {"definitions with and without parameters",
       lines({"#DEFINE HOME <Home>", "#define MOVE(N) <Right>N", "[ASSIGN a]", "HOME HOME",
              "MOVE(3) MOVE (3)"})},
      {"continued definition",
       lines({"#DEFINE F(A) <Home>\\", "A\\", "<End>", "[ASSIGN a]", "F(x)"})},
      {"argument list over lines", lines({"#DEFINE F(A,B) A B", "[ASSIGN a] F(x,", "", "y)", "z"})},
      {"strings and escapes", lines({"[ASSIGN a]", "\"abc\" \\; \\\" \"a;b\"", "\\\\"})},
      {"conditionals and loops",
       lines({"[ASSIGN <Alt Z> Test]", "[IF NextKey(<Esc>) THEN EndMacro ELSE Continue]", "<Loop>",
              "x", "<EndLoop>"})},
      {"inclusion",
       lines({"[ASSIGN a]", "#INCLUDE inc.txt", "x"}),
       {{"inc.txt", lines({"#DEFINE K <Home>", "K y"})}}},
      {"inclusion, the included file without a last line end",
       lines({"[ASSIGN a]", "#INCLUDE inc.txt", "x"}),
       {{"inc.txt", "y\r\nz"}}},
      {"no preprocessor", lines({"; comment", "[ASSIGN a]", "x ; comment", "y"}), {}, {"/N"}},
      {"line feed first", "\r\n[ASSIGN a]\r\nx"},
  };
}

TEST(LineEndTwins, SameMacroFileAndTmpAsTheCrLfSource) {
  for (const Twin& t : twins()) {
    SCOPED_TRACE(t.what);
    std::vector<std::string> options = t.options;
    options.push_back("/K");
    const compile_test::Outcome crlf = compile(t.source, options, t.files);
    ASSERT_EQ(crlf.code, 0) << crlf.console;
    const compile_test::Outcome lf = compile(lf_only(t.source), options, lf_only(t.files));
    EXPECT_EQ(lf.code, 0) << lf.console;
    EXPECT_EQ(lf.console, crlf.console);
    EXPECT_EQ(lf.mac, crlf.mac);
    // The .TMP file has CR LF line ends whichever the source had.
    EXPECT_EQ(lf.tmp_exists, crlf.tmp_exists);
    EXPECT_EQ(lf.tmp, crlf.tmp);
  }
}

TEST(LineEndTwins, TmpOfABareLfSourceHasCrLfLineEnds) {
  const compile_test::Outcome o = compile("#DEFINE A x\\\ny\n[ASSIGN a]\nA\n;c\n", {"/K"}, {});
  EXPECT_EQ(o.code, 0) << o.console;
  EXPECT_EQ(o.tmp, "\r\n\r\n[ASSIGN a]\r\nxy\r\n;c\r\n");
}

TEST(LineEndTwins, TheShippedExample) {
  const std::string examples = std::string(SUITE_SOURCE_DIR) + "/examples/";
  const Bytes source = vornec_test::read_file(examples + "keys.src");
  ASSERT_NE(source.find("\r\n"), Bytes::npos);
  vornec_test::TempDir dir;
  vornec_test::write_file("keys.src", lf_only(source));
  const vornec_test::RunResult r = vornec_test::run_binary({"keys.src"});
  EXPECT_EQ(r.code, 0) << r.console;
  EXPECT_EQ(vornec_test::read_file("keys.mac"), vornec_test::read_file(examples + "keys.mac"));
}

// Mixed line ends, and CR LF pairs split by a block boundary, in a source
// without directives: the .TMP file is the source with each bare LF made
// CR LF, and never an extra line end.
TEST(LineEndTwins, TmpAtEveryBlockPosition) {
  for (size_t pad = 250; pad <= 262; ++pad) {
    const Bytes before(pad, 'p');
    for (const char* tail : {"\r\nx\ny\r\nz", "\nx\r\ny\n\nz", "\n\r\n\n"}) {
      const Bytes source = before + tail;
      const compile_test::Outcome o = compile(source, {"/K"});
      Bytes expected;
      for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\n' && (i == 0 || source[i - 1] != '\r')) expected += '\r';
        expected += source[i];
      }
      EXPECT_EQ(o.tmp, expected) << pad << " " << tail;
    }
  }
}

// An #INCLUDE line of a bare-LF source at every position of the first block
// boundary: the included text takes the place of the line's text, followed
// by the line's line end, once.
TEST(LineEndTwins, IncludeAtEveryBlockPosition) {
  for (size_t pad = 230; pad <= 262; ++pad) {
    const Bytes before(pad, 'p');
    const Bytes source = before + "\n#INCLUDE inc.txt\nafter\n";
    const compile_test::Outcome o = compile(source, {"/K"}, {{"inc.txt", "in1\nin2"}});
    EXPECT_EQ(o.tmp, before + "\r\nin1\r\nin2\r\nafter\r\n") << pad;
  }
}

// --- Error positions in bare-LF sources ------------------------------------

TEST(LineEndErrors, PositionsAreTheSourceLines) {
  // The inclusion on line 10, an error on line 12 after it.
  const Bytes with_include =
      lines({"[ASSIGN a]", "", "", "", "", "", "", "", "", "#INCLUDE inc.txt", "x", "<Sp>"});
  const struct {
    const char* what;
    Bytes source;  // CR LF; run as its bare-LF twin
    std::string console;
    Files files = {};
    std::vector<std::string> options = {};
  } cases[] = {
      {"third line", lines({"[ASSIGN a]", "; <Sp>", "<Sp>"}),
       at_line("KEYS.TXT", 3, "Special key not recognized")},
      {"after a comment", lines({"; c", "", "x"}),
       at_line("KEYS.TXT", 3, "Must not have any keys before first [ASSIGN")},
      {"in an included file",
       with_include,
       at_line("inc.txt", 3, "Special key not recognized"),
       {{"inc.txt", lines({"x", "y", "<Sp>"})}}},
      {"after an inclusion",
       with_include,
       at_line("KEYS.TXT", 12, "Special key not recognized"),
       {{"inc.txt", lines({"x", "y", "z"})}}},
      {"after a continued definition",
       lines({"#DEFINE A <Home>", "#DEFINE B(X) X \\", "   X", "[ASSIGN a] A B(1)", "<Sp>"}),
       at_line("KEYS.TXT", 5, "Special key not recognized")},
      {"preprocessor error", lines({"#DEFINE F(A) x", "[ASSIGN a]", "", "F(1,2)"}),
       at_line("KEYS.TXT", 4, "Number of parameters different from definition")},
      {"definition without a closing parenthesis", lines({"", "#DEFINE F(", "x"}),
       at_line("KEYS.TXT", 2, "End of line in #DEFINE parameter list")},
      {"without the preprocessor",
       lines({"[ASSIGN a]", "", "<Sp>"}),
       at_line("KEYS.TXT", 3, "Special key not recognized"),
       {},
       {"/N"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const compile_test::Outcome crlf = compile(c.source, c.options, c.files);
    EXPECT_EQ(crlf.code, 1);
    EXPECT_EQ(crlf.console, c.console);
    const compile_test::Outcome lf = compile(lf_only(c.source), c.options, lf_only(c.files));
    EXPECT_EQ(lf.code, 1);
    EXPECT_EQ(lf.console, c.console);
    EXPECT_FALSE(lf.mac_exists);
    EXPECT_FALSE(lf.tmp_exists);
  }
}

}  // namespace
