// Runs the prefscan binary as a separate process in a scratch directory and
// captures every byte it writes, for end-to-end tests.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"

namespace prefscan::testing {

struct RunOptions {
  // Bytes fed to standard input; with `no_stdin` standard input is closed
  // instead (as when CI runs with none).
  std::string stdin_bytes;
  bool no_stdin = false;
  // Standard output goes to this file instead of being captured.
  std::string stdout_path;
  // Standard output is a pipe whose reading end is already closed.
  bool stdout_closed_pipe = false;
  // Permission bits apply to the run: as root, who passes them all, the
  // binary runs as the user nobody (through setpriv, which an ordinary user
  // may not use); any other user is bound by them already and runs it as
  // it is.
  bool unprivileged = false;
  // Runs in the child just before the exec (see ChildSetup::in_child).
  std::function<bool()> in_child;
  // From the start of the run (see child_deadline()).
  std::chrono::milliseconds deadline = child_deadline();
};

using RunResult = ChildResult;

// The path of the prefscan binary under test.
const char* prefscan_binary();

// The binary with `args`, started in `dir` (unless `setup` names another
// working directory), without waiting for its end.
Child start_prefscan(const ScratchDir& dir, const std::vector<std::string>& args,
                     ChildSetup setup = {});

RunResult run_prefscan(const ScratchDir& dir, const std::vector<std::string>& args,
                       const RunOptions& options = {});

// Bytes of an input file made of the given 4096-byte blocks.
std::string concat(const std::vector<std::string>& blocks);

}  // namespace prefscan::testing
