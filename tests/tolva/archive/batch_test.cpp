// tolva convert over a generated tree end to end: nested folders, every
// format, renamed files, damaged and unreadable files, a symbolic link loop
// and a link out of the tree, two files of one name, files that are not
// ours. The outputs and the summary; the manifest's SHA-256 against
// sha256sum; the same outputs and manifest whatever --jobs; a run ended by
// SIGTERM and resumed gives what one whole run gives; standard input,
// --range and JSON Lines as an input; several workers of GNU parallel, each
// with its own manifest, merged into one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "addin/support.h"
#include "tolva/archive/manifest.h"

namespace {

namespace fs = std::filesystem;
namespace ar = tolva::archive;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kTolva = std::string(SUITE_BIN_DIR) + "/tolva";
const std::string kSource = std::string(SUITE_SOURCE_DIR) + "/";

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome run(const TempDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.path() + "' && ( " + command + " ) >'" +
                           dir.file(".stdout") + "' 2>'" + dir.file(".stderr") + "'";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir.file(".stdout")),
          read_file(dir.file(".stderr"))};
}

Outcome tolva(const TempDir& dir, const std::string& args) {
  return run(dir, "'" + kTolva + "' " + args);
}

void copy(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  fs::copy_file(kSource + from, to, fs::copy_options::overwrite_existing);
}

// The tree under `root`: every format, nested, renamed, damaged, twins,
// links, and files that are not ours.
void make_tree(const std::string& root) {
  copy("examples/budget.cdf", root + "/a/budget.cdf");
  copy("examples/budget.wks", root + "/a/budget.wks");  // a twin of budget.cdf
  copy("examples/people.dbf", root + "/b/deep/er/people.dbf");
  copy("examples/budget.wks", root + "/b/renamed.bak");  // a worksheet by its content
  copy("tests/korshen/data/write_L2.wk1", root + "/b/NONAME");
  copy("examples/budget.jsonl", root + "/c/edited.jsonl");
  copy("examples/korbalt/QR9-F02.DAT", root + "/c/acct/QR9-F02.DAT");
  copy("examples/korbalt/QR9-F02.KEY", root + "/c/acct/QR9-F02.KEY");
  write_file(root + "/c/table.csv", "name,amount\nrent,100\nfood,25.5\n");
  write_file(root + "/notes.txt", "not a sheet\n");
  write_file(root + "/c/photo.jpg", std::string("\xff\xd8\xff\xe0", 4) + std::string(60, 'x'));
  // Damaged: a worksheet cut short, random bytes named as a table.
  const std::string wks = read_file(kSource + "examples/budget.wks");
  fs::create_directories(root + "/d");
  write_file(root + "/d/cut.wks", wks.substr(0, wks.size() / 2));
  std::string noise;
  for (int i = 0; i < 300; ++i) noise += static_cast<char>((i * 37 + 11) % 256);
  write_file(root + "/d/noise.dbf", noise);
  fs::create_directory_symlink("..", root + "/b/loop");
  fs::create_symlink("/etc/hostname", root + "/b/outside.cdf");
}

std::map<std::string, std::string> files_under(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_file(e.path());
  }
  return files;
}

// The manifest without what differs from run to run: the times.
std::string timeless(const std::string& manifest) {
  static const std::regex seconds("\"seconds\":[0-9.]+");
  static const std::regex start("\"start\":\"[^\"]*\"");
  return std::regex_replace(std::regex_replace(manifest, seconds, "\"seconds\":0"), start,
                            "\"start\":\"\"");
}

std::string sha256sum(const TempDir& dir, const std::string& path) {
  const Outcome r = run(dir, "sha256sum '" + path + "'");
  return r.out.substr(0, 64);
}

