// The tests' process runner: a child that outlives its time is killed and
// fails the test, a child whose setup fails says where, and a program gets
// the streams, descriptors and signal dispositions the test asked for.
#include "child_process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace prefscan::testing {
namespace {

using std::chrono::milliseconds;

TEST(ChildProcess, ChildThatOutlivesItsTimeIsKilledAndFailsTheTest) {
  ChildSetup short_deadline;
  short_deadline.deadline = milliseconds(200);
  ChildResult past_deadline;
  EXPECT_NONFATAL_FAILURE(past_deadline = Child::exec({"sleep", "60"}, short_deadline).wait(),
                          "time allowed");
  EXPECT_TRUE(past_deadline.timed_out);
  EXPECT_TRUE(past_deadline.ended_by_signal(SIGKILL));

  // A limit from now that comes before the deadline.
  Child child = Child::exec({"sleep", "60"});
  ChildResult past_limit;
  EXPECT_NONFATAL_FAILURE(past_limit = child.wait_within(milliseconds(200)), "time allowed");
  EXPECT_TRUE(past_limit.timed_out);
}

TEST(ChildProcess, FailedSetupIsReportedWithItsStep) {
  ChildSetup missing_directory;
  missing_directory.cwd = "/nonexistent-directory";
  EXPECT_NONFATAL_FAILURE(Child::exec({"true"}, missing_directory).wait(),
                          "changing the working directory");
  EXPECT_NONFATAL_FAILURE(Child::exec({"/nonexistent-program"}).wait(), "exec");
  ChildSetup refusing;
  refusing.in_child = [] { return false; };
  EXPECT_NONFATAL_FAILURE(Child::call([] { return 0; }, refusing).wait(), "the setup run in");
}

TEST(ChildProcess, ProgramGetsItsStreamsAndNoOtherDescriptor) {
  // Descriptors the test holds open, not closed on exec.
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  ChildSetup setup;
  setup.stdin_bytes = "typed\n";
  const ChildResult r =
      Child::exec({"sh", "-c", "cat; echo to-error >&2; exec ls /proc/self/fd"}, setup).wait();
  close(held[0]);
  close(held[1]);
  // ls lists 0, 1 and 2, and 3, the directory it reads.
  EXPECT_EQ(r.out, "typed\n0\n1\n2\n3\n");
  EXPECT_EQ(r.err, "to-error\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Child::call([] { return 7; }).wait().exit_status, 7);
}

TEST(ChildProcess, ProgramStartsWithSignalsAtTheirDefault) {
  struct sigaction ignore{};
  struct sigaction saved{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGTERM, &ignore, &saved), 0);
  const ChildResult r = Child::exec({"sh", "-c", "kill -TERM $$; exit 0"}).wait();
  sigaction(SIGTERM, &saved, nullptr);
  EXPECT_TRUE(r.ended_by_signal(SIGTERM)) << r.exit_status;
}

}  // namespace
}  // namespace prefscan::testing
