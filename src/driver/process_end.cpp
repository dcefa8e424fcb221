/*
 * Routes the stop, a fatal error and an interrupting signal into one ending. The end-of-run rule
 * runs at most once, guarded by process_end.end_of_run_started. Then the process exits with its
 * status, or dies by a signal recorded meanwhile.
 */
#include "driver/process_end.h"

#include <unistd.h>

#include "driver/state.h"
#include "listing/console.h"
#include "listing/end_of_run.h"
#include "platform/signals.h"

namespace prefscan {

constinit ProcessEndState process_end;

namespace {

void run_end_of_run_once() {
  if (process_end.end_of_run_started) return;
  // The flag is set before end_of_run runs, so a signal acted on inside it finds the rule started
  // and does not begin it again.
  process_end.end_of_run_started = true;
  end_of_run();
}

}  // namespace

void end_process(int exit_status) {
  run_end_of_run_once();
  if (const int number = pending_signal(); number != 0) die_by_signal(number);
  _exit(exit_status);
}

void end_process_by_signal(int signal_number) {
  give_up_waits();
  if (process_end.end_of_run_started) return;
  run_end_of_run_once();
  die_by_signal(signal_number);
}

void end_process_after_failure(const Failure& failure) {
  console_flush_unchecked();
  write_report(failure);
  end_process(1);
}

void register_process_end() {
  FatalHooks hooks = fatal_hooks();
  hooks.end_process = end_process_after_failure;
  set_fatal_hooks(hooks);
  set_signal_action(end_process_by_signal);
}

}  // namespace prefscan
