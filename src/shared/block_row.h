// The row of a block that both the progress line and the date step's work
// text show: IREC, ITYPE and IPREF(1..11), in this order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "shared/blockdata.h"

namespace prefscan {

inline constexpr std::size_t kBlockRowItems = 13;

// The place of IPREF(k) in the row.
constexpr int row_item_of_digit(int k) { return k + 1; }

// The row read where its values are, without copying them: a tuple-like
// view whose item I is read when a field asks for it. `Tail` is a text that
// follows the thirteen items (the progress line's carriage return), or
// nothing.
template <bool kWithTail>
struct BlockRow {
  std::string_view tail;
};

template <std::size_t I, bool kWithTail>
inline auto get(const BlockRow<kWithTail>& row) {
  if constexpr (I == 0) {
    return IREC;
  } else if constexpr (I == 1) {
    return ITYPE;
  } else if constexpr (I < kBlockRowItems) {
    return std::as_const(IPREF).slice<1, 11>()[I - 2];
  } else {
    static_assert(kWithTail && I == kBlockRowItems, "the row has no such item");
    return row.tail;
  }
}

inline BlockRow<false> block_row() { return {}; }
inline BlockRow<true> block_row_and(std::string_view tail) { return {tail}; }

}  // namespace prefscan

template <bool kWithTail>
struct std::tuple_size<prefscan::BlockRow<kWithTail>>
    : std::integral_constant<std::size_t, prefscan::kBlockRowItems + (kWithTail ? 1 : 0)> {};
