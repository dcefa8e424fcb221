// The source positions a fatal report names must be the program's own
// lines: each traceback entry points at the call it stands at, or at the
// failing statement, whatever the formatter does to the sources.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "block_builder.h"
#include "expected_output.h"
#include "run_prefscan.h"

namespace prefscan::testing {
namespace {

struct Entry {
  std::string routine, file;
  int line;
};

std::vector<Entry> traceback_of(const std::string& report) {
  std::vector<Entry> entries;
  static const std::regex kEntry(
      "\t\tfrom (PREFCH|main program) in ([A-Za-z_.]+)\\(([0-9]+)\\)\r\n");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), kEntry);
       it != std::sregex_iterator(); ++it) {
    entries.push_back({(*it)[1], (*it)[2], std::stoi((*it)[3])});
  }
  return entries;
}

// Line `line` of the program's source file named `file` (base names are
// unique among the sources).
std::string source_line(const std::string& file, int line) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(PREFSCAN_SOURCE_DIR "/src")) {
    if (e.path().filename() != file) continue;
    std::ifstream in(e.path());
    std::string text;
    for (int i = 1; i <= line && std::getline(in, text); ++i) {
    }
    return text;
  }
  return "no source file " + file;
}

void input_of(const ScratchDir& dir, const std::string& bytes) { dir.write("in.dat", bytes); }

void full_listing(const ScratchDir& dir) {
  ASSERT_EQ(symlink("/dev/full", dir.file("preflist.g").c_str()), 0);
}

TEST(Traceback, EveryEntryPointsAtItsCallOrItsFailingStatement) {
  struct Case {
    const char* what;
    void (*setup)(const ScratchDir& dir);
    // What each traceback line holds, innermost first.
    std::vector<std::string> lines_hold;
  } cases[] = {
      {"packed hour digit of 10",
       [](const ScratchDir& dir) {
         input_of(dir,
                  BlockBuilder().bytes(1, {3, 60, 255, 0x02, 0x01, 0x23, 0, 0, 0x1A, 0x05, 0x59}));
       },
       {"read_fixed", "PREFCH"}},
      {"year digit of 10",
       [](const ScratchDir& dir) {
         input_of(dir, BlockBuilder().byte(1, 8).byte(2, 60).nibbles(4, {0, 10}));
       },
       {"read_free_integer"}},
      {"listing full in the loop",
       [](const ScratchDir& dir) {
         input_of(dir, listed_blocks(60));
         full_listing(dir);
       },
       {"write_fixed"}},
      {"listing full at its close",
       [](const ScratchDir& dir) {
         input_of(dir, listed_block());
         full_listing(dir);
       },
       {"close_listing"}},
      {"input is a directory",
       [](const ScratchDir& dir) { ASSERT_EQ(mkdir(dir.file("in.dat").c_str(), 0755), 0); },
       {"kReadFailed"}},
      {"input missing", [](const ScratchDir&) {}, {"connect_input"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    c.setup(dir);
    const RunResult r = run_prefscan(dir, {"in.dat"});
    ASSERT_EQ(r.exit_status, 1) << r.err;
    const std::vector<Entry> entries = traceback_of(r.err);
    ASSERT_EQ(entries.size(), c.lines_hold.size()) << r.err;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string text = source_line(entries[i].file, entries[i].line);
      EXPECT_NE(text.find(c.lines_hold[i]), std::string::npos)
          << entries[i].routine << " at " << entries[i].file << "(" << entries[i].line
          << "): " << text;
    }
    // The location line names the innermost entry's position.
    const std::string at = entries.front().file + "(" + std::to_string(entries.front().line) + ")";
    EXPECT_TRUE(r.err.starts_with("\r\n" + at + " : run-time error F")) << r.err;
  }
}

}  // namespace
}  // namespace prefscan::testing
