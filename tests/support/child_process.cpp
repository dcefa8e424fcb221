/*
 * Test support that runs a child process, either a function in a fork or an exec'd program, with
 * its standard streams fed from or captured to files in a temporary directory. Child::start
 * prepares the streams in the parent, forks, and reads a close-on-exec pipe on which the child
 * reports a failed setup step; an empty read means the exec or the function began. Waiting reaps
 * once through waitpid, caches the status, and uses the pidfd or short sleeps until a deadline
 * that PREFSCAN_TEST_TIME_SCALE stretches. ScratchDir gives tests a temporary directory removed on
 * destruction.
 */
#include "child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace prefscan::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// mkdtemp fills in the six X's inside the string's own buffer, so the pattern becomes the created
// directory's path.
std::string make_temp_dir(const std::string& prefix) {
  std::string pattern = temp_root() + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp in " + temp_root() + ": " + std::strerror(errno));
  }
  return pattern;
}

// What the child reports through a close-on-exec pipe when its setup fails;
// a successful exec closes the pipe with nothing written.
struct SetupFailure {
  int step;
  int error;
};
enum Step { kStreams, kDirectory, kInChild, kExec };
const char* step_name(int step) {
  switch (step) {
    case kStreams: return "setting the standard streams";
    case kDirectory: return "changing the working directory";
    case kInChild: return "the setup run in the child";
    case kExec: return "exec";
    default: return "an unknown step";
  }
}

// errno is captured before write can change it, and _exit skips the atexit handlers and stdio
// buffers copied from the test process.
[[noreturn]] void child_fails(int report_fd, int step) {
  const SetupFailure f{step, errno};
  [[maybe_unused]] const ssize_t ignored = write(report_fd, &f, sizeof f);
  _exit(127);
}

// Opens a file for one of the child's streams in the parent; close-on-exec,
// so that only the child's duplicate on 0, 1 or 2 reaches a program.
int open_for_child(const std::string& path, int flags) {
  // The 0644 mode only matters when flags include O_CREAT.
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

// The descriptors a child puts on 0, 1 and 2 (-1: the stream is closed).
// Those opened here, on files in the capture directory, are closed on exec
// and by the destructor, once the child has its own.
struct ChildStreams {
  int source[3] = {-1, -1, -1};
  std::vector<int> opened;
  bool out_captured = false;
  bool err_captured = false;

  // A descriptor given in setup is used as it stands; a file is made only when none is given and
  // the stream is not to be closed, and a close flag without a descriptor leaves -1.
  ChildStreams(const ChildSetup& setup, const std::string& capture_dir) {
    source[0] = setup.stdin_fd;
    source[1] = setup.stdout_fd;
    source[2] = setup.stderr_fd;
    if (source[0] < 0 && !setup.close_stdin) {
      const std::string path = capture_dir + "/stdin";
      // The temporary ofstream is flushed and closed at the end of this statement, before the file
      // is opened below, so the child reads exactly these bytes and then end of file.
      std::ofstream(path, std::ios::binary) << setup.stdin_bytes;
      opened.push_back(source[0] = open_for_child(path, O_RDONLY));
    }
    constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;
    if (source[1] < 0 && !setup.close_stdout) {
      opened.push_back(source[1] = open_for_child(capture_dir + "/stdout", kWrite));
      out_captured = true;
    }
    if (source[2] < 0 && !setup.close_stderr) {
      opened.push_back(source[2] = open_for_child(capture_dir + "/stderr", kWrite));
      err_captured = true;
    }
  }
  // Runs in the parent as start returns, after the fork has given the child its own copies.
  ~ChildStreams() {
    for (int fd : opened) close(fd);
  }
  ChildStreams(const ChildStreams&) = delete;
  ChildStreams& operator=(const ChildStreams&) = delete;
};

// In the child: each source is first moved above 2, so that one given as
// 0, 1 or 2 is not overwritten before its turn.
void put_streams(const ChildStreams& streams, int report_fd) {
  int high[3];
  for (int i = 0; i < 3; ++i) {
    // Example: with stdout taken from 2 and stderr from 1, a direct dup2 onto 1 would destroy the
    // old 1 before stderr needs it; copies at 10 or above keep both. dup2 clears close-on-exec on
    // 0 to 2, while exec closes the high copies.
    high[i] = streams.source[i] < 0 ? -1 : fcntl(streams.source[i], F_DUPFD_CLOEXEC, 10);
    if (streams.source[i] >= 0 && high[i] < 0) child_fails(report_fd, kStreams);
  }
  for (int i = 0; i < 3; ++i) {
    if (high[i] < 0) {
      close(i);
    } else if (dup2(high[i], i) != i) {
      child_fails(report_fd, kStreams);
    }
  }
}

// A program starts with every signal at its default and none blocked,
// whatever the test process ignores or blocks.
void default_signals() {
  // sigaction cannot change SIGKILL or SIGSTOP, so those are skipped; exec resets caught signals
  // but keeps ignored ones and the mask, hence this reset.
  struct sigaction default_action{};
  default_action.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) (void)sigaction(s, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  (void)sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The forked child: its streams, its directory, the test's setup, then the
// function or the exec.
[[noreturn]] void become_child(const ChildStreams& streams, int report_fd, const ChildSetup& setup,
                               char* const* argv, const std::function<int()>* body) {
  put_streams(streams, report_fd);
  if (!setup.cwd.empty() && chdir(setup.cwd.c_str()) != 0) child_fails(report_fd, kDirectory);
  // Only an exec'd program gets defaults; a function body keeps the test process's dispositions.
  if (body == nullptr) default_signals();
  // A false return reports whatever errno holds at that moment.
  if (setup.in_child && !setup.in_child()) child_fails(report_fd, kInChild);
  if (body != nullptr) {
    // Closing the report end lets the parent's read end at once while the body runs; _exit keeps
    // only the low 8 bits of its return value.
    close(report_fd);
    _exit((*body)());
  }
  // Whatever else the test process holds open stays behind.
  (void)syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
  // execvp searches PATH when argv[0] has no slash.
  execvp(argv[0], argv);
  child_fails(report_fd, kExec);
}

// The state letter of /proc/<pid>/stat and whether /proc/<pid>/status lists
// `signal_number` among the caught signals.
char process_state(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The command name may hold spaces or parentheses, so the last ')' is found; in "123 (a b) S 1"
  // it is at 8 and the state at 10. A vanished process gives an empty file and '?'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return '?';
  return stat[close + 2];
}

bool catches(pid_t pid, int signal_number) {
  std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("SigCgt:")) continue;
    // SigCgt is a hex mask with signal n at bit n-1; SIGTERM, 15, is bit 14, 0x4000. strtoull
    // skips the whitespace after the seven-character label.
    const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
    return (mask >> (signal_number - 1) & 1U) != 0;
  }
  return false;
}

}  // namespace

