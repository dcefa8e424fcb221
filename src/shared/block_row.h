// The row of a block that both the progress line and the date step's work
// text show: IREC, ITYPE and IPREF(1..11), in this order.
#pragma once

#include <cstddef>
#include <span>

#include "shared/blockdata.h"
#include "textio/item.h"

namespace prefscan {

inline constexpr std::size_t kBlockRowItems = 13;

// The place of IPREF(k) in the row.
constexpr int row_item_of_digit(int k) { return k + 1; }

inline void put_block_row(std::span<Item, kBlockRowItems> row) {
  row[0] = Item::int32(IREC);
  row[1] = Item::int32(ITYPE);
  const auto digits = IPREF.slice<1, 11>();
  for (std::size_t i = 0; i < digits.size(); ++i) row[i + 2] = Item::int32(digits[i]);
}

}  // namespace prefscan