TEST(ConvertTree, EveryFileOfTheTreeAccountedFor) {
  TempDir dir;
  make_tree(dir.file("tree"));
  const Outcome r =
      tolva(dir, "convert tree --to csv -o out --manifest run.jsonl --jobs 3 </dev/null");
  EXPECT_EQ(r.status, 1) << r.err;  // the damaged files
  const std::map<std::string, std::string> out = files_under(dir.file("out"));
  std::vector<std::string> names;
  for (const auto& [name, bytes] : out) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a/budget.cdf.csv", "a/budget.wks.csv", "b/NONAME.csv",
                                             "b/deep/er/people.csv", "b/renamed.csv",
                                             "c/acct/QR9-F02.csv", "c/edited.csv", "c/table.csv"}));
  // The renamed worksheet converts as the worksheet does.
  EXPECT_EQ(out.at("b/renamed.csv"), out.at("a/budget.wks.csv"));
  EXPECT_NE(r.out.find("converted: 4\nconverted with losses: 4\nrefused: 2\nskipped: 5\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("tolva: tree/d/cut.wks: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tolva: tree/d/noise.dbf: "), std::string::npos) << r.err;

  ar::Manifest m;
  std::string error;
  ASSERT_TRUE(ar::read_manifest(dir.file("run.jsonl"), false, &m, &error)) << error;
  ASSERT_TRUE(m.has_run);
  EXPECT_EQ(m.run.options, "--to csv -o out");
  EXPECT_EQ(m.run.inputs, std::vector<std::string>{"tree"});
  std::map<std::string, const ar::Record*> by_path;
  for (const ar::Record& rec : m.records) by_path[rec.path] = &rec;
  // Every file and link of the tree has its line, in the walk's order.
  EXPECT_EQ(m.records.size(), 15u);
  EXPECT_EQ(m.records.front().path, "tree/a/budget.cdf");
  for (const ar::Record& rec : m.records) {
    if (rec.outcome == ar::Outcome::kSkipped) {
      EXPECT_FALSE(rec.reason.empty()) << rec.path;
      continue;
    }
    EXPECT_EQ(rec.sha256, sha256sum(dir, rec.path)) << rec.path;
    EXPECT_EQ(rec.size, fs::file_size(dir.file(rec.path))) << rec.path;
    if (rec.outcome == ar::Outcome::kRefused) {
      EXPECT_EQ(rec.status, 1);
      EXPECT_EQ(rec.output, "");
      EXPECT_FALSE(rec.reason.empty()) << rec.path;
      continue;
    }
    EXPECT_EQ(rec.status, 0) << rec.path;
    EXPECT_EQ(rec.output_sha256, sha256sum(dir, rec.output)) << rec.path;
    EXPECT_GT(rec.cells_loaded, 0) << rec.path;
  }
  EXPECT_EQ(by_path.at("tree/b/renamed.bak")->identified, "WKS");
  EXPECT_EQ(by_path.at("tree/b/NONAME")->identified, "WK1");
  EXPECT_EQ(by_path.at("tree/b/loop")->reason, "a symbolic link, not followed in a folder");
  EXPECT_EQ(by_path.at("tree/b/outside.cdf")->outcome, ar::Outcome::kSkipped);
  EXPECT_EQ(by_path.at("tree/notes.txt")->outcome, ar::Outcome::kSkipped);
  const ar::Record& people = *by_path.at("tree/b/deep/er/people.dbf");
  EXPECT_EQ(people.outcome, ar::Outcome::kConvertedWithLosses);
  ASSERT_FALSE(people.losses.empty());
  EXPECT_EQ(people.losses[0].kind, "deleted_records");
  EXPECT_EQ(people.losses[0].side, "load");
  EXPECT_EQ(people.losses[0].places, std::vector<std::string>{"row 4"});
  // --strict: a loss fails the file and the run.
  EXPECT_EQ(tolva(dir, "convert -q --strict tree/b/deep --to csv -o strict").status, 1);
}

TEST(ConvertTree, TheSameWhateverTheNumberOfJobs) {
  TempDir dir;
  make_tree(dir.file("tree"));
  for (int copy_number = 0; copy_number < 4; ++copy_number) {
    fs::copy(dir.file("tree/a"), dir.file("tree/more" + std::to_string(copy_number)));
  }
  std::string manifests[2];
  std::map<std::string, std::string> outputs[2];
  int i = 0;
  for (const char* jobs : {"1", "8"}) {
    fs::remove_all(dir.file("out"));
    const Outcome r = tolva(
        dir, std::string("convert -q tree --to wk1 -o out --manifest m.jsonl --jobs ") + jobs);
    EXPECT_EQ(r.status, 1) << r.err;
    manifests[i] = timeless(read_file(dir.file("m.jsonl")));
    outputs[i] = files_under(dir.file("out"));
    ++i;
  }
  EXPECT_EQ(manifests[0], manifests[1]);
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(outputs[0].size(), 16u);
}

TEST(ConvertTree, AResumedRunEndsAsOneWholeRun) {
  TempDir dir;
  // Enough files that a run is still going when it is told to stop.
  for (int i = 0; i < 120; ++i) {
    const std::string folder = dir.file("tree/f" + std::to_string(i % 7) + "/");
    copy("examples/budget.wks", folder + "w" + std::to_string(i) + ".wks");
    copy("examples/people.dbf", folder + "t" + std::to_string(i) + ".dbf");
  }
  const std::string args = "convert -q tree --to csv -o out --manifest m.jsonl --jobs 2";
  ASSERT_EQ(tolva(dir, args).status, 0);
  const std::string whole = timeless(read_file(dir.file("m.jsonl")));
  const auto whole_outputs = files_under(dir.file("out"));
  fs::remove_all(dir.file("out"));
  fs::remove(dir.file("m.jsonl"));

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::chdir(dir.path().c_str());
    ::execl(kTolva.c_str(), "tolva", "convert", "-q", "tree", "--to", "csv", "-o", "out",
            "--manifest", "m.jsonl", "--jobs", "2", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Stopped when about a third of the files have their lines.
  for (int wait = 0; wait < 2000; ++wait) {
    const std::string text = read_file(dir.file("m.jsonl"));
    if (std::count(text.begin(), text.end(), '\n') > 80) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const std::string cut = read_file(dir.file("m.jsonl"));
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut.back(), '\n');  // never a half line
  ar::Manifest m;
  std::string error;
  ASSERT_TRUE(ar::read_manifest(dir.file("m.jsonl"), false, &m, &error));
  EXPECT_TRUE(m.bad_lines.empty());
  EXPECT_LT(m.records.size(), 240u);
  // No file is left half written under its name.
  for (const ar::Record& r : m.records) {
    EXPECT_EQ(read_file(dir.file(r.output)), whole_outputs.at(r.output.substr(4))) << r.output;
  }

  const Outcome resumed = tolva(dir,
                                "convert tree --to csv -o out --manifest m.jsonl --jobs 2 "
                                "--resume");
  EXPECT_EQ(resumed.status, 0) << resumed.err;
  // Only the files the first run did not finish are converted again.
  const size_t converted_again =
      static_cast<size_t>(std::count(resumed.out.begin(), resumed.out.end(), '\n')) - 4;
  EXPECT_EQ(converted_again, 240u - m.records.size());
  EXPECT_EQ(timeless(read_file(dir.file("m.jsonl"))), whole);
  EXPECT_EQ(files_under(dir.file("out")), whole_outputs);

  // A changed input, or a changed output, is converted again.
  write_file(dir.file("tree/f0/w0.wks"), read_file(kSource + "tests/korshen/data/write_L1.wks"));
  write_file(dir.file("out/f1/w1.csv"), "changed");
  const Outcome again = tolva(dir, "convert tree --to csv -o out --manifest m.jsonl --resume");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("saved to out/f0/w0.csv"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("saved to out/f1/w1.csv"), std::string::npos) << again.out;
  EXPECT_EQ(std::count(again.out.begin(), again.out.end(), '\n'), 2 + 4);
  // Other options than the manifest's run are refused.
  const Outcome other = tolva(dir, "convert tree --to wk1 -o out --manifest m.jsonl --resume");
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("the earlier run had other options (--to csv -o out)"),
            std::string::npos)
      << other.err;
}

TEST(ConvertInputs, StandardInputRangesAndJsonLines) {
  TempDir dir;
  copy("examples/budget.wks", dir.file("budget.wks"));
  ASSERT_EQ(tolva(dir, "convert -q budget.wks direct.csv").status, 0);
  Outcome r = tolva(dir, "convert - piped.csv --from wks < budget.wks");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "17 cells loaded from standard input, 17 cells saved to piped.csv\n");
  EXPECT_EQ(read_file(dir.file("piped.csv")), read_file(dir.file("direct.csv")));
  r = tolva(dir, "convert - --to csv --from .WKS -o - < budget.wks");
  EXPECT_EQ(r.out, read_file(dir.file("direct.csv")));
  // A range keeps its cells in their places.
  r = tolva(dir, "dump --csv --range A1..B2 budget.wks");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Item,Jan\n\"Rent, office\",1200\n");
  r = tolva(dir, "convert -q --range B2 budget.wks one.jsonl");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("one.jsonl")).rfind("{\"cell\":\"B2\"", 0), 0u);
  // A dump edited by a script converts back in one command.
  r = tolva(dir, "dump budget.wks | sed 's/\"Rent\"/\"Lodging\"/' > edited.jsonl && '" + kTolva +
                     "' convert -q edited.jsonl edited.wks && '" + kTolva + "' dump edited.wks");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_file(dir.file("edited.jsonl")));
  EXPECT_EQ(tolva(dir, "convert - x.csv < budget.wks").status, 2);
  EXPECT_EQ(tolva(dir, "dump --range Q budget.wks").status, 2);
}

