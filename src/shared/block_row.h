// The row of a block that both the progress line and the date step's work
// text show: IREC, ITYPE and IPREF(1..11), in this order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/blockdata.h"

namespace prefscan {

inline constexpr std::size_t kBlockRowItems = 13;

// The place of IPREF(k) in the row.
constexpr int row_item_of_digit(int k) { return k + 1; }

using BlockRow = std::array<std::int32_t, kBlockRowItems>;

inline BlockRow block_row() {
  BlockRow row;
  row[0] = IREC;
  row[1] = ITYPE;
  const auto digits = IPREF.slice<1, 11>();
  std::copy(digits.begin(), digits.end(), row.begin() + 2);
  return row;
}

}  // namespace prefscan
