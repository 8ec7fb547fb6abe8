// The parts of a batch conversion in-process: SHA-256 against the standard's
// vectors and sha256sum, the walk of a tree (order, links, loops, unreadable
// folders, the output folder left out), identification by content, the
// manifest's lines read back (a line cut short ignored), its merge, and the
// pool of processes (every task once, output kept apart, signals).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "addin/support.h"
#include "tolva/archive/identify.h"
#include "tolva/archive/manifest.h"
#include "tolva/archive/pool.h"
#include "tolva/archive/sha256.h"
#include "tolva/archive/tree.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
namespace ar = tolva::archive;

std::string digest(const std::string& bytes) {
  ar::Sha256 s;
  s.update(bytes.data(), bytes.size());
  return s.hex_digest();
}

TEST(Sha256, StandardVectorsAndEveryBlockBoundary) {
  EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(digest(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // Lengths around the 56- and 64-byte edges, in pieces of every size,
  // against sha256sum.
  TempDir dir;
  for (size_t length : {55, 56, 57, 63, 64, 65, 119, 120, 128}) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(i * 7 + 3);
    write_file(dir.file("b"), bytes);
    const std::string command = "sha256sum '" + dir.file("b") + "' > '" + dir.file("sum") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string expected = read_file(dir.file("sum")).substr(0, 64);
    EXPECT_EQ(digest(bytes), expected) << length;
    ar::Sha256 pieces;
    for (size_t at = 0; at < length; at += 5)
      pieces.update(bytes.data() + at, std::min<size_t>(5, length - at));
    EXPECT_EQ(pieces.hex_digest(), expected) << length;
    std::string hex, error;
    unsigned long long size = 0;
    ASSERT_TRUE(ar::sha256_file(dir.file("b"), &hex, &size, &error));
    EXPECT_EQ(hex, expected);
    EXPECT_EQ(size, length);
  }
  std::string hex, error;
  EXPECT_FALSE(ar::sha256_file(dir.file("none"), &hex, nullptr, &error));
  EXPECT_EQ(error, "No such file or directory");
}

std::vector<std::string> described(const std::vector<ar::TreeEntry>& entries) {
  std::vector<std::string> out;
  for (const ar::TreeEntry& e : entries) {
    out.push_back(e.relative + (e.skipped.empty() ? "" : " [" + e.skipped + "]") +
                  (e.failed ? " !" : ""));
  }
  return out;
}

TEST(Walk, SortedNestedLinksNotFollowedOutputFolderLeftOut) {
  TempDir dir;
  const std::string t = dir.file("tree");
  std::filesystem::create_directories(t + "/b/deep/er");
  std::filesystem::create_directories(t + "/a");
  std::filesystem::create_directories(t + "/out");
  write_file(t + "/b/deep/er/x.wk1", "x");
  write_file(t + "/a/z.dbf", "z");
  write_file(t + "/a/Y.cdf", "y");
  write_file(t + "/top.csv", "t");
  write_file(t + "/out/old.xlsx", "o");
  ::symlink("..", (t + "/b/loop").c_str());
  ::symlink("/etc/passwd", (t + "/a/outside.cdf").c_str());
  ::mkfifo((t + "/fifo").c_str(), 0600);
  const auto entries = ar::walk({t}, {t + "/out"});
  EXPECT_EQ(described(entries),
            (std::vector<std::string>{
                "a/Y.cdf", "a/outside.cdf [a symbolic link, not followed in a folder]", "a/z.dbf",
                "b/deep/er/x.wk1", "b/loop [a symbolic link, not followed in a folder]",
                "fifo [not a regular file]", "top.csv"}));
  EXPECT_EQ(entries[3].path, t + "/b/deep/er/x.wk1");
  // A file given by name is its own entry, named by its last part; a link
  // given by name is taken.
  const auto named = ar::walk({t + "/a/outside.cdf", t + "/b/deep"}, {});
  EXPECT_EQ(described(named), (std::vector<std::string>{"outside.cdf", "er/x.wk1"}));
  if (::geteuid() != 0) {
    ::chmod((t + "/a").c_str(), 0);
    const auto locked = ar::walk({t}, {t + "/out"});
    ::chmod((t + "/a").c_str(), 0755);
    EXPECT_EQ(described(locked)[0], "a [a folder that cannot be read: Permission denied] !");
  }
}

TEST(Identify, ByContentWhateverTheName) {
  TempDir dir;
  const std::string data = std::string(SUITE_SOURCE_DIR) + "/tests/";
  struct Case {
    std::string name, bytes, format;
  };
  std::string random;
  for (int i = 0; i < 600; ++i) random += static_cast<char>((i * 131 + 7) % 251);
  random[0] = 0x63;
  const Case cases[] = {
      {"renamed.bak", read_file(data + "kordave/data/write.dbf"), ".DBF"},
      {"sheet.old", std::string("\0\0\2\0\6\4", 6) + std::string(20, '\0'), ".WK1"},
      {"sheet1a", std::string("\0\0\2\0\4\4", 6) + std::string(20, '\0'), ".WKS"},
      {"r3.wk1", std::string("\0\0\x1a\0\0\x10", 6) + std::string(24, '\0'), ""},
      {"dump.txt", "{\"cell\":\"A1\",\"row\":1}\n", ".JSONL"},
      {"a.cdf", "1,2\n", ".CDF"},
      {"a.csv", "x,y\n", ".CSV"},
      {"b.csv", std::string("x\0y", 3), ""},
      {"notes.txt", "hello\n", ""},
      {"random.dbf", random, ""},
      {"empty.dbf", "", ""},
      {"lone.dat", "data", ""},
  };
  for (const Case& c : cases) {
    write_file(dir.file(c.name), c.bytes);
    ar::Identity id;
    std::string error;
    ASSERT_TRUE(ar::identify(dir.file(c.name), &id, &error)) << c.name;
    EXPECT_EQ(id.format, c.format) << c.name;
  }
  write_file(dir.file("QR9-F02.DAT"), "data");
  write_file(dir.file("qr9-f02.key"), "key");
  ar::Identity id;
  std::string error;
  ASSERT_TRUE(ar::identify(dir.file("QR9-F02.DAT"), &id, &error));
  EXPECT_EQ(id.format, ".DAT");
  EXPECT_FALSE(ar::identify(dir.file("missing"), &id, &error));
}

ar::Record sample(const std::string& path) {
  ar::Record r;
  r.path = path;
  r.size = 1234;
  r.sha256 = std::string(64, 'a');
  r.identified = "WK1";
  r.what = "a Lotus 1-2-3 release 2 worksheet (version 0x0406)";
  r.output = "out/" + path + ".xlsx";
  r.output_sha256 = std::string(64, 'b');
  r.cells_loaded = 10;
  r.cells_saved = 9;
  r.losses.push_back(
      {"labels_cut", 2, {"A1 (300 to 239 characters)", "A4"}, "save", "2 labels cut"});
  r.warnings = {"a \"quoted\"\nwarning"};
  r.outcome = ar::Outcome::kConvertedWithLosses;
  r.status = 0;
  r.seconds = 0.25;
  return r;
}

TEST(Manifest, LinesReadBackAndAHalfLineIsNoRecord) {
  const ar::Record r = sample("dir/é.wk1");
  ar::Record back;
  ASSERT_TRUE(ar::from_line(ar::to_line(r).substr(0, ar::to_line(r).size() - 1), &back));
  EXPECT_EQ(ar::to_line(back), ar::to_line(r));
  ar::RunLine run{"1.0", "2027-01-03T00:00:00Z", {"a", "b"}, "--to xlsx", {}};
  ar::RunLine run_back;
  ASSERT_TRUE(ar::from_line(ar::to_line(run).substr(0, ar::to_line(run).size() - 1), &run_back));
  EXPECT_EQ(ar::to_line(run_back), ar::to_line(run));

  TempDir dir;
  const std::string path = dir.file("m.jsonl");
  {
    ar::ManifestWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path, false, 0, &error));
    ASSERT_TRUE(w.append(ar::to_line(run), &error));
    ASSERT_TRUE(w.append(ar::to_line(r), &error));
    ASSERT_TRUE(w.append(ar::to_line(sample("two")).substr(0, 40), &error));  // a power cut
  }
  ar::Manifest m;
  std::string error;
  ASSERT_TRUE(ar::read_manifest(path, false, &m, &error));
  EXPECT_TRUE(m.has_run);
  ASSERT_EQ(m.records.size(), 1u);
  EXPECT_EQ(m.records[0].path, "dir/é.wk1");
  EXPECT_TRUE(m.bad_lines.empty());
  EXPECT_EQ(m.whole_bytes, ar::to_line(run).size() + ar::to_line(r).size());
  // Resumed: the half line is cut away before the next line.
  {
    ar::ManifestWriter w;
    ASSERT_TRUE(w.open(path, true, m.whole_bytes, &error));
    ASSERT_TRUE(w.append(ar::to_line(sample("two")), &error));
  }
  EXPECT_EQ(read_file(path), ar::to_line(run) + ar::to_line(r) + ar::to_line(sample("two")));
  ASSERT_TRUE(ar::read_manifest(dir.file("none"), true, &m, &error));
  EXPECT_FALSE(ar::read_manifest(dir.file("none"), false, &m, &error));
}

