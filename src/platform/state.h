// The run state of the platform layer: what the signal handler recorded
// and the hooks the program set. Its units keep it here, in one visible
// place, so that the test support can put it back to its start-up value.
#pragma once

#include <signal.h>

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

}  // namespace prefscan