std::string temp_root() {
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; a relative one is made absolute against the current
  // directory.
  const std::string root = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  return std::filesystem::absolute(root).string();
}

// Widens the 0700 that mkdtemp gives to 0777.
ScratchDir::ScratchDir() : path_(make_temp_dir("prefscan-test")) { chmod(path_.c_str(), 0777); }

ScratchDir::~ScratchDir() {
  chmod(path_.c_str(), 0777);  // a test may have taken its write permission away
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves f failed, so this check covers it.
  if (!f) throw std::runtime_error("cannot write " + file(name));
}

// A missing file reads as empty, the same as an empty file.
std::string ScratchDir::read(const std::string& name) const { return read_file(file(name)); }

bool ScratchDir::exists(const std::string& name) const {
  struct stat st;
  // lstat counts a dangling symlink as existing.
  return lstat(file(name).c_str(), &st) == 0;
}

double time_scale() {
  // Parsed once per process; "2.5" gives 2.5, while "abc", "0", "nan" or "2000" end the test
  // binary with status 2.
  static const double scale = [] {
    const char* text = std::getenv("PREFSCAN_TEST_TIME_SCALE");
    if (text == nullptr || *text == '\0') return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (*end != '\0' || !(value > 0) || value > 1000) {
      std::fprintf(stderr, "PREFSCAN_TEST_TIME_SCALE=%s is not a number above 0 and up to 1000\n",
                   text);
      std::exit(2);
    }
    return value;
  }();
  return scale;
}

milliseconds scaled(milliseconds limit) {
  // Truncates toward zero: 250 ms at scale 1.5 gives 375 ms, 1 ms at 0.5 gives 0.
  return milliseconds(
      static_cast<milliseconds::rep>(static_cast<double>(limit.count()) * time_scale()));
}

