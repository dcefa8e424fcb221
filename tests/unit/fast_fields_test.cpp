// The field editors for widths known while compiling give the characters
// the general editors give, for every value the program's fields can meet
// and for the values at the edges of every field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "field_element.h"
#include "textio/fields.h"

namespace prefscan {
namespace {

using testing::field;

// Values around every power of ten, both signs, and the ends of the range.
std::vector<std::int32_t> edge_values() {
  std::vector<std::int32_t> v = {0, INT32_MIN, INT32_MIN + 1, INT32_MAX};
  for (std::int64_t p = 1; p <= 1000000000; p *= 10) {
    for (std::int64_t d : {-1, 0, 1}) {
      v.push_back(static_cast<std::int32_t>(p + d));
      v.push_back(static_cast<std::int32_t>(-(p + d)));
    }
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) v.push_back(static_cast<std::int32_t>(rng()));
  return v;
}

template <int W, int M>
void expect_same_decimal(std::int32_t from, std::int32_t to,
                         const std::vector<std::int32_t>& more) {
  char fast[W], general[W];
  const Element general_field = field(Op::kInt, W, M);
  auto check = [&](std::int32_t v) {
    edit_decimal_as<W, M>(fast, v);
    edit_decimal(general, v, general_field);
    if (std::memcmp(fast, general, W) != 0) {
      ADD_FAILURE() << v << " in I" << W << "." << M << ": \"" << std::string(fast, W)
                    << "\" against \"" << std::string(general, W) << "\"";
      return false;
    }
    return true;
  };
  for (std::int32_t v = from;; ++v) {
    if (!check(v)) return;
    if (v == to) break;
  }
  for (std::int32_t v : more) {
    if (!check(v)) return;
  }
}

// The decimal fields of the progress line, the work text and the date
// line: every value a block number, a type or a date value can take in the
// field, and the edges of the range.
TEST(FastFields, DecimalFieldsMatchTheGeneralEditor) {
  const std::vector<std::int32_t> edges = edge_values();
  expect_same_decimal<6, 1>(-99999, 1000001, edges);  // IREC in the work text
  expect_same_decimal<3, 1>(-1100, 1100, edges);      // ITYPE, IDOY
  expect_same_decimal<4, 4>(-1100, 11000, edges);     // IYEAR
  expect_same_decimal<2, 2>(-1100, 1100, edges);      // IMONTH, IDAY
  expect_same_decimal<1, 1>(-100, 100, edges);        // time digits
  expect_same_decimal<10, 3>(-1100, 1100, edges);
}

// The block number in the progress line: every value its eight columns can
// show, from -9999999 to 99999999, and the first past each end.
TEST(FastFields, BlockNumberFieldMatchesTheGeneralEditorForEveryValueItShows) {
  expect_same_decimal<8, 1>(-10000000, 100000000, edge_values());
}

// Every 16-bit item the packed layouts can hand a hexadecimal field, and
// 32-bit items at the edges.
TEST(FastFields, HexFieldsMatchTheGeneralEditor) {
  auto same = [](auto edit_fast, int w, const Item& item) {
    char fast[8], general[8];
    edit_fast(fast, item.kind == Item::Kind::kInt16
                        ? static_cast<std::uint32_t>(item.value) & 0xFFFFu
                        : static_cast<std::uint32_t>(item.value));
    edit_hex(general, item, field(Op::kHex, w));
    return std::string(fast, static_cast<std::size_t>(w)) ==
           std::string(general, static_cast<std::size_t>(w));
  };
  for (std::int32_t v = -32768; v <= 32767; ++v) {
    const Item item = Item::int16(static_cast<std::int16_t>(v));
    ASSERT_TRUE(same([](char* o, std::uint32_t b) { edit_hex_as<1>(o, b); }, 1, item)) << v;
    ASSERT_TRUE(same([](char* o, std::uint32_t b) { edit_hex_as<2>(o, b); }, 2, item)) << v;
    ASSERT_TRUE(same([](char* o, std::uint32_t b) { edit_hex_as<6>(o, b); }, 6, item)) << v;
  }
  for (std::int32_t v : edge_values()) {
    const Item item = Item::int32(v);
    ASSERT_TRUE(same([](char* o, std::uint32_t b) { edit_hex_as<2>(o, b); }, 2, item)) << v;
    ASSERT_TRUE(same([](char* o, std::uint32_t b) { edit_hex_as<8>(o, b); }, 8, item)) << v;
  }
}

}  // namespace
}  // namespace prefscan
