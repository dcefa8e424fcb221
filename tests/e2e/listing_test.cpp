// Date lines in the listing, byte for byte, and what a failing date digit
// leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "block_builder.h"
#include "expected_output.h"
#include "report_shape.h"
#include "run_prefscan.h"

namespace prefscan::testing {
namespace {

// A block of type 3 or 7 with the packed layout: bytes 4..6 and 9..11.
BlockBuilder packed(int type, std::initializer_list<int> date, std::initializer_list<int> time) {
  BlockBuilder b;
  // Only the type and the date and time bytes vary; byte 2 stays 60 and byte 3 stays 255, and the
  // not-listed case with byte 3 of 254 shows that a type-3 block needs that 255.
  b.byte(1, type).byte(2, 60).byte(3, 255).bytes(4, date).bytes(9, time);
  return b;
}

TEST(Listing, DateLinesOfEveryListedTypeByteForByte) {
  // Type 9 takes eleven digits: two for the year, three for the day of year, six for the time. So
  // 0,1 / 1,8,5 / 1,2,3,4,5,6 becomes 2001.07.04 (185) 12:34:56. Days 0 and 999 show the day as
  // **, while day 366 of 2001 runs on to 12.32. A digit above 9 shows as *.
  struct Case {
    std::string block;
    std::string line;  // "" when the block is not listed
  } cases[] = {
      {BlockBuilder::type9({0, 1, 1, 8, 5, 1, 2, 3, 4, 5, 6}), "2001.07.04 (185) 12:34:56"},
      {BlockBuilder::type9({0, 4, 0, 6, 0, 0, 0, 0, 0, 0, 0}), "2004.02.29 ( 60) 00:00:00"},
      {BlockBuilder::type9({0, 1, 0, 6, 0, 2, 5, 9, 9, 9, 9}), "2001.03.01 ( 60) 25:99:99"},
      {BlockBuilder::type9({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "2000.12.** (  0) 00:00:00"},
      {BlockBuilder::type9({0, 1, 9, 9, 9, 1, 2, 3, 4, 5, 6}), "2001.12.** (999) 12:34:56"},
      {BlockBuilder::type9({0, 1, 3, 6, 6, 1, 12, 3, 4, 5, 6}), "2001.12.32 (366) 1*:34:56"},
      {BlockBuilder::type9({0, 4, 3, 6, 6, 15, 10, 3, 4, 11, 6}), "2004.12.31 (366) **:34:*6"},
      {BlockBuilder().byte(1, 11).byte(2, 60).nibbles(4, {0, 4, 1, 0, 0, 0, 1, 0, 2, 0, 3}),
       "2004.04.09 (100) 01:02:03"},
      {packed(3, {0x02, 0x01, 0x23}, {0x14, 0x05, 0x59}), "2002.05.03 (123) 14:05:59"},
      {packed(7, {0x01, 0xF1, 0x00}, {0x99, 0x99, 0x99}), "2001.04.10 (100) 99:99:99"},
      // Not listed: types 8 and 10, and listed types lowered by a failed test.
      {BlockBuilder().byte(1, 8).byte(2, 60).nibbles(4, {0, 1, 1, 8, 5}), ""},
      {BlockBuilder().byte(1, 0xF9).byte(2, 61).nibbles(4, {0, 1, 1, 8, 5}), ""},
      {BlockBuilder().byte(1, 3).byte(2, 60).byte(3, 254), ""},
      {BlockBuilder().byte(1, 11).byte(2, 0), ""},
  };
  // All cases share one input file and one run, so the expected listing is the header once, then
  // each listed case's line in input order.
  std::string input, listing = kListingHeader;
  for (const Case& c : cases) {
    input += c.block;
    if (!c.line.empty()) listing += c.line + "\r\n";
  }
  ScratchDir dir;
  dir.write("in.dat", input);
  const RunResult r = run_prefscan(dir, {"in.dat"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(dir.read("preflist.g"), listing);
}

TEST(Listing, ManyLinesPassTheBufferIntact) {
  std::string input, listing = kListingHeader;
  for (int i = 0; i < 120; ++i) {
    // Every third day of 2004, given as three decimal digits: for example, i = 40 gives day 121,
    // with digits 1, 2, 1.
    const int doy = 1 + i * 3;
    input += BlockBuilder::type9({0, 4, doy / 100, doy / 10 % 10, doy % 10, 1, i % 10, 3, 0, 5, 9});
    char line[32];
    // The text after the date. For example, i = 7 gives day 22 and " ( 22) 17:30:59".
    std::snprintf(line, sizeof line, " (%3d) 1%d:30:59\r\n", doy, i % 10);
    // Leap year 2004: find the month the slow way for the expectation.
    static const int starts[] = {1, 32, 61, 92, 122, 153, 183, 214, 245, 275, 306, 336, 367};
    // The starts are the first days of the months of a leap year. For example, day 61 passes 32
    // and 61 and stops at 92, giving month index 2 and day 61 - 61 + 1, so the date is 2004.03.01.
    int month = 0;
    while (doy >= starts[month + 1]) ++month;
    char date[32];
    std::snprintf(date, sizeof date, "2004.%02d.%02d", month + 1, doy - starts[month] + 1);
    listing += std::string(date) + line;
  }
  ScratchDir dir;
  dir.write("in.dat", input);
  // About 27 bytes a line over 120 lines, so the run must write more than 3 KiB of listing.
  ASSERT_GT(listing.size(), 3 * 1024u);
  const RunResult r = run_prefscan(dir, {"in.dat"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(dir.read("preflist.g"), listing);
}

TEST(Listing, BadDateDigitEndsTheRunAfterTheGoodBlocks) {
  ScratchDir dir;
  const std::string good = listed_block();
  // Type 8 is never listed, but its day-of-year digit of 10 still fails.
  const std::string bad = BlockBuilder().byte(1, 8).byte(2, 60).nibbles(4, {0, 1, 10, 8, 5});
  // The fifth block is listable but is never reached, so only three listing lines can appear.
  dir.write("in.dat", good + good + good + bad + good);
  const RunResult r = run_prefscan(dir, {"in.dat"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(is_main_program_report(r.err, "F6101: READ(internal)")) << r.err;
  EXPECT_EQ(dir.read("preflist.g"), kListingHeader + kListedLine + kListedLine + kListedLine);
  EXPECT_NE(r.out.find("rec #       3"), std::string::npos);
  EXPECT_EQ(r.out.find("rec #       4"), std::string::npos);
  // The third record's time digits end the output, followed only by line-end bytes and no stop
  // message.
  EXPECT_EQ(r.out.substr(r.out.size() - 9), "123456\r\r\n");
  EXPECT_EQ(r.out.find("Stop"), std::string::npos);
}

}  // namespace
}  // namespace prefscan::testing
