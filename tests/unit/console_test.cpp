// The console output line: owed line ends, first-character control, the
// free-form record width and the batches, as bytes on standard output.
#include "listing/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <source_location>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fatal_capture.h"
#include "run_state.h"
#include "textio/fixed_layout.h"
#include "textio/frames.h"

namespace prefscan {
namespace {

// Every write to standard output, as a separate string; the ones whose
// bytes start with `refuse_prefix` fail with `fail_with`.
std::vector<std::string> writes;
std::string refuse_prefix;
int fail_with = 0;

ssize_t capture_write(int fd, const void* data, size_t size) {
  if (fd != STDOUT_FILENO) return ::write(fd, data, size);
  const std::string bytes(static_cast<const char*>(data), size);
  if (fail_with != 0 && bytes.starts_with(refuse_prefix)) {
    errno = fail_with;
    return -1;
  }
  writes.push_back(bytes);
  return static_cast<ssize_t>(size);
}

std::string all_written() {
  std::string all;
  for (const std::string& w : writes) all += w;
  return all;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { start(false); }
  void TearDown() override { testing::reset_run_state(); }
  void start(bool batching) {
    testing::reset_run_state();
    set_console_batching(batching);
    writes.clear();
    refuse_prefix.clear();
    fail_with = 0;
    sys.write = capture_write;
  }
};

LineState state_after(const char* steps) {
  for (const char* s = steps; *s != '\0'; ++s) {
    if (*s == 'r') console_record(" r", false);
    if (*s == 'n') console_record(" n", true);
  }
  return console_state();
}

TEST_F(ConsoleTest, RecordWritesFollowTheLineState) {
  // Steps: r = a record, n = a record in no-advance mode.
  struct Case {
    const char* steps;
    const char* bytes;
    LineState after;
  } cases[] = {
      {"r", "r", LineState::kOpen},
      {"n", "n", LineState::kOpenContinuing},
      {"rr", "r\r\nr", LineState::kOpen},
      {"rn", "r\r\nn", LineState::kOpenContinuing},
      {"nn", "n n", LineState::kOpenContinuing},
      {"nr", "n r", LineState::kOpen},
      {"nrr", "n r\r\nr", LineState::kOpen},
  };
  for (bool batching : {false, true}) {
    for (const Case& c : cases) {
      start(batching);
      EXPECT_EQ(state_after(c.steps), c.after) << c.steps;
      console_flush();
      EXPECT_EQ(all_written(), c.bytes) << c.steps << (batching ? " in a batch" : "");
    }
  }
}

TEST_F(ConsoleTest, LineEndRequestAndDirectWritesLeaveTheStateAlone) {
  console_line_end_request();
  EXPECT_EQ(all_written(), "");
  console_record(" a", true);
  console_line_end_request();
  console_direct("Stop\r\n");
  EXPECT_EQ(console_state(), LineState::kOpenContinuing);
  console_end_of_run();
  EXPECT_EQ(all_written(), "a\r\nStop\r\n\r\n");
}

TEST_F(ConsoleTest, SharedReadEndsAnOpenLineAndClosesIt) {
  struct Case {
    bool no_advance;
    bool shared;
    const char* before_read;
    LineState after;
  } cases[] = {
      {false, true, "a\r\n", LineState::kClosed},
      {true, true, "a", LineState::kClosed},
      {false, false, "a", LineState::kOpen},
      {true, false, "a", LineState::kOpenContinuing},
  };
  for (const Case& c : cases) {
    SetUp();
    console_record(" a", c.no_advance);
    console_before_read(c.shared);
    console_after_read(c.shared);
    EXPECT_EQ(all_written(), c.before_read);
    EXPECT_EQ(console_state(), c.after);
  }
}

TEST_F(ConsoleTest, FreeFormRecordsHoldSeventyNineCharacters) {
  const std::string t78(78, 'x'), t79(79, 'y'), t80(80, 'z');
  struct Case {
    std::string text, bytes;
  } cases[] = {
      {t78, t78},
      {t79, t79 + "\r\n"},  // then a record of the blank alone
      {t80, std::string(79, 'z') + "\r\nz"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SetUp();
    console_free_form(c.text);
    EXPECT_EQ(all_written(), c.bytes) << c.text.size() << " characters";
    EXPECT_EQ(console_state(), LineState::kOpen);
  }
}

// Records wait in the batch; bytes outside the record rules never do: the
// held records go out first, in a write of their own, then those bytes.
TEST_F(ConsoleTest, OnlyRecordsTravelInABatch) {
  start(true);
  console_record(" a", true);
  console_record(" b", false);
  EXPECT_TRUE(writes.empty());
  console_direct("!");
  console_line_end_request();
  EXPECT_EQ(writes, (std::vector<std::string>{"a b", "!", "\r\n"}));
  // A batch that would overflow goes out first: every write carries whole
  // records, and together they carry every byte.
  writes.clear();
  const std::string record(1000, 'x');
  for (int i = 0; i < 100; ++i) console_record(" " + record, false);
  console_end_of_run();
  ASSERT_GE(writes.size(), 3u);
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "\r\n" + record;
  EXPECT_EQ(all_written(), expected + "\r\n");
  for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
    EXPECT_EQ(writes[i].size() % (record.size() + 2), 0u) << "write " << i;
  }
}

// A record written under a layout onto a line it continues is built in the
// batch itself; every other is copied in. The bytes, the writes and the
// statement a failed batch is reported at are the same either way.
constexpr Layout kContinuing = layout_text("(1x,a4,\\)");
constexpr Layout kAdvancing = layout_text("(1x,a4)");

void layout_record(bool no_advance, std::string_view text, std::source_location where) {
  if (no_advance) {
    write_fixed<kContinuing>(console_unit(), std::tuple(text), where);
  } else {
    write_fixed<kAdvancing>(console_unit(), std::tuple(text), where);
  }
}

TEST_F(ConsoleTest, RecordsBuiltInTheBatchAreTheRecordsCopiedIntoIt) {
  // Steps as above; a run of them long enough to fill the batch many times.
  std::string steps = "nnrnnnrrn";
  for (int i = 0; i < 40000; ++i) steps += i % 1000 == 999 ? 'r' : 'n';
  for (bool batching : {false, true}) {
    std::vector<std::string> copied;
    for (bool under_layout : {false, true}) {
      start(batching);
      int k = 0;
      for (char step : steps) {
        const std::string text = std::to_string(k++ % 10000);
        if (under_layout) {
          layout_record(step == 'n', text, std::source_location::current());
        } else {
          char record[5] = {' ', ' ', ' ', ' ', ' '};
          text.copy(record + 5 - text.size(), text.size());
          console_record({record, 5}, step == 'n');
        }
      }
      console_end_of_run();
      if (!under_layout) {
        copied = writes;
      } else {
        EXPECT_EQ(writes, copied) << (batching ? "in batches" : "one by one");
      }
    }
  }
  // A failed batch whose first record was built in place is reported at
  // that record's statement.
  start(true);
  console_record(" a", true);
  console_flush();
  const std::source_location first = std::source_location::current();
  layout_record(true, "b", first);
  layout_record(true, "c", std::source_location::current());
  fail_with = ENOSPC;
  testing::FatalCapture capture;
  RoutineFrame main_program(nullptr);
  try {
    console_flush();
    ADD_FAILURE() << "the held records were not checked";
  } catch (const testing::CapturedFailure& f) {
    const std::string at = "console_test.cpp(" + std::to_string(first.line()) + ")";
    EXPECT_TRUE(f.report.starts_with("\r\n" + at + " : run-time error F6422: WRITE(CON)\r\n"))
        << f.report;
  }
}

TEST_F(ConsoleTest, FullDeviceAndRefusedAccessEndTheRunOtherFailuresDoNot) {
  struct Case {
    int error;
    bool ends_the_run;
    ErrorNumber number;
  } cases[] = {
      {ENOSPC, true, ErrorNumber::kNoSpace},      {EDQUOT, true, ErrorNumber::kNoSpace},
      {EFBIG, true, ErrorNumber::kNoSpace},       {EACCES, true, ErrorNumber::kWriteRefused},
      {EPIPE, false, ErrorNumber::kWriteRefused}, {EIO, false, ErrorNumber::kWriteRefused},
  };
  for (bool batching : {false, true}) {
    for (const Case& c : cases) {
      start(batching);
      testing::FatalCapture capture;
      fail_with = c.error;
      try {
        console_record(" a", false);
        console_flush();
        EXPECT_FALSE(c.ends_the_run) << "no failure for errno " << c.error;
      } catch (const testing::CapturedFailure& f) {
        EXPECT_TRUE(c.ends_the_run) << "errno " << c.error;
        EXPECT_EQ(f.failure.number, c.number);
        EXPECT_EQ(f.unit, "CON");
      }
      // Direct writes and the line-end request are never checked.
      refuse_prefix = "\r\n";
      EXPECT_NO_THROW(console_line_end_request());
      refuse_prefix = "Stop";
      EXPECT_NO_THROW(console_direct("Stop\r\n"));
    }
  }
}

// A batch that fails is reported at the statement of its first record, not
// where it happened to be written.
TEST_F(ConsoleTest, FailedBatchIsReportedAtItsFirstRecord) {
  start(true);
  const std::source_location first = std::source_location::current();
  console_record(" first", false, first);
  console_record(" second", false);
  fail_with = ENOSPC;
  testing::FatalCapture capture;
  RoutineFrame main_program(nullptr);
  try {
    console_direct("Stop\r\n");
    ADD_FAILURE() << "the held records were not checked";
  } catch (const testing::CapturedFailure& f) {
    const std::string at = "console_test.cpp(" + std::to_string(first.line()) + ")";
    EXPECT_TRUE(f.report.starts_with("\r\n" + at + " : run-time error F6422: WRITE(CON)\r\n"))
        << f.report;
  }
}

// A standard output that takes every byte before `marker` and refuses the
// write that begins with it: that write only, or from then on every write.
struct MarkerRefusal {
  std::string marker;
  int error = 0;
  bool once = false;
  bool refused = false;
} refusal;

ssize_t refuse_at_marker(int fd, const void* data, size_t size) {
  if (fd != STDOUT_FILENO) return ::write(fd, data, size);
  std::string_view bytes(static_cast<const char*>(data), size);
  if (!(refusal.once && refusal.refused)) {
    if (refusal.refused || bytes.starts_with(refusal.marker)) {
      refusal.refused = true;
      errno = refusal.error;
      return -1;
    }
    // A write that reaches the marker is taken only up to it.
    if (const std::size_t at = bytes.find(refusal.marker); at != std::string_view::npos) {
      bytes = bytes.substr(0, at);
    }
  }
  writes.emplace_back(bytes);
  return static_cast<ssize_t>(bytes.size());
}

struct Seen {
  std::string out, report;
};

// Four records, the third refused, then the stop's direct write.
std::source_location third_record;
Seen write_four_records_refusing_the_third(bool batching, int error, bool once) {
  testing::reset_run_state();
  set_console_batching(batching);
  writes.clear();
  refusal = {"\r\nthird", error, once, false};
  sys.write = refuse_at_marker;
  testing::FatalCapture capture;
  RoutineFrame main_program(nullptr);
  Seen seen;
  try {
    console_record(" first", false);
    console_record(" second", false);
    third_record = std::source_location::current();
    console_record(" third", false, third_record);
    console_record(" fourth", false);
    console_direct("\r\nStop\r\n");
  } catch (const testing::CapturedFailure& f) {
    seen.report = f.report;
  }
  seen.out = all_written();
  return seen;
}

// A batch that a failure meets part-way does to its records what the
// failure would have done to their own writes: a refusal that ends the run
// names the refused record's statement, and a failure that is ignored
// costs that record alone, or every record from it on when every later
// write fails too.
TEST_F(ConsoleTest, FailureInsideABatchMeetsOnlyTheRecordsItWouldHaveMet) {
  const std::string up_to_third = "first\r\nsecond";
  struct Case {
    int error;
    bool once;
    std::string out;
    bool ends_the_run;
  } cases[] = {
      {ENOSPC, true, up_to_third, true},
      {EACCES, false, up_to_third, true},
      {EIO, true, up_to_third + "\r\nfourth\r\nStop\r\n", false},
      {EIO, false, up_to_third, false},
      {EPIPE, false, up_to_third, false},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::string(strerror(c.error)) + (c.once ? ", once" : ", from then on");
    const Seen alone = write_four_records_refusing_the_third(false, c.error, c.once);
    const Seen batched = write_four_records_refusing_the_third(true, c.error, c.once);
    EXPECT_EQ(alone.out, c.out) << what;
    EXPECT_EQ(batched.out, alone.out) << what;
    EXPECT_EQ(batched.report, alone.report) << what;
    EXPECT_EQ(!alone.report.empty(), c.ends_the_run) << what;
    if (c.ends_the_run) {
      const std::string at = "console_test.cpp(" + std::to_string(third_record.line()) + ")";
      EXPECT_TRUE(batched.report.starts_with("\r\n" + at + " : run-time error ")) << batched.report;
    }
  }
}

}  // namespace
}  // namespace prefscan
