/*
 * Starts the prefscan binary, whose path is fixed at build time, as a child in a scratch
 * directory. start_prefscan returns the running Child. run_prefscan first points standard output
 * at a file or at a pipe with no reader, as the options ask, and then waits for the result.
 */
#include "run_prefscan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace prefscan::testing {

const char* prefscan_binary() { return PREFSCAN_BINARY; }

Child start_prefscan(const ScratchDir& dir, const std::vector<std::string>& args,
                     ChildSetup setup) {
  std::vector<std::string> argv{prefscan_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  // `setup` is taken by value, so a working directory the caller named is kept.
  if (setup.cwd.empty()) setup.cwd = dir.path();
  return Child::exec(argv, setup);
}

RunResult run_prefscan(const ScratchDir& dir, const std::vector<std::string>& args,
                       const RunOptions& options) {
  ChildSetup setup;
  setup.cwd = dir.path();
  setup.stdin_bytes = options.stdin_bytes;
  setup.close_stdin = options.no_stdin;
  setup.in_child = options.in_child;
  setup.deadline = options.deadline;
  int out = -1;
  if (!options.stdout_path.empty()) {
    out = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
      throw std::runtime_error("cannot open " + options.stdout_path + ": " + std::strerror(errno));
    }
  } else if (options.stdout_closed_pipe) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    // With the read end closed, the child's writes to standard output fail with EPIPE or raise
    // SIGPIPE.
    close(ends[0]);
    out = ends[1];
  }
  setup.stdout_fd = out;

  std::vector<std::string> argv;
  // Only root switches users; setpriv then executes the binary as nobody.
  if (options.unprivileged && geteuid() == 0) {
    argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  }
  argv.emplace_back(prefscan_binary());
  argv.insert(argv.end(), args.begin(), args.end());
  Child child = Child::exec(argv, setup);
  // The parent's copy is closed once the child has started, so the child's is the only open write
  // end.
  if (out >= 0) close(out);
  return child.wait();
}

std::string concat(const std::vector<std::string>& blocks) {
  std::string all;
  for (const auto& b : blocks) all += b;
  return all;
}

}  // namespace prefscan::testing