TEST(ConvertTree, WorkersOfGnuParallelAndTheirManifestsMerged) {
  if (!SUITE_XLSX_WRITER) GTEST_SKIP() << "built without libxlsxwriter";
  if (std::system("parallel --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GNU parallel is not installed";
  }
  TempDir dir;
  make_tree(dir.file("tree"));
  fs::remove(dir.file("tree/d/cut.wks"));
  fs::remove(dir.file("tree/d/noise.dbf"));
  // One run on its own, and three workers each with its own manifest over
  // the list of files (-R: each output at the path of its input).
  const std::string options = "--to xlsx -o out -R --jobs 1";
  ASSERT_EQ(
      tolva(dir, "convert -q $(find tree -type f | sort) " + options + " --manifest one.jsonl")
          .status,
      0);
  const auto one_outputs = files_under(dir.file("out"));
  fs::remove_all(dir.file("out"));
  const Outcome workers =
      run(dir, "find tree -type f | sort | parallel -j3 -N2 '" + kTolva + "' convert -q " +
                   options + " --manifest part{%}.jsonl --resume {}");
  ASSERT_EQ(workers.status, 0) << workers.err;
  Outcome merged = tolva(dir, "manifest merge part*.jsonl -o all.jsonl");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(files_under(dir.file("out")).size(), one_outputs.size());
  ar::Manifest all, one;
  std::string error;
  ASSERT_TRUE(ar::read_manifest(dir.file("all.jsonl"), false, &all, &error));
  ASSERT_TRUE(ar::read_manifest(dir.file("one.jsonl"), false, &one, &error));
  EXPECT_EQ(all.run.options, one.run.options);
  ASSERT_EQ(all.records.size(), one.records.size());
  std::map<std::string, std::string> by_path;
  for (const ar::Record& r : one.records) by_path[r.path] = r.sha256 + " " + r.output;
  for (const ar::Record& r : all.records) {
    EXPECT_EQ(by_path[r.path], r.sha256 + " " + r.output) << r.path;
  }
  // Manifests of other options are not merged.
  ASSERT_EQ(tolva(dir, "convert -q tree/a --to csv -o x --manifest other.jsonl").status, 0);
  merged = tolva(dir, "manifest merge all.jsonl other.jsonl");
  EXPECT_EQ(merged.status, 1);
  EXPECT_NE(merged.err.find("its run had other options"), std::string::npos) << merged.err;
}

}  // namespace

namespace {

// The progress line on a terminal (through script(1), which gives the run
// one), updated in place; none when standard error is a file, or with -q.
TEST(ConvertTree, AProgressLineOnlyOnATerminal) {
  if (std::system("script --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  TempDir dir;
  make_tree(dir.file("tree"));
  const std::string args = "convert tree --to csv -o out --jobs 2";
  Outcome r = run(dir, "script -qec \"'" + kTolva + "' " + args + " >/dev/null\" /dev/null");
  EXPECT_NE(r.out.find("/10 files, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\rtolva: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" failed, 0:00:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\r\033[K"), std::string::npos) << r.out;
  r = run(dir, "script -qec \"'" + kTolva + "' -q " + args + " >/dev/null\" /dev/null");
  EXPECT_EQ(r.out.find("files, "), std::string::npos) << r.out;
  r = tolva(dir, args);
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
}

}  // namespace
