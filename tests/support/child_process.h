// The one way the tests run a child process: a program exec'd (the prefscan
// binary, or setpriv in front of it) or a function of the test program in a
// forked child. The child's standard streams are set as the test asks, and
// it runs under a deadline: past it the child is killed and the test fails,
// so a run that waits for something that never comes cannot hang the suite.
// Scratch files live under $TMPDIR (or /tmp).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace prefscan::testing {

// Where scratch files go: $TMPDIR, or /tmp when it is unset or empty.
std::string temp_root();

// A fresh directory under temp_root(), removed with everything in it at the
// end. It is world-writable, so that a run as an unprivileged user may
// create files in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);

// A time limit of the tests catches a hang, not slowness. Each one is far
// beyond what it limits on a quiet machine, and all of them are multiplied
// by PREFSCAN_TEST_TIME_SCALE (a number above 0, 1 when unset or empty) on a
// machine that is slow or busy, or when the program runs under a sanitizer
// or valgrind. A value that is not such a number ends the test program.
double time_scale();
std::chrono::milliseconds scaled(std::chrono::milliseconds limit);

// The deadline of a child unless its test sets one: 30 s, scaled. The
// tests' runs take milliseconds; only a child that waits for something
// that never comes reaches it.
std::chrono::milliseconds child_deadline();

struct ChildSetup {
  // Standard input: a regular file holding `stdin_bytes`, unless `stdin_fd`
  // is given (the child gets a duplicate of it) or `close_stdin` is set.
  std::string stdin_bytes;
  int stdin_fd = -1;
  bool close_stdin = false;
  // Standard output and error: captured in regular files, unless a
  // descriptor is given or the stream is to be closed.
  int stdout_fd = -1;
  bool close_stdout = false;
  int stderr_fd = -1;
  bool close_stderr = false;
  // The child's working directory; empty keeps the test's.
  std::string cwd;
  // Runs in the child once its streams and working directory are set, just
  // before the exec or the function: setrlimit, fcntl, a signal's
  // disposition. The child is a copy of the test process, so keep to plain
  // system calls. False (with errno set) fails the test and ends the child.
  std::function<bool()> in_child;
  // From the start of the child.
  std::chrono::milliseconds deadline = child_deadline();
};

struct ChildResult {
  std::string out, err;  // what was captured; "" for a stream not captured
  int exit_status = -1;  // as a shell shows it: the exit code, or 128 + n after signal n
  int wait_status = 0;   // as waitpid() reports it
  bool timed_out = false;

  bool ended_by_signal(int signal_number) const;
};

class Child {
 public:
  // Execs argv[0] (looked up in PATH when it holds no slash) with `argv`.
  // Descriptors above 2 do not reach the program; it starts with every
  // signal at its default action and unblocked (in_child may change that).
  static Child exec(const std::vector<std::string>& argv, const ChildSetup& setup = {});
  // Runs `body` in a forked child; its result is the exit code.
  static Child call(const std::function<int()>& body, const ChildSetup& setup = {});

  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A child still running is killed; the captured files are removed.
  ~Child();

  pid_t pid() const { return pid_; }
  void send(int signal_number) const;

  // Polls `condition` until it holds (true), or the child has ended or its
  // deadline has passed (false).
  bool wait_until(const std::function<bool()>& condition);
  // Waits until the child sleeps in the kernel, as it does only when it
  // waits for someone else (a read, a write, an open, a lock), with a
  // handler installed for `caught_signal` unless that is 0. A signal sent
  // then interrupts that wait.
  bool wait_until_waiting(int caught_signal = 0);
  // Whether the child has not ended yet.
  bool running();
  bool past_deadline() const;
  // What standard output has captured so far.
  std::string out_so_far() const;

  // Waits for the end, at most until the deadline, or `limit` from now when
  // that comes first. Past it the child is killed and the test fails.
  ChildResult wait();
  ChildResult wait_within(std::chrono::milliseconds limit);

 private:
  Child() = default;
  static Child start(const std::vector<std::string>* argv, const std::function<int()>* body,
                     const ChildSetup& setup);
  bool reap(bool block);

  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
  std::string capture_dir_;
  bool out_captured_ = false, err_captured_ = false;
  std::chrono::steady_clock::time_point deadline_;
};

// Opens the FIFO at `path` for writing as soon as `child` has opened it for
// reading, without ever waiting in an open that nobody would answer; -1
// when the child ends or reaches its deadline first. The descriptor blocks
// in writes and is closed on exec.
int open_fifo_writer(Child& child, const std::string& path);

}  // namespace prefscan::testing
