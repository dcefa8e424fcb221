// How the process ends: the end-of-run rule exactly once, then the exit
// status, or the signal that asked for the end.
#pragma once

namespace prefscan {

// Runs the end-of-run rule unless it has run, then ends the process with
// `exit_status`, or by the recorded signal when one came in meanwhile.
[[noreturn]] void end_process(int exit_status);

// What a wait does with an interrupting signal: from now on waits are given
// up, the end-of-run rule runs, and the process ends by the signal. When the
// rule is already under way it goes on, giving up its waits, and the
// process ends by the signal after it.
void end_process_by_signal(int signal_number);

// Makes end_process the end of every fatal error and end_process_by_signal
// the action of every wait on a recorded signal.
void register_process_end();

}  // namespace prefscan
