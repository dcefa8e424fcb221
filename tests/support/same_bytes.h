// A comparison of long byte strings (a run's output, a listing) whose
// failure says where they part, instead of printing both whole.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace prefscan::testing {

// `bytes` with carriage returns, line feeds and other controls shown as
// escapes.
inline std::string visible(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (u < 0x20 || u >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

inline ::testing::AssertionResult same_bytes(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(
          got.begin(),
          got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), expected.size())),
          expected.begin())
          .first -
      got.begin());
  constexpr std::size_t kContext = 80;
  const std::size_t from = at > kContext / 2 ? at - kContext / 2 : 0;
  return ::testing::AssertionFailure()
         << got.size() << " bytes where " << expected.size() << " were expected, parting at byte "
         << at << "\n       got: ..." << visible(got.substr(from, kContext)) << "\n  expected: ..."
         << visible(expected.substr(from, kContext));
}

}  // namespace prefscan::testing
