// How the process ends, after the stop, a fatal error or a signal alike:
// the end-of-run rule exactly once, then the exit status, or the signal
// that asked for the end. The one place that knows the order of the last
// bytes: standard output's held records, the fatal report, the listing's
// close, the console's owed line end.
#pragma once

#include "textio/fatal.h"

namespace prefscan {

// Runs the end-of-run rule unless it has run, then ends the process with
// `exit_status`, or by the recorded signal when one came in meanwhile.
[[noreturn]] void end_process(int exit_status);

// What a wait does with an interrupting signal: from now on waits are given
// up, the end-of-run rule runs, and the process ends by the signal. When the
// rule is already under way it goes on, giving up its waits, and the
// process ends by the signal after it.
void end_process_by_signal(int signal_number);

// After a fatal error: what standard output holds back goes out (its
// failures ignored), so that the report follows everything the console was
// given; then the report; then the end of the process as above, with exit
// status 1.
//
// Also after the stop: a listing whose last records the file refuses at
// the close ends the process with status 1, not with the 0 that the stop
// had set. A run that lost listing lines must not report success.
[[noreturn]] void end_process_after_failure(const Failure& failure);

// Makes end_process_after_failure the end of every fatal error and
// end_process_by_signal the action of every wait on a recorded signal.
void register_process_end();

}  // namespace prefscan
