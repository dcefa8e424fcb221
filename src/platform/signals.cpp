#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/calls.h"
#include "platform/state.h"

namespace prefscan {

constinit SignalState signal_state;

namespace {

// How long the way out may take once a signal has asked for the end of the
// run; past it the watchdog ends the process by the signal whatever it is
// doing.
constexpr unsigned kGraceSeconds = 2;

extern "C" void record_signal(int number) {
  if (signal_state.pending != 0) return;
  signal_state.pending = number;
  (void)sys.alarm(kGraceSeconds);
}

extern "C" void watchdog(int) {
  if (signal_state.pending != 0) die_by_signal(signal_state.pending);
}

bool set_handler(int number, void (*handler)(int)) {
  struct sigaction act{};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  // No SA_RESTART: a wait that a signal interrupts returns, so the signal is
  // acted on at once.
  act.sa_flags = 0;
  return sys.sigaction(number, &act, nullptr) == 0;
}

}  // namespace

bool install_signal_handlers() {
  if (!set_handler(SIGPIPE, SIG_IGN) || !set_handler(SIGXFSZ, SIG_IGN)) return false;
  if (!set_handler(SIGALRM, watchdog)) return false;
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  if (sys.sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr) != 0) return false;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored at start (a background job, nohup) stays ignored:
    // the handler is installed only where the old action was not SIG_IGN,
    // so there is no moment in which such a signal could end the run.
    struct sigaction before{};
    if (sys.sigaction(number, nullptr, &before) != 0) return false;
    if (before.sa_handler == SIG_IGN) continue;
    if (!set_handler(number, record_signal)) return false;
  }
  return true;
}

int pending_signal() { return signal_state.pending; }

void set_signal_action(SignalAction action) { signal_state.action = action; }

void act_on_pending_signal() {
  const int number = signal_state.pending;
  if (number != 0 && signal_state.action != nullptr) signal_state.action(number);
}

void give_up_waits() { signal_state.giving_up = 1; }

bool waits_given_up() { return signal_state.giving_up != 0; }

// Only async-signal-safe calls: the watchdog runs this from its handler.
void die_by_signal(int number) {
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  if (sys.sigaction(number, &fallback, nullptr) == 0) {
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, number);
    if (sys.sigprocmask(SIG_UNBLOCK, &unblock, nullptr) == 0) (void)sys.raise(number);
  }
  // Only when the signal could not end the process: the status a shell
  // would show for it.
  _exit(128 + number);
}

}  // namespace prefscan
