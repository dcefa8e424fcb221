// The interrupting signals, SIGINT, SIGTERM and SIGHUP, and the process's
// end by one of them.
//
// The handler only records the signal. The block loop acts on a recorded
// signal before each block, and every wait of the program (a read, a write
// to a descriptor that is not ready, an open, a lock) acts on it as soon as
// it is interrupted or before it would wait, through the action the
// program sets; a write that the file takes at once goes on, so blocks are
// only ever begun or finished whole, their output with them. Once the
// program has decided to end by a signal, waits are given up instead of
// waited for, and a watchdog ends the process by the signal should anything
// still wait.
#pragma once

namespace prefscan {

// Ignores SIGPIPE (a reader that went away is a failed write, not the end
// of the run) and SIGXFSZ (a write past the file-size limit fails with
// EFBIG instead of killing the process), installs the watchdog, and
// installs the recording handler for each interrupting signal that was not
// ignored at start. False, at once, when a signal's disposition or mask
// cannot be queried or set: the process is then in a state where a signal
// could end it with no report and its listing's held lines lost, and the
// caller must not start the run.
bool install_signal_handlers();

// The signal recorded and not yet acted on, or 0.
int pending_signal();

// What the waits do with a recorded signal: normally the end of the run by
// that signal. The action may return, and the wait then goes on, giving up
// waits from then on.
using SignalAction = void (*)(int signal_number);
void set_signal_action(SignalAction action);

// Runs the action when a signal is recorded; otherwise returns at once.
void act_on_pending_signal();

// From now on a write or read that would have to wait is given up.
void give_up_waits();
bool waits_given_up();

// Ends the process by `signal_number` with its default action.
[[noreturn]] void die_by_signal(int signal_number);

}  // namespace prefscan
