// Runs of the binary in a world that does not cooperate: a file-size limit,
// other runs appending to the same listing, signals while the program is
// blocked in a write, an open or a lock, a listing that cannot be
// connected, a non-blocking standard output, a name longer than a page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "expected_output.h"
#include "report_shape.h"
#include "run_prefscan.h"
#include "shared_listing.h"

namespace prefscan::testing {
namespace {

// The program acts on SIGINT, SIGTERM and SIGHUP at once, also in a wait,
// and its watchdog ends it 2 s after the signal whatever it is doing; one
// more second, scaled, allows for a loaded machine.
std::chrono::milliseconds gone_after_signal() {
  return std::chrono::milliseconds(2000) + scaled(std::chrono::milliseconds(1000));
}

// A listing that a failed or stopped run left: the start of the good run's
// listing, cut at a line end.
::testing::AssertionResult is_whole_line_prefix(const std::string& listing,
                                                const std::string& good) {
  if (!good.starts_with(listing)) {
    return ::testing::AssertionFailure() << "not a prefix of the good run's listing";
  }
  if (!listing.empty() && !listing.ends_with("\r\n")) {
    return ::testing::AssertionFailure()
           << "ends inside a line, after " << listing.size() << " bytes";
  }
  return ::testing::AssertionSuccess();
}

// A descriptor closed at the end of the scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(int fd) {
    reset();
    fd_ = fd;
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A pipe of one page, so that little output fills it.
void small_pipe(Fd& read_end, Fd& write_end) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  read_end = ends[0];
  write_end = ends[1];
  ASSERT_GT(fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
}

int bytes_waiting(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// ---------------------------------------------------------------------------
// A file-size limit: a write past it fails (EFBIG) rather than killing the
// process, and is handled as that stream's failed write.

constexpr rlim_t kFileSizeLimit = 1500;  // inside a date line of the listing

bool limit_file_size() {
  const rlimit limit{kFileSizeLimit, kFileSizeLimit};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST(HostileEnvironment, FileSizeLimitOnTheListingIsAFailedWrite) {
  ScratchDir dir;
  dir.write("in.dat", listed_blocks(100));  // a listing of 2729 bytes
  RunOptions limited;
  limited.in_child = limit_file_size;
  limited.stdout_path = "/dev/null";  // not a regular file: no limit applies
  const RunResult r = run_prefscan(dir, {"in.dat"}, limited);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(is_main_program_report(r.err, "F6422: WRITE(preflist.g)")) << r.err;
  const std::string listing = dir.read("preflist.g");
  EXPECT_LE(listing.size(), kFileSizeLimit);
  EXPECT_GT(listing.size(), kListingHeader.size());
  EXPECT_TRUE(is_whole_line_prefix(listing, listing_of_listed_blocks(100)));
}

// Standard output is a regular file and meets the limit first: the
// console's failure ends the run, but only after the listing, which fits,
// has every line.
TEST(HostileEnvironment, FileSizeLimitOnStandardOutputCostsTheListingNothing) {
  ScratchDir good_dir;
  good_dir.write("in.dat", listed_blocks(40));  // 1109 bytes of listing, 2524 of output
  const RunResult good = run_prefscan(good_dir, {"in.dat"});
  ASSERT_EQ(good.exit_status, 0);
  ASSERT_GT(good.out.size(), kFileSizeLimit);

  ScratchDir dir;
  dir.write("in.dat", listed_blocks(40));
  RunOptions limited;
  limited.in_child = limit_file_size;
  const RunResult r = run_prefscan(dir, {"in.dat"}, limited);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(is_main_program_report(r.err, "F6422: WRITE(CON)")) << r.err;
  EXPECT_EQ(dir.read("preflist.g"), listing_of_listed_blocks(40));
  EXPECT_TRUE(good.out.starts_with(r.out));
}

// ---------------------------------------------------------------------------
// Runs that share a listing take turns on it: each run's header is followed
// by that run's lines only, as a run alone writes them.

// While it lives, a write to a pipe without a reader fails with EPIPE
// instead of killing the test.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &saved_, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

 private:
  struct sigaction saved_{};
};

TEST(HostileEnvironment, RunsInOneDirectoryTakeTurnsOnTheListing) {
  constexpr int kRuns = 3;
  constexpr int kBlocks = 2000;
  std::vector<std::string> inputs(kRuns);
  std::vector<std::string> alone(kRuns);
  for (int k = 0; k < kRuns; ++k) {
    inputs[k] = numbered_blocks(kBlocks, k);
    ScratchDir solo;
    solo.write("in.dat", inputs[k]);
    ASSERT_EQ(run_prefscan(solo, {"in.dat"}).exit_status, 0);
    alone[k] = solo.read("preflist.g");
  }

  // The inputs are FIFOs fed a little at a time, in turns, so that runs
  // that did not take turns would write their lines at the same time. A
  // run that ended early makes its FIFO refuse the rest (EPIPE).
  IgnoreSigpipe ignore_sigpipe;
  ScratchDir dir;
  std::vector<Child> runs;
  std::vector<Fd> writers(kRuns);
  for (int k = 0; k < kRuns; ++k) {
    const std::string fifo = "in" + std::to_string(k) + ".fifo";
    ASSERT_EQ(mkfifo(dir.file(fifo).c_str(), 0644), 0);
    runs.push_back(start_prefscan(dir, {fifo}));
  }
  for (int k = 0; k < kRuns; ++k) {
    writers[k] = open_fifo_writer(runs[k], dir.file("in" + std::to_string(k) + ".fifo"));
    ASSERT_GE(writers[k].get(), 0);
    ASSERT_EQ(fcntl(writers[k].get(), F_SETFL, fcntl(writers[k].get(), F_GETFL) | O_NONBLOCK), 0);
  }
  constexpr std::size_t kTurn = std::size_t{16} * 4096;
  std::vector<std::size_t> fed(kRuns, 0);
  for (int left = kRuns; left > 0;) {
    ASSERT_FALSE(runs[0].past_deadline());
    std::vector<pollfd> wanted;
    for (int k = 0; k < kRuns; ++k) {
      if (writers[k].get() >= 0) wanted.push_back({writers[k].get(), POLLOUT, 0});
    }
    ASSERT_GE(poll(wanted.data(), wanted.size(), 100), 0);
    for (int k = 0; k < kRuns; ++k) {
      if (writers[k].get() < 0) continue;
      const std::size_t size = std::min(kTurn, inputs[k].size() - fed[k]);
      const ssize_t n = write(writers[k].get(), inputs[k].data() + fed[k], size);
      if (n < 0) {
        ASSERT_EQ(errno, EAGAIN) << "run " << k << ": " << std::strerror(errno);
        continue;
      }
      fed[k] += static_cast<std::size_t>(n);
      if (fed[k] == inputs[k].size()) {
        writers[k].reset();
        --left;
      }
    }
  }
  for (int k = 0; k < kRuns; ++k) {
    const RunResult r = runs[k].wait();
    EXPECT_EQ(r.exit_status, 0) << "run " << k << ": " << r.err;
  }

  const std::string listing = dir.read("preflist.g");
  EXPECT_EQ(first_malformed_line(listing), "");
  // Whatever the order in which the runs took their turns.
  EXPECT_TRUE(holds_each_run_whole(listing, alone));
}

// A run waits for its turn on the listing only when it first writes to
// the file: a run that waits for an answer at its prompt keeps no other run
// in the same directory waiting, and each run's header is still followed
// by its own lines only.
TEST(HostileEnvironment, RunWaitingAtItsPromptKeepsNoOtherRunWaiting) {
  ScratchDir dir;
  std::string first_input;
  std::string second_input;
  for (int i = 0; i < 50; ++i) {
    first_input += numbered_block(0, i);
    second_input += numbered_block(1, i);
  }
  std::string alone[2];
  for (int k = 0; k < 2; ++k) {
    ScratchDir solo;
    solo.write("in.dat", k == 0 ? first_input : second_input);
    ASSERT_EQ(run_prefscan(solo, {"in.dat"}).exit_status, 0);
    alone[k] = solo.read("preflist.g");
  }
  dir.write("first.dat", first_input);
  dir.write("second.dat", second_input);

  // The first run is given its file's name and then left waiting at the
  // driver's prompt.
  Fd answers_in;
  Fd answers;
  ASSERT_NO_FATAL_FAILURE(small_pipe(answers_in, answers));
  ChildSetup asking;
  asking.stdin_fd = answers_in.get();
  Child first = start_prefscan(dir, {}, asking);
  answers_in.reset();
  const std::string name = "first.dat\n";
  ASSERT_EQ(write(answers.get(), name.data(), name.size()), static_cast<ssize_t>(name.size()));
  ASSERT_TRUE(first.wait_until(
      [&] { return first.out_so_far().find("enter the input filename:") != std::string::npos; }));
  ASSERT_TRUE(first.wait_until_waiting());

  Child second = start_prefscan(dir, {"second.dat"});
  const RunResult second_result = second.wait_within(scaled(std::chrono::seconds(20)));
  EXPECT_FALSE(second_result.timed_out) << "the second run waited behind the first one's prompt";
  EXPECT_EQ(second_result.exit_status, 0) << second_result.err;

  const std::string answer = "any\n";
  ASSERT_EQ(write(answers.get(), answer.data(), answer.size()),
            static_cast<ssize_t>(answer.size()));
  answers.reset();
  const RunResult first_result = first.wait();
  EXPECT_EQ(first_result.exit_status, 0) << first_result.err;
  EXPECT_EQ(dir.read("preflist.g"), alone[1] + alone[0]);
}

// Whether process `pid` waits for an flock() lock that another holds, as
// /proc/locks shows a blocked request ("N: -> FLOCK  ADVISORY  WRITE pid ...").
bool waits_for_lock(pid_t pid) {
  std::istringstream locks(read_file("/proc/locks"));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, arrow, kind, advisory, mode;
    pid_t owner = 0;
    if (fields >> number >> arrow >> kind >> advisory >> mode >> owner && arrow == "->" &&
        kind == "FLOCK" && owner == pid) {
      return true;
    }
  }
  return false;
}

// Another process holds the listing's lock when the run starts, and
// appends its own lines while the run waits for the lock; the run's
// file-size limit then cuts one of its writes. The run's cut-back counts
// from the end of the file as it found it once the lock was its own: the
// other writer's lines stay whole, and the file ends at a line end.
TEST(HostileEnvironment, CutBackSparesTheLinesWrittenWhileTheRunWaitedForTheLock) {
  constexpr int kBlocks = 60;  // more lines than the listing holds back
  std::string others;
  for (int i = 0; i < 20; ++i) others += "a line of another run\r\n";
  const std::string listing = listing_of_listed_blocks(kBlocks);
  // Inside the run's fourth date line.
  const std::size_t room = kListingHeader.size() + 3 * kListedLine.size() + 10;
  const rlim_t limit = others.size() + room;
  const std::string kept = listing.substr(0, listing.rfind("\r\n", room - 2) + 2);

  ScratchDir dir;
  dir.write("in.dat", listed_blocks(kBlocks));
  Fd other(open(dir.file("preflist.g").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  ASSERT_GE(other.get(), 0);
  ASSERT_EQ(flock(other.get(), LOCK_EX), 0);
  Fd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
  ASSERT_GE(null.get(), 0);
  ChildSetup setup;
  setup.stdout_fd = null.get();  // not a regular file: no limit applies
  setup.in_child = [limit] {
    const rlimit l{limit, limit};
    return setrlimit(RLIMIT_FSIZE, &l) == 0;
  };
  Child run = start_prefscan(dir, {"in.dat"}, setup);
  ASSERT_TRUE(run.wait_until([&] { return waits_for_lock(run.pid()); }))
      << "the run never waited for the lock";
  ASSERT_EQ(write(other.get(), others.data(), others.size()), static_cast<ssize_t>(others.size()));
  ASSERT_EQ(flock(other.get(), LOCK_UN), 0);
  const RunResult r = run.wait();
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(is_main_program_report(r.err, "F6422: WRITE(preflist.g)")) << r.err;
  EXPECT_EQ(dir.read("preflist.g"), others + kept);
}

// ---------------------------------------------------------------------------
// SIGTERM while the program is blocked, waiting for someone else: the
// process is gone within the program's grace, ended by the signal.

struct SignalCase {
  const char* what;
  // Sets up the directory, and the child's streams, so that the run blocks.
  void (*setup)(const ScratchDir& dir, ChildSetup& child, std::vector<Fd>& held);
  // What the run that was stopped leaves.
  void (*check)(const ScratchDir& dir, const RunResult& r);
};

void expect_whole_line_prefix_of_1200(const ScratchDir& dir, const RunResult&) {
  EXPECT_TRUE(is_whole_line_prefix(dir.read("preflist.g"), listing_of_listed_blocks(1200)));
}

TEST(HostileEnvironment, SigtermEndsARunBlockedInAWaitForSomeoneElse) {
  const SignalCase cases[] = {
      {"standard output a pipe nobody reads",
       // More than a batch of output: the program blocks in a write in the
       // middle of the run.
       [](const ScratchDir& dir, ChildSetup& child, std::vector<Fd>& held) {
         dir.write("in.dat", listed_blocks(1200));
         held.resize(2);
         small_pipe(held[0], held[1]);
         child.stdout_fd = held[1].get();
       },
       expect_whole_line_prefix_of_1200},
      {"the input a FIFO that nobody has opened",
       [](const ScratchDir& dir, ChildSetup&, std::vector<Fd>&) {
         ASSERT_EQ(mkfifo(dir.file("in.dat").c_str(), 0644), 0);
       },
       [](const ScratchDir& dir, const RunResult& r) {
         EXPECT_EQ(r.err, "");
         EXPECT_FALSE(dir.exists("preflist.g"));
       }},
      {"the listing locked by another process",
       [](const ScratchDir& dir, ChildSetup&, std::vector<Fd>& held) {
         dir.write("in.dat", listed_block());
         held.emplace_back(
             open(dir.file("preflist.g").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
         ASSERT_GE(held.back().get(), 0);
         ASSERT_EQ(flock(held.back().get(), LOCK_EX), 0);
       },
       [](const ScratchDir& dir, const RunResult& r) {
         EXPECT_EQ(r.err, "");
         EXPECT_EQ(dir.read("preflist.g"), "");
       }},
      {"the listing a FIFO that nobody reads",
       // Held open for reading and writing but never read: the program's
       // open does not wait, its writes fill the FIFO and then wait.
       [](const ScratchDir& dir, ChildSetup&, std::vector<Fd>& held) {
         dir.write("in.dat", listed_blocks(300));
         ASSERT_EQ(mkfifo(dir.file("preflist.g").c_str(), 0644), 0);
         held.emplace_back(open(dir.file("preflist.g").c_str(), O_RDWR | O_CLOEXEC));
         ASSERT_GE(held.back().get(), 0);
         ASSERT_GT(fcntl(held.back().get(), F_SETPIPE_SZ, 4096), 0);
       },
       [](const ScratchDir&, const RunResult& r) { EXPECT_EQ(r.err, ""); }},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    ChildSetup child;
    std::vector<Fd> held;
    ASSERT_NO_FATAL_FAILURE(c.setup(dir, child, held));
    Child run = start_prefscan(dir, {"in.dat"}, child);
    // A pipe's writing end is the child's alone.
    for (Fd& fd : held) {
      if (fd.get() == child.stdout_fd) fd.reset();
    }
    ASSERT_TRUE(run.wait_until_waiting(SIGTERM)) << "the run never waited";
    run.send(SIGTERM);
    const RunResult r = run.wait_within(gone_after_signal());
    EXPECT_TRUE(r.ended_by_signal(SIGTERM)) << "exit status " << r.exit_status << "\n" << r.err;
    c.check(dir, r);
  }
}

// ---------------------------------------------------------------------------
// A regular file whose size reads 0 although it has bytes, as the files of
// /proc do: its bytes are read, not taken for an empty file. The run's own
// environment, which /proc/self/environ shows as each of its strings
// followed by a NUL, is such a file with bytes the test chooses.

TEST(HostileEnvironment, RegularFileWhoseSizeReadsZeroIsRead) {
  struct stat st{};
  ASSERT_EQ(stat("/proc/self/environ", &st), 0);
  ASSERT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(st.st_size, 0);

  const std::string input = listed_blocks(2);
  ASSERT_EQ(input.back(), '\0');
  std::vector<std::string> strings;
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t end = input.find('\0', start);
    strings.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> environment;
  for (std::string& s : strings) environment.push_back(s.data());
  environment.push_back(nullptr);

  ScratchDir dir;
  RunOptions options;
  options.in_child = [&environment] {
    environ = environment.data();
    return true;
  };
  const RunResult r = run_prefscan(dir, {"/proc/self/environ"}, options);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("preflist.g"), listing_of_listed_blocks(2));
  EXPECT_NE(r.out.find("rec #       2"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------------------
// Every way the listing's connection can fail is 6414.

TEST(HostileEnvironment, ListingThatCannotBeConnectedIsRefusedAccess) {
  struct Case {
    const char* what;
    void (*setup)(const ScratchDir& dir);
    std::function<bool()> in_child;
  } cases[] = {
      {"a symbolic-link loop",
       [](const ScratchDir& dir) {
         ASSERT_EQ(symlink("preflist.g", dir.file("preflist.g").c_str()), 0);
       },
       nullptr},
      {"a deleted working directory", [](const ScratchDir&) {},
       [] { return mkdir("gone", 0755) == 0 && chdir("gone") == 0 && rmdir("../gone") == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("in.dat", listed_block());
    c.setup(dir);
    RunOptions options;
    options.in_child = c.in_child;
    const RunResult r = run_prefscan(dir, {dir.file("in.dat")}, options);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(is_main_program_report(r.err, "F6414: OPEN(preflist.g)")) << r.err;
  }
}

// ---------------------------------------------------------------------------
// Standard output that its reader made non-blocking: a full pipe is waited
// for, not taken for a failure, so every byte arrives.

TEST(HostileEnvironment, NonBlockingStandardOutputWithASlowReaderGetsEveryByte) {
  ScratchDir good_dir;
  good_dir.write("in.dat", listed_blocks(300));  // 18 KiB of output
  const RunResult good = run_prefscan(good_dir, {"in.dat"});
  ASSERT_EQ(good.exit_status, 0);

  ScratchDir dir;
  dir.write("in.dat", listed_blocks(300));
  Fd read_end;
  Fd write_end;
  ASSERT_NO_FATAL_FAILURE(small_pipe(read_end, write_end));
  ChildSetup child;
  child.stdout_fd = write_end.get();
  child.in_child = [] {
    return fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK) == 0;
  };
  Child run = start_prefscan(dir, {"in.dat"}, child);
  write_end.reset();
  // Nothing is read until the pipe is full, so the program has met a full
  // pipe at least once; then it is read a little at a time.
  const int capacity = fcntl(read_end.get(), F_GETPIPE_SZ);
  ASSERT_TRUE(run.wait_until([&] { return bytes_waiting(read_end.get()) >= capacity; }));
  std::string out;
  while (!run.past_deadline()) {
    pollfd p{read_end.get(), POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char piece[512];
    const ssize_t n = read(read_end.get(), piece, sizeof piece);
    if (n <= 0) break;
    out.append(piece, static_cast<std::size_t>(n));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const RunResult r = run.wait();
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(out, good.out);
  EXPECT_EQ(dir.read("preflist.g"), listing_of_listed_blocks(300));
}

// ---------------------------------------------------------------------------
// A report that names a file of 5,000 characters is still whole: the name,
// the message and the traceback.

TEST(HostileEnvironment, ReportNamingAVeryLongFileIsComplete) {
  ScratchDir dir;
  const std::string name(5000, 'n');
  const RunResult r = run_prefscan(dir, {name});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(is_main_program_report(r.err, "F6412: OPEN(" + name + ")"))
      << r.err.size()
      << " bytes, ending in: " << r.err.substr(std::max<std::size_t>(r.err.size(), 100) - 100);
}

}  // namespace
}  // namespace prefscan::testing
