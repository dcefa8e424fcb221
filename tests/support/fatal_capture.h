// In-process observation of the fatal path: while a FatalCapture lives, a
// failure throws a CapturedFailure instead of ending the process.
#pragma once

#include <string>
#include <string_view>

#include "textio/fatal.h"

namespace prefscan::testing {

struct CapturedFailure {
  Failure failure;
  std::string unit;    // the designation, copied out of the program's buffers
  std::string report;  // the bytes the report would have written
};

// The report of `failure` for the frames now active, as one string.
inline std::string report_text(const Failure& failure) {
  struct Collect final : ReportOutput {
    std::string text;
    void put(std::string_view bytes) override { text.append(bytes); }
  } out;
  format_report(failure, out);
  return out.text;
}

class FatalCapture {
 public:
  FatalCapture() : previous_(set_fatal_hooks({&FatalCapture::sink, nullptr})) {}
  ~FatalCapture() { set_fatal_hooks(previous_); }
  FatalCapture(const FatalCapture&) = delete;
  FatalCapture& operator=(const FatalCapture&) = delete;

 private:
  [[noreturn]] static void sink(const Failure& f) {
    throw CapturedFailure{f, std::string(f.unit), report_text(f)};
  }
  FatalHooks previous_;
};

// The number of the failure that `body` ends in, or 0 when it returns; a
// FatalCapture must be alive.
template <class Body>
int failure_number_of(Body&& body) {
  try {
    body();
    return 0;
  } catch (const CapturedFailure& f) {
    return static_cast<int>(f.failure.number);
  }
}

}  // namespace prefscan::testing
