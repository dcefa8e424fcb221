// The same items as a typed row, for a layout planned while compiling, and
// as the general walk's items, so that a test can hand both the same
// values.
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "textio/item.h"

namespace prefscan::testing {

template <class Row>
std::vector<Item> items_of(const Row& row) {
  std::vector<Item> items;
  std::apply(
      [&](const auto&... v) {
        auto item = [](const auto& x) {
          using V = std::remove_cvref_t<decltype(x)>;
          if constexpr (std::is_same_v<V, std::string_view>) {
            return Item::chars(x);
          } else if constexpr (std::is_same_v<V, std::int16_t>) {
            return Item::int16(x);
          } else {
            return Item::int32(x);
          }
        };
        (items.push_back(item(v)), ...);
      },
      row);
  return items;
}

}  // namespace prefscan::testing
