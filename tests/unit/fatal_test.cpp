// The fatal report's bytes, and the guards that raise it.
#include "textio/fatal.h"

#include <gtest/gtest.h>

#include <string>

#include "fatal_capture.h"
#include "run_state.h"
#include "textio/checked.h"
#include "textio/frames.h"

namespace prefscan {
namespace {

using testing::CapturedFailure;
using testing::FatalCapture;

// Each test starts and ends from a reset run state; the tests rely on the capture member turning a
// fatal report into a thrown CapturedFailure, so its text and failure can be inspected.
class FatalTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::reset_run_state(); }
  void TearDown() override { testing::reset_run_state(); }
  FatalCapture capture;
};

// Set by failing_routine before it fails, so the test can build the expected location after the
// call unwinds.
int fail_line = 0;

// A routine with a frame of its own that fails on the line it records.
void failing_routine() {
  RoutineFrame frame("PREFCH");
  // Adding one names the fatal call on the next line, so the two lines must stay adjacent.
  fail_line = __LINE__ + 1;
  fatal({ErrorNumber::kInvalidCharacter, Statement::kRead, "internal"});
}

TEST_F(FatalTest, ReportListsTheRoutinesInnermostFirst) {
  // A frame with no name stands for the main program, the outermost "from main program" line of
  // the traceback.
  RoutineFrame main_program(nullptr);
  std::string report;
  // Two lines down is the main_program.call line, where the main program's frame reports it
  // stands.
  const int call_line = __LINE__ + 2;
  try {
    main_program.call(failing_routine);
  } catch (const CapturedFailure& f) {
    report = f.report;
  }
  const std::string at_fail = "fatal_test.cpp(" + std::to_string(fail_line) + ")";
  // Expected shape: a CRLF-framed heading with error F6101 and the statement with its designation
  // in parentheses, the message after "- ", then one tab-indented traceback line per frame, PREFCH
  // before the main program.
  EXPECT_EQ(report, "\r\n" + at_fail + " : run-time error F6101: READ(internal)\r\n" +
                        "- invalid character in an integer field\r\n" +
                        "\r\nExecution traceback:\r\n" + "\t\tfrom PREFCH in " + at_fail + "\r\n" +
                        "\t\tfrom main program in fatal_test.cpp(" + std::to_string(call_line) +
                        ")\r\n");
}

// The report is written in pieces, so a designation of any length arrives
// whole and the traceback still follows it.
TEST_F(FatalTest, ReportIsWholeHoweverLongTheName) {
  RoutineFrame main_program(nullptr);
  // A 100000-character designation, far longer than one buffer would plausibly take, must still
  // come out whole.
  const std::string name(100000, 'n');
  std::string report;
  const int line = __LINE__ + 2;
  try {
    fatal({ErrorNumber::kInvalidName, Statement::kOpen, name});
  } catch (const CapturedFailure& f) {
    report = f.report;
  }
  const std::string at = "fatal_test.cpp(" + std::to_string(line) + ")";
  EXPECT_EQ(report, "\r\n" + at + " : run-time error F6412: OPEN(" + name + ")\r\n- " +
                        std::string(message_for(ErrorNumber::kInvalidName)) +
                        "\r\n\r\nExecution traceback:\r\n\t\tfrom main program in " + at + "\r\n");
}

TEST_F(FatalTest, ChecksHaveNoUnitAndAMessageOnTheNextLine) {
  RoutineFrame main_program(nullptr);
  // The accesses below show its valid indices are 1 through 3: 0 and 4 fire.
  Table<int, 3> table{};
  std::string report;
  const int line = __LINE__ + 2;
  try {
    table(4) = 1;
  } catch (const CapturedFailure& f) {
    EXPECT_EQ(f.failure.number, ErrorNumber::kIndexOutOfBounds);
    report = f.report;
  }
  const std::string at = "fatal_test.cpp(" + std::to_string(line) + ")";
  // A guard failure prints "$DEBUG" where a statement and its unit would stand.
  EXPECT_EQ(report, "\r\n" + at + " : run-time error F6096: $DEBUG\r\n- " +
                        std::string(message_for(ErrorNumber::kIndexOutOfBounds)) +
                        "\r\n\r\nExecution traceback:\r\n\t\tfrom main program in " + at + "\r\n");
}

TEST_F(FatalTest, GuardsFireAtTheirLimitsOnly) {
  RoutineFrame main_program(nullptr);
  Table<int, 3> table{};
  EXPECT_NO_THROW(table(1) = 1);
  EXPECT_NO_THROW(table(3) = 3);
  // Results exactly at INT32_MAX and INT32_MIN pass; only one step further fires.
  EXPECT_EQ(add(2147483646, 1), 2147483647);
  EXPECT_EQ(sub(-2147483647, 1), -2147483647 - 1);
  EXPECT_EQ(narrow<std::int16_t>(32767), 32767);
  struct Case {
    const char* what;
    void (*run)();
    ErrorNumber number;
  } cases[] = {
      {"index 0",
       [] {
         Table<int, 3> t{};
         t(0) = 1;
       },
       ErrorNumber::kIndexOutOfBounds},
      {"add", [] { (void)add(2147483647, 1); }, ErrorNumber::kIntegerOverflow},
      {"sub", [] { (void)sub(-2147483647 - 1, 1); }, ErrorNumber::kIntegerOverflow},
      {"mul", [] { (void)mul(65536, 65536); }, ErrorNumber::kIntegerOverflow},
      {"narrow", [] { (void)narrow<std::int16_t>(32768); }, ErrorNumber::kNarrowingOverflow},
      {"narrow unsigned", [] { (void)narrow<std::uint8_t>(-1); }, ErrorNumber::kNarrowingOverflow},
  };
  // Every case must throw; each failure must carry its expected number and Statement::kCheck.
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << " did not fire";
    } catch (const CapturedFailure& f) {
      EXPECT_EQ(f.failure.number, c.number) << c.what;
      EXPECT_EQ(f.failure.statement, Statement::kCheck) << c.what;
    }
  }
}

}  // namespace
}  // namespace prefscan
