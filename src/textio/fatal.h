// The one fatal path: every failure of the run ends here.
//
// fatal() records the failing statement's position in the innermost frame
// and hands the failure to the sink. The normal sink writes the report to
// standard error, after whatever standard output still holds back, and then
// ends the process through the end-of-process hook (the end-of-run rule,
// then exit status 1). Tests and fuzz targets replace the sink to observe a
// failure in-process.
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

// Receives every failure; must not return.
using FatalSink = void (*)(const Failure& failure);

// Everything the fatal path calls out to.
struct FatalHooks {
  // Null: write the report to standard error and end the process.
  FatalSink sink = nullptr;
  // Before the report: what standard output holds back goes out, so the
  // report follows everything already shown. Its failures are ignored.
  void (*before_report)() = nullptr;
  // After the report: the end-of-process handling and the exit. Null: exit.
  void (*end_process)(int exit_status) = nullptr;
};

// Installs `hooks` and returns the ones they replace.
FatalHooks set_fatal_hooks(const FatalHooks& new_hooks);
FatalHooks fatal_hooks();

}  // namespace prefscan