milliseconds child_deadline() { return scaled(milliseconds(30'000)); }

std::string read_file(const std::string& path) {
  // An unopenable file gives an empty string rather than an error.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool ChildResult::ended_by_signal(int signal_number) const {
  // False for a normal exit, whatever its code.
  return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal_number;
}

Child Child::exec(const std::vector<std::string>& argv, const ChildSetup& setup) {
  if (argv.empty()) throw std::invalid_argument("Child::exec needs a program");
  return start(&argv, nullptr, setup);
}

Child Child::call(const std::function<int()>& body, const ChildSetup& setup) {
  return start(nullptr, &body, setup);
}

Child Child::start(const std::vector<std::string>* argv, const std::function<int()>* body,
                   const ChildSetup& setup) {
  Child c;
  c.capture_dir_ = make_temp_dir("prefscan-child");
  // The deadline counts from here, so it covers setup as well as the run.
  c.deadline_ = steady_clock::now() + setup.deadline;
  const ChildStreams streams(setup, c.capture_dir_);
  c.out_captured_ = streams.out_captured;
  c.err_captured_ = streams.err_captured;

  std::vector<std::string> arg_text;
  std::vector<char*> args;
  if (argv != nullptr) {
    // The copy gives the non-const char buffers that execvp takes; fork gives the child the same
    // memory.
    arg_text = *argv;
    for (std::string& a : arg_text) args.push_back(a.data());
    args.push_back(nullptr);
  }

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  c.pid_ = fork();
  if (c.pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (c.pid_ == 0) become_child(streams, report[1], setup, args.data(), body);

  // Without closing the parent's write end the read below would never see end of file.
  close(report[1]);
  // May give -1; wait_within then falls back to short sleeps.
  c.pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, c.pid_, 0));
  SetupFailure failure{};
  ssize_t n;
  do {
    n = read(report[0], &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  // A full record means the child has already _exit'ed with 127, so it is reaped at once and the
  // test marked failed, yet the Child is still returned.
  if (n == static_cast<ssize_t>(sizeof failure)) {
    c.reap(true);
    ADD_FAILURE() << "the child failed in " << step_name(failure.step) << ": "
                  << std::strerror(failure.error);
  }
  return c;
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_),
      pidfd_(other.pidfd_),
      reaped_(other.reaped_),
      wait_status_(other.wait_status_),
      capture_dir_(std::move(other.capture_dir_)),
      out_captured_(other.out_captured_),
      err_captured_(other.err_captured_),
      deadline_(other.deadline_) {
  // The moved-from object keeps reaped_, but with pid -1, no pidfd and no directory its destructor
  // does nothing.
  other.pid_ = -1;
  other.pidfd_ = -1;
  other.capture_dir_.clear();
}

Child::~Child() {
  // An unreaped child is killed and reaped so no process or zombie outlives the test.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (!capture_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(capture_dir_, ignored);
  }
}

bool Child::reap(bool block) {
  // waitpid runs at most once successfully; afterwards the cached status is used, since the pid
  // may be reused.
  if (reaped_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // False while a non-blocking wait finds the child still running, or when waitpid fails.
  if (r != pid_) return false;
  reaped_ = true;
  wait_status_ = status;
  return true;
}

void Child::send(int signal_number) const {
  // A child reaped already may have handed its number on.
  if (!reaped_) kill(pid_, signal_number);
}

// Not const, because a finished child is reaped here.
bool Child::running() { return !reap(false); }

bool Child::past_deadline() const { return steady_clock::now() >= deadline_; }

std::string Child::out_so_far() const {
  return out_captured_ ? read_file(capture_dir_ + "/stdout") : "";
}

bool Child::wait_until(const std::function<bool()>& condition) {
  while (true) {
    if (condition()) return true;
    // The condition is checked once more after the child ends, so output written just before exit
    // still counts; at the deadline this returns false without killing.
    if (!running()) return condition();
    if (past_deadline()) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
}

bool Child::wait_until_waiting(int caught_signal) {
  return wait_until([&] {
    // 'S' is an interruptible sleep; with a signal given, it must also have a handler, so sending
    // it will not end the child by default.
    return process_state(pid_) == 'S' && (caught_signal == 0 || catches(pid_, caught_signal));
  });
}

// With the maximum limit, the Child's own deadline governs.
ChildResult Child::wait() { return wait_within(milliseconds::max()); }

ChildResult Child::wait_within(milliseconds limit) {
  const auto now = steady_clock::now();
  const auto end =
      limit >= std::chrono::duration_cast<milliseconds>(deadline_ - now) ? deadline_ : now + limit;
  ChildResult result;
  while (!reap(false)) {
    const auto left = std::chrono::duration_cast<milliseconds>(end - steady_clock::now());
    // A timed-out child is killed and reaped, so the result still carries its status, 137.
    if (left.count() <= 0) {
      kill(pid_, SIGKILL);
      reap(true);
      result.timed_out = true;
      ADD_FAILURE() << "child " << pid_ << " had not ended in the time allowed and was killed";
      break;
    }
    // One extra millisecond keeps poll from waking just short of the end and spinning; the cap
    // fits poll's int timeout. The pidfd becomes readable when the child exits.
    const int wait_ms = static_cast<int>(std::min<long long>(left.count() + 1, INT_MAX));
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      (void)poll(&p, 1, wait_ms);
    } else {
      std::this_thread::sleep_for(milliseconds(std::min(wait_ms, 2)));
    }
  }
  result.wait_status = wait_status_;
  result.exit_status =
      WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : 128 + WTERMSIG(wait_status_);
  if (out_captured_) result.out = read_file(capture_dir_ + "/stdout");
  if (err_captured_) result.err = read_file(capture_dir_ + "/stderr");
  return result;
}

// Retries until the child opens the FIFO for reading, the child ends or the deadline passes,
// returning -1 if none succeeds; O_NONBLOCK is then cleared so later writes block as usual.
int open_fifo_writer(Child& child, const std::string& path) {
  int fd = -1;
  // Without a reader, a non-blocking open for writing fails with ENXIO.
  child.wait_until([&] {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0;
  });
  if (fd >= 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace prefscan::testing
