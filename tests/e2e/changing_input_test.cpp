// An input file that another process cuts shorter or lengthens while the
// binary runs: the run ends at the end of the file as the program then
// finds it, with exit status 0, every block it showed being a block of the
// file, in order, and the listing holding the line of each of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "block_builder.h"
#include "expected_output.h"
#include "run_prefscan.h"

namespace prefscan::testing {
namespace {

constexpr int kBlocks = 6000;

// Block i is listed with the time of day i / 100 % 60, i / 10 % 10, i % 10.
std::string block(int i) {
  BlockBuilder b =
      BlockBuilder::type9({0, 4, 1, 0, 0, i / 1000 % 10, i / 100 % 10, 0, i / 10 % 10, 0, i % 10});
  for (int k = 200; k <= 4096; k += 131) b.byte(k, 0x33 + i % 7);
  return b.str();
}

std::string blocks(int from, int to) {
  std::string all;
  for (int i = from; i < to; ++i) all += block(i);
  return all;
}

std::string listing_line(int i) {
  char line[40];
  std::snprintf(line, sizeof line, "2004.04.09 (100) %d%d:0%d:0%d\r\n", i / 1000 % 10, i / 100 % 10,
                i / 10 % 10, i % 10);
  return line;
}

struct Outcome {
  std::string out, err, listing;
  int exit_status = -1;
};

// Runs the binary on in.dat with standard output a pipe that is read only
// as far as the block `pause_at`'s progress line; then `change` alters the
// input, and the pipe is read to its end.
template <class Change>
Outcome run_changed_at(const ScratchDir& dir, int pause_at, Change change) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    execl(prefscan_binary(), prefscan_binary(), "in.dat", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome o;
  char rec[32];
  std::snprintf(rec, sizeof rec, "rec #%8d", pause_at);
  bool changed = false;
  char buffer[4096];
  while (true) {
    if (!changed && o.out.find(rec) != std::string::npos) {
      // The binary is some blocks further on by now, or waits for the pipe.
      change();
      changed = true;
    }
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    o.out.append(buffer, static_cast<std::size_t>(n));
  }
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) {
    o.err.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  o.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.listing = dir.read("preflist.g");
  return o;
}

// The number of the last block the run showed, after checking that it
// showed blocks 1..n of the file in order, stopped, and listed each.
int expect_a_run_over_the_first_blocks(const Outcome& o, const std::string& what) {
  EXPECT_EQ(o.exit_status, 0) << what << ": " << o.err;
  EXPECT_EQ(o.err, "") << what;
  const std::string stop = "\r\r\nStop - Program terminated.\r\n\r\n";
  EXPECT_TRUE(o.out.ends_with(stop)) << what << ": " << o.out.substr(o.out.size() - 80);
  int n = 0;
  std::size_t at = o.out.find("rec #");
  while (at != std::string::npos) {
    ++n;
    char rec[32];
    std::snprintf(rec, sizeof rec, "rec #%8d", n);
    if (o.out.compare(at, 13, rec) != 0) {
      ADD_FAILURE() << what << ": progress line " << n << " is " << o.out.substr(at, 13);
      return n;
    }
    at = o.out.find("rec #", at + 1);
  }
  std::string listing = kListingHeader;
  for (int i = 0; i < n; ++i) listing += listing_line(i);
  EXPECT_TRUE(o.listing == listing)
      << what << ": the listing does not hold the " << n << " blocks shown, in order";
  return n;
}

TEST(ChangingInput, FileCutShorterDuringTheRunEndsItAtTheNewEnd) {
  // Cut behind the block reached, inside a block ahead of it, and to
  // nothing.
  struct Case {
    off_t cut;
    int at_most;  // blocks the run can show
  } cases[] = {{1000 * 4096, kBlocks}, {5000 * 4096 + 1234, 5000}, {0, kBlocks}};
  for (const Case& c : cases) {
    const std::string what = "cut to " + std::to_string(c.cut);
    ScratchDir dir;
    dir.write("in.dat", blocks(0, kBlocks));
    const std::string path = dir.file("in.dat");
    const Outcome o = run_changed_at(dir, 1500, [&] {
      if (truncate(path.c_str(), c.cut) != 0) ADD_FAILURE() << "truncate";
    });
    const int shown = expect_a_run_over_the_first_blocks(o, what);
    EXPECT_GE(shown, 1500) << what;
    EXPECT_LE(shown, c.at_most) << what;
    EXPECT_LT(shown, kBlocks) << what;
  }
}

TEST(ChangingInput, FileThatGrowsDuringTheRunIsReadToItsNewEnd) {
  ScratchDir dir;
  dir.write("in.dat", blocks(0, kBlocks));
  const std::string path = dir.file("in.dat");
  const Outcome o = run_changed_at(dir, 1500, [&] {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    const std::string more = blocks(kBlocks, kBlocks + 700) + std::string(100, 'x');
    if (fd < 0 || write(fd, more.data(), more.size()) != static_cast<ssize_t>(more.size())) {
      ADD_FAILURE() << "append";
    }
    close(fd);
  });
  EXPECT_EQ(expect_a_run_over_the_first_blocks(o, "grown"), kBlocks + 700);
}

}  // namespace
}  // namespace prefscan::testing