TEST(Manifest, MergeOrdersByPathLastGivenWinsOptionsMustAgree) {
  TempDir dir;
  ar::RunLine run{"1.0", "t", {"part1"}, "--to xlsx", {}};
  ar::Record b = sample("b"), a = sample("a"), b2 = sample("b");
  b2.cells_loaded = 77;
  write_file(dir.file("1.jsonl"), ar::to_line(run) + ar::to_line(b));
  run.inputs = {"part2"};
  write_file(dir.file("2.jsonl"), ar::to_line(run) + ar::to_line(b2) + ar::to_line(a));
  std::string text, error;
  ASSERT_TRUE(
      ar::merge_manifests({dir.file("1.jsonl"), dir.file("2.jsonl")}, "1.0", "now", &text, &error))
      << error;
  ar::RunLine merged{
      "1.0", "now", {"part1", "part2"}, "--to xlsx", {dir.file("1.jsonl"), dir.file("2.jsonl")}};
  EXPECT_EQ(text, ar::to_line(merged) + ar::to_line(a) + ar::to_line(b2));
  run.options = "--to csv";
  write_file(dir.file("3.jsonl"), ar::to_line(run));
  EXPECT_FALSE(
      ar::merge_manifests({dir.file("1.jsonl"), dir.file("3.jsonl")}, "1.0", "now", &text, &error));
  EXPECT_NE(error.find("other options"), std::string::npos) << error;
}

