// Whole runs of the binary: standard output, the listing and the exit status
// byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "block_builder.h"
#include "expected_output.h"
#include "run_prefscan.h"

namespace prefscan::testing {
namespace {

TEST(Run, TwoBlockExampleGivesTheExactConsoleBytesAndListing) {
  ScratchDir dir;
  // The second block's time digits 1,2,3,5,5,6 appear as 123556 in its progress record and as
  // 12:35:56 in its listing line.
  dir.write("blocks.dat",
            concat({listed_block(), BlockBuilder::type9({0, 1, 1, 8, 5, 1, 2, 3, 5, 5, 6})}));
  const RunResult r = run_prefscan(dir, {"blocks.dat"});

  // The echoed name and CR LF come first, the two records are joined by one blank, and the stop
  // line closes the output.
  const std::string expected = "blocks.dat\r\n" + progress_record(1, "  9", "01185", "123456") +
                               " " + progress_record(2, "  9", "01185", "123556") +
                               kStopAfterOpenLine;
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(dir.read("preflist.g"), kListingHeader + kListedLine + "2001.07.04 (185) 12:35:56\r\n");
}

TEST(Run, ExistingListingKeepsItsBytesAndGetsTheRunAppended) {
  ScratchDir dir;
  dir.write("blocks.dat", listed_block());
  // There is no line end here, so the next run's header must follow these bytes directly.
  const std::string old = "old line without an end";
  dir.write("preflist.g", old);
  ASSERT_EQ(run_prefscan(dir, {"blocks.dat"}).exit_status, 0);
  ASSERT_EQ(run_prefscan(dir, {"blocks.dat"}).exit_status, 0);
  const std::string one_run = kListingHeader + kListedLine;
  // Each run appends its own header and line, and the old bytes stay untouched at the front.
  EXPECT_EQ(dir.read("preflist.g"), old + one_run + one_run);
}

// Inputs of no, three and three-and-a-bit blocks: a trailing partial block is
// neither decoded nor shown.
TEST(Run, BlockCountFollowsTheCompleteBlocksOnly) {
  const std::string block = BlockBuilder().str();
  // A default block decodes as type 0 with an all-zero date and time.
  const std::string three = progress_record(1, "  0", "00000", "000000") + " " +
                            progress_record(2, "  0", "00000", "000000") + " " +
                            progress_record(3, "  0", "00000", "000000");
  // 100 bytes of x make less than one block, so no record and no line end follow the echoed name.
  struct Case {
    std::string input;
    std::string progress_lines;
  } cases[] = {
      {"", ""},
      {std::string(100, 'x'), ""},
      {block + block + block, "\r\n" + three},
      {block + block + block + std::string(100, '\x09'), "\r\n" + three},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("in.dat", c.input);
    const RunResult r = run_prefscan(dir, {"in.dat"});
    EXPECT_EQ(r.out, "in.dat" + c.progress_lines + kStopAfterOpenLine)
        << c.input.size() << " bytes";
    EXPECT_EQ(r.exit_status, 0);
    // Type 0 is never listed, so every case, even empty input, leaves just the header.
    EXPECT_EQ(dir.read("preflist.g"), kListingHeader);
  }
}

}  // namespace
}  // namespace prefscan::testing
