// A field element of a layout built by hand, for tests of the field editors.
#pragma once

#include <cstdint>

#include "textio/layout.h"

namespace prefscan::testing {

// A field of kind `op`, `w` columns wide, with at least `m` digits.
inline Element field(Op op, int w, int m = 1) {
  Element e;
  e.op = op;
  e.w = static_cast<std::uint16_t>(w);
  e.m = static_cast<std::uint16_t>(m);
  return e;
}

}  // namespace prefscan::testing
