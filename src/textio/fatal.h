// The one fatal path: every failure of the run ends here.
//
// fatal() records the failing statement's position in the innermost frame
// and hands the failure to the one process-end hook, which writes the report
// to standard error when its order of things calls for it and ends the
// process. Without a hook the report is written and the process exits with
// status 1. Tests and fuzz targets put a sink in front, which observes a
// failure in-process before anything is written.
#pragma once

#include <source_location>
#include <string_view>

#include "textio/errors.h"

namespace prefscan {

struct Failure {
  ErrorNumber number;
  Statement statement;
  std::string_view unit;  // designation; unused for checks
};

// Reports `failure` as raised at `where` (the innermost routine's current
// statement) and never returns.
[[noreturn]] void fatal(const Failure& failure,
                        std::source_location where = std::source_location::current());

// Receives the report piece by piece, so that it is whole however long the
// name it carries.
class ReportOutput {
 public:
  virtual void put(std::string_view bytes) = 0;

 protected:
  ~ReportOutput() = default;
};

// The bytes of the report of `failure` for the frames now active.
void format_report(const Failure& failure, ReportOutput& out);

// Writes the report of `failure` for the frames now active to standard
// error, unbuffered as the report must be; its failures are ignored, since
// nowhere is left to report them.
void write_report(const Failure& failure);

// Observes a failure before anything is written: a test's or fuzz target's
// way to see it in-process. It should not return; when it does, the
// failure goes on to the end of the process.
using FatalSink = void (*)(const Failure& failure);

// The end of the process after `failure`: writes its report (write_report)
// at the point its order calls for, and ends the process. Must not return.
using ProcessEnd = void (*)(const Failure& failure);

// Everything the fatal path calls out to.
struct FatalHooks {
  FatalSink sink = nullptr;
  // Null: the report, then exit status 1.
  ProcessEnd end_process = nullptr;
};

// Installs `hooks` and returns the ones they replace.
FatalHooks set_fatal_hooks(const FatalHooks& new_hooks);
FatalHooks fatal_hooks();

}  // namespace prefscan
