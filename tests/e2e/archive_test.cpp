// An archive of many files scanned the two ways the manual page gives, with
// its own commands: every run in one directory at once through xargs -P,
// and one directory per file with the listings joined in file order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "run_prefscan.h"
#include "shared_listing.h"

namespace prefscan::testing {
namespace {

// Runs long enough (64 MiB of blocks, some milliseconds) that the runs
// xargs starts together are running at the same time, and names that need
// the commands' quoting: a blank, a subdirectory.
constexpr int kBlocks = 16'384;
const std::vector<std::string> kArchive = {"archive/a.dat", "archive/b c.dat", "archive/2026/d.dat",
                                           "archive/2026/e f.dat"};

struct Archive {
  ScratchDir dir;
  // The listing of each file's run alone, by the file's name in kArchive.
  std::map<std::string, std::string> alone;
};

void make_archive(Archive& archive) {
  ASSERT_EQ(mkdir(archive.dir.file("archive").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(archive.dir.file("archive/2026").c_str(), 0755), 0);
  for (std::size_t k = 0; k < kArchive.size(); ++k) {
    std::string input;
    for (int i = 0; i < kBlocks; ++i) input += numbered_block(static_cast<int>(k), i);
    archive.dir.write(kArchive[k], input);
    ScratchDir solo;
    solo.write("in.dat", input);
    ASSERT_EQ(run_prefscan(solo, {"in.dat"}).exit_status, 0);
    archive.alone[kArchive[k]] = solo.read("preflist.g");
  }
}

// Runs the shell commands `script` in `dir`, where `prefscan` is the binary
// under test.
RunResult run_script(const ScratchDir& dir, const std::string& script) {
  const std::string binary = prefscan_binary();
  const char* path = std::getenv("PATH");
  ChildSetup setup;
  setup.cwd = dir.path();
  Child child = Child::exec({"env",
                             "PATH=" + binary.substr(0, binary.rfind('/')) + ":" +
                                 (path != nullptr ? path : "/usr/bin:/bin"),
                             "sh", "-c", "set -e\n" + script},
                            setup);
  return child.wait();
}

TEST(Archive, RunsInOneDirectoryEachWriteTheirLinesWhole) {
  Archive archive;
  ASSERT_NO_FATAL_FAILURE(make_archive(archive));
  const RunResult r = run_script(archive.dir, R"(
find archive -name '*.dat' -print0 | sort -z |
    xargs -0 -n 1 -P 4 prefscan >/dev/null
)");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const std::string listing = archive.dir.read("preflist.g");
  EXPECT_EQ(first_malformed_line(listing), "");
  std::vector<std::string> alone;
  for (const auto& [file, lines] : archive.alone) alone.push_back(lines);
  EXPECT_TRUE(holds_each_run_whole(listing, alone));
}

TEST(Archive, ListingsOfADirectoryPerFileJoinedInFileOrderAreTheRunsOneAfterAnother) {
  Archive archive;
  ASSERT_NO_FATAL_FAILURE(make_archive(archive));
  const RunResult r = run_script(archive.dir, R"(
find "$PWD/archive" -name '*.dat' -print0 | sort -z >files
xargs -0 -P 4 -I{} sh -c 'mkdir -p "out$1" && cd "out$1" &&
    exec prefscan "$1" >/dev/null' sh {} <files
xargs -0 -I{} cat "out{}/preflist.g" <files >preflist.g
)");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  // The order is the list's, whatever order sort gave it.
  const std::string files = archive.dir.read("files");
  std::string expected;
  std::size_t count = 0;
  for (std::size_t at = 0; at < files.size(); ++count) {
    const std::size_t end = files.find('\0', at);
    ASSERT_NE(end, std::string::npos) << "the file list does not end in a NUL";
    // The list holds full paths, as the working directory spells it.
    const std::string path = files.substr(at, end - at);
    const std::size_t name_at = path.rfind("/archive/");
    ASSERT_NE(name_at, std::string::npos) << path;
    const std::string file = path.substr(name_at + 1);
    ASSERT_EQ(archive.alone.count(file), 1u) << "not a file of the archive: " << path;
    expected += archive.alone.at(file);
    at = end + 1;
  }
  EXPECT_EQ(count, kArchive.size());
  EXPECT_EQ(archive.dir.read("preflist.g"), expected);
}

}  // namespace
}  // namespace prefscan::testing
