/*
 * Puts every unit's globals back to their start values so that one process can run the program's
 * parts again. The descriptors held by the listing and the input are closed before their structs
 * are cleared.
 */
#include "run_state.h"

#include <unistd.h>

#include <cstring>

#include "driver/state.h"
#include "listing/dates.h"
#include "listing/state.h"
#include "platform/mapping.h"
#include "platform/state.h"
#include "shared/blockdata.h"
#include "textio/fatal.h"
#include "textio/state.h"

namespace prefscan::testing {

void reset_run_state() {
  sys = kRealSystemCalls;
  signal_state.pending = 0;
  signal_state.giving_up = 0;
  signal_state.action = nullptr;
  before_wait_hook = nullptr;
  // A test's own sink (FatalCapture) is the test's, not the program's.
  set_fatal_hooks({fatal_hooks().sink, nullptr});
  frame_stack = {};

  BLKBUF = BlockBytes{};
  IPREF = {};
  IOFF = IREC = ITYPE = MAXREC = IOS = 0;
  EOFFLG = false;
  std::memset(DATSTR, 0, sizeof DATSTR);
  IYEAR = IDOY = IMONTH = IDAY = 0;

  console = {};
  // Clearing the struct without closing first would lose the descriptor.
  if (listing.fd >= 0) ::close(listing.fd);
  listing = {};
  process_end = {};

  unmap_window();
  mapping.faulted = 0;
  if (input.fd >= 0) ::close(input.fd);
  input = {};
  console_input = {};
  dialogue = {};
}

}  // namespace prefscan::testing
