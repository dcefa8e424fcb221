// The run state of the platform layer: what the signal handler recorded,
// the hooks the program set and the input's mapped window. Its units keep
// it here, in one visible place, so that the test support can put it back
// to its start-up value.
//
// Ownership: only the units of this folder include this header and write
// this state; outside src/ the test support includes it to put the state
// back. tools/lint.sh fails on any other include.
#pragma once

#include <signal.h>

#include <cstddef>

#include "platform/io.h"
#include "platform/signals.h"

namespace prefscan {

struct SignalState {
  volatile sig_atomic_t pending = 0;    // the first interrupting signal, or 0
  volatile sig_atomic_t giving_up = 0;  // waits are given up from now on
  SignalAction action = nullptr;
};
extern constinit SignalState signal_state;

extern constinit BeforeWait before_wait_hook;

// The mapped window of the input, which the bus-error handler reads.
struct MappingState {
  const char* volatile begin = nullptr;  // the window's first byte; begin == end when none
  const char* volatile end = nullptr;
  volatile std::size_t page = 4096;
  volatile sig_atomic_t faulted = 0;  // a read of the window failed
  bool handler_installed = false;
};
extern constinit MappingState mapping;

}  // namespace prefscan