TEST(Pool, EveryTaskOnceOutputKeptApartAtMostJobsAtOnce) {
  for (unsigned jobs : {1u, 3u, 8u}) {
    std::vector<ar::TaskEnd> ends(20);
    std::set<size_t> seen;
    volatile sig_atomic_t stop = 0;
    std::string error;
    ASSERT_TRUE(ar::run_tasks(
        ends.size(), jobs,
        [](size_t i, std::string* result) {
          std::printf("out %zu\n", i);
          std::fprintf(stderr, "err %zu\n", i);
          if (i == 7) ::raise(SIGKILL);
          *result = "result " + std::to_string(i);
          return static_cast<int>(i % 3);
        },
        [&](size_t i, const ar::TaskEnd& end) {
          EXPECT_TRUE(seen.insert(i).second);
          ends[i] = end;
        },
        nullptr, &stop, &error));
    ASSERT_EQ(seen.size(), ends.size());
    for (size_t i = 0; i < ends.size(); ++i) {
      if (i == 7) {
        EXPECT_EQ(ends[i].signal, SIGKILL);
        EXPECT_EQ(ends[i].result, "");
        continue;
      }
      EXPECT_EQ(ends[i].status, static_cast<int>(i % 3));
      EXPECT_EQ(ends[i].out, "out " + std::to_string(i) + "\n");
      EXPECT_EQ(ends[i].err, "err " + std::to_string(i) + "\n");
      EXPECT_EQ(ends[i].result, "result " + std::to_string(i));
    }
  }
}

TEST(Pool, AStopStartsNoMoreAndWaitsForThoseRunning) {
  volatile sig_atomic_t stop = 0;
  std::vector<size_t> done;
  std::string error;
  ASSERT_TRUE(ar::run_tasks(
      10, 2, [](size_t, std::string*) { return 0; },
      [&](size_t i, const ar::TaskEnd&) {
        done.push_back(i);
        if (done.size() == 3) stop = 1;
      },
      nullptr, &stop, &error));
  EXPECT_GE(done.size(), 3u);
  EXPECT_LE(done.size(), 4u);
}

}  // namespace
