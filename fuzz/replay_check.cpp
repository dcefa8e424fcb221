// A target that has a finding on demand, for the tests that the corpus
// replay fails when a target has one: the input "finding" ends it the way
// the real targets end on a finding; any other input passes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fatal_trap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input == "finding") prefscan::fuzz::finding("the input asked for one");
  return 0;
}
