// The whole run state of the program put back to its start-up value, for
// tests, fuzz targets and benchmarks that run the program's parts more
// than once in one process.
#pragma once

#include "platform/calls.h"

namespace prefscan::testing {

// Every unit's state as at program start: no connection (descriptors the
// program opened are closed), empty buffers, the real system calls, no
// recorded signal, no frames, none of the program's fatal hooks (a sink
// that a test installed stays).
void reset_run_state();

// Puts the system-call table back as it was when the guard was made.
class SystemCallsGuard {
 public:
  SystemCallsGuard() : saved_(sys) {}
  ~SystemCallsGuard() { sys = saved_; }
  SystemCallsGuard(const SystemCallsGuard&) = delete;
  SystemCallsGuard& operator=(const SystemCallsGuard&) = delete;

 private:
  SystemCalls saved_;
};

}  // namespace prefscan::testing
