// Time limits of the tests, stretched on a slow or busy machine.
#pragma once

#include <chrono>
#include <cstdlib>

namespace prefscan::testing {

// `limit` times PREFSCAN_TEST_TIME_SCALE (a positive number; 1 when unset or
// not a number). A limit catches a hang, not slowness: where a machine is
// slow enough to pass one, the scale says so once for every test.
inline std::chrono::milliseconds scaled(std::chrono::milliseconds limit) {
  static const double scale = [] {
    const char* text = std::getenv("PREFSCAN_TEST_TIME_SCALE");
    if (text == nullptr) return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' && value > 0 ? value : 1.0;
  }();
  return std::chrono::milliseconds(
      static_cast<long long>(static_cast<double>(limit.count()) * scale));
}

}  // namespace prefscan::testing
