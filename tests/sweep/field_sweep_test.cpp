// Exhaustive sweeps of the fields the program writes and reads: every value
// a field of the program can meet, held to snprintf's texts or to the rule
// for one-column reads, through the editors with constant widths as the
// program's planned layouts call them and through the general walk. They
// take seconds, so they carry the label `slow` instead of `unit`.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fatal_capture.h"
#include "field_oracle.h"
#include "textio/fields.h"
#include "textio/fixed_layout.h"
#include "textio/transfer.h"
#include "typed_rows.h"

namespace prefscan {
namespace {

using testing::items_of;
using testing::oracle_decimal;
using testing::oracle_hex;

std::vector<std::int32_t> edge_values() { return testing::edge_values(20000); }

// Iw.m with W and M constants, as a planned layout calls the editor, over
// from..to and `more`; stops at the first value that differs.
template <int W, int M>
void expect_decimal_as_snprintf(std::int32_t from, std::int32_t to,
                                const std::vector<std::int32_t>& more) {
  char got[W];
  auto check = [&](std::int32_t v) {
    edit_decimal(got, v, W, M);
    const std::string want = oracle_decimal(v, W, M);
    if (std::string(got, W) != want) {
      ADD_FAILURE() << v << " in I" << W << "." << M << ": \"" << std::string(got, W)
                    << "\", snprintf: \"" << want << "\"";
      return false;
    }
    return true;
  };
  for (std::int32_t v = from;; ++v) {
    if (!check(v)) return;
    if (v == to) break;
  }
  for (const std::int32_t v : more) {
    if (!check(v)) return;
  }
}

// The decimal fields of the progress line, the work text and the date
// line: every value a block number, a type or a date value can take in the
// field, and the edges of the range.
TEST(FieldSweep, DecimalFieldsOfTheProgramAsSnprintfWritesThem) {
  const std::vector<std::int32_t> edges = edge_values();
  expect_decimal_as_snprintf<6, 1>(-99999, 1000001, edges);  // IREC in the work text
  expect_decimal_as_snprintf<3, 1>(-1100, 1100, edges);      // ITYPE, IDOY
  expect_decimal_as_snprintf<4, 4>(-1100, 11000, edges);     // IYEAR
  expect_decimal_as_snprintf<2, 2>(-1100, 1100, edges);      // IMONTH, IDAY
  expect_decimal_as_snprintf<1, 1>(-100, 100, edges);        // time digits
  expect_decimal_as_snprintf<10, 3>(-1100, 1100, edges);
}

// The block number in the progress line: every value its eight columns can
// show, from -9999999 to 99999999, and the first past each end.
TEST(FieldSweep, BlockNumberFieldAsSnprintfWritesEveryValueItShows) {
  expect_decimal_as_snprintf<8, 1>(-10000000, 100000000, edge_values());
}

// Zw with W a constant, of an item V.
template <int W, class V>
bool hex_as_snprintf(V item) {
  char got[W];
  edit_field(got, Op::kHex, W, 1, item);
  return std::string(got, W) == oracle_hex(hex_bits(item), W);
}

// Every 16-bit item the packed layouts can hand a hexadecimal field, and
// 32-bit items at the edges.
TEST(FieldSweep, HexFieldsAsSnprintfWritesThem) {
  for (std::int32_t v = INT16_MIN; v <= INT16_MAX; ++v) {
    const auto item = static_cast<std::int16_t>(v);
    ASSERT_TRUE(hex_as_snprintf<1>(item)) << v;
    ASSERT_TRUE(hex_as_snprintf<2>(item)) << v;
    ASSERT_TRUE(hex_as_snprintf<6>(item)) << v;
  }
  for (const std::int32_t v : edge_values()) {
    ASSERT_TRUE(hex_as_snprintf<2>(v)) << v;
    ASSERT_TRUE(hex_as_snprintf<8>(v)) << v;
  }
}

constexpr Layout kFirstGroup = layout_text("(z2,z1,z2)");
constexpr Layout kSecondGroup = layout_text("(3z2)");

// Every 16-bit item in each place of both packed groups, planned and
// walked: the hexadecimal texts snprintf gives, then blanks to the end.
TEST(FieldSweep, PackedGroupsForEverySixteenBitItem) {
  auto expect = [](const Layout& layout, const std::array<std::int16_t, 3>& b,
                   const std::string& fixed, std::int32_t v) {
    const bool first = &layout == &kFirstGroup;
    std::string want = oracle_hex(hex_bits(b[0]), 2) + oracle_hex(hex_bits(b[1]), first ? 1 : 2) +
                       oracle_hex(hex_bits(b[2]), 2);
    want.resize(10, ' ');
    char general[10];
    write_internal(general, layout, items_of(b));
    EXPECT_EQ(fixed, want) << v;
    EXPECT_EQ(std::string(general, 10), want) << v;
    return fixed == want && std::string(general, 10) == want;
  };
  for (std::int32_t v = INT16_MIN; v <= INT16_MAX; ++v) {
    const auto b = static_cast<std::int16_t>(v);
    for (const std::array<std::int16_t, 3>& bytes :
         {std::array<std::int16_t, 3>{b, 7, 0x2B}, std::array<std::int16_t, 3>{0x2B, b, 7},
          std::array<std::int16_t, 3>{7, 0x2B, b}}) {
      char fixed[10];
      write_fixed<kFirstGroup>(fixed, bytes);
      ASSERT_TRUE(expect(kFirstGroup, bytes, std::string(fixed, 10), v));
      write_fixed<kSecondGroup>(fixed, bytes);
      ASSERT_TRUE(expect(kSecondGroup, bytes, std::string(fixed, 10), v));
    }
  }
}

// One-column fields, planned and walked: every 16-bit item, as a 16-bit and
// as a 32-bit item (the packed layouts hand the hexadecimal field bytes
// 0..255, the preface digits that reach one-column fields are 0..15), and
// every 32-bit item whose low 16 bits are one of 0..255 or 0xFF00..0xFFFF,
// with each of the 65536 high halves: Z1 shows snprintf's lowest digit, I1
// its one digit or an asterisk.
constexpr Layout kHexColumns = layout_text("(16z1)");
constexpr Layout kDigitColumns = layout_text("(16i1)");

template <class V, class Values>
void expect_one_column_fields_as_snprintf(const Values& values) {
  std::array<V, 16> row{};
  std::size_t filled = 0;
  auto compare = [&] {
    for (std::size_t i = filled; i < row.size(); ++i) row[i] = row[0];
    std::string hex;
    std::string digits;
    for (const V v : row) {
      hex += oracle_hex(hex_bits(v), 1);
      digits += oracle_decimal(v, 1, 1);
    }
    const std::vector<Item> items = items_of(row);
    char general[16];
    char fixed[16];
    write_internal(general, kHexColumns, items);
    write_fixed<kHexColumns>(fixed, row);
    if (std::string(fixed, 16) != hex || std::string(general, 16) != hex) return false;
    write_internal(general, kDigitColumns, items);
    write_fixed<kDigitColumns>(fixed, row);
    return std::string(fixed, 16) == digits && std::string(general, 16) == digits;
  };
  bool same = true;
  values([&](V v) {
    row[filled++] = v;
    if (filled < row.size()) return;
    if (same && !compare()) {
      same = false;
      ADD_FAILURE() << "items from " << row[0] << " to " << row[15];
    }
    filled = 0;
  });
  if (filled > 0) {
    EXPECT_TRUE(compare()) << "the last " << filled << " items";
  }
}

TEST(FieldSweep, OneColumnFieldsForEveryItem) {
  expect_one_column_fields_as_snprintf<std::int16_t>([](auto take) {
    for (std::int32_t v = INT16_MIN; v <= INT16_MAX; ++v) take(static_cast<std::int16_t>(v));
  });
  expect_one_column_fields_as_snprintf<std::int32_t>([](auto take) {
    for (std::uint32_t high = 0; high <= 0xFFFFu; ++high) {
      for (std::uint32_t low = 0; low <= 0xFFu; ++low) {
        take(static_cast<std::int32_t>(high << 16 | low));
        take(static_cast<std::int32_t>(high << 16 | 0xFF00u | low));
      }
    }
  });
}

// One-column decimal reads, planned and walked: every character in every
// column of the program's two digit layouts, beside digits, and every text
// too short to reach a column. The rule for one column: a digit gives its
// value, a blank, a tab or a sign alone gives 0, anything else ends the
// run with 6101; a column past the end of the text is a blank.
constexpr Layout kFiveDigits = layout_text("(5i1)");
constexpr Layout kSixDigits = layout_text("(6i1)");

// What a read of `digits` one-column fields leaves: the items as far as it
// got, -5 for those it did not reach, and the error number it ends the run
// with, or 0.
struct DigitsRead {
  std::vector<std::int32_t> items = std::vector<std::int32_t>(6, -5);
  int failure = 0;
  bool operator==(const DigitsRead&) const = default;
};
void PrintTo(const DigitsRead& r, std::ostream* os) {
  for (const std::int32_t v : r.items) *os << v << ' ';
  *os << "failure " << r.failure;
}

DigitsRead one_column_rule(const std::string& text, int digits) {
  DigitsRead r;
  for (int k = 0; k < digits; ++k) {
    const auto at = static_cast<std::size_t>(k);
    const char c = at < text.size() ? text[at] : ' ';
    if (c >= '0' && c <= '9') {
      r.items[at] = c - '0';
    } else if (c == ' ' || c == '\t' || c == '+' || c == '-') {
      r.items[at] = 0;
    } else {
      r.failure = 6101;
      break;
    }
  }
  return r;
}

DigitsRead read_planned(const std::string& text, int digits) {
  DigitsRead r;
  r.failure = testing::failure_number_of([&] {
    if (digits == 6) {
      read_fixed<kSixDigits>(text, std::span<std::int32_t, 6>(r.items.data(), 6));
    } else {
      read_fixed<kFiveDigits>(text, std::span<std::int32_t, 5>(r.items.data(), 5));
    }
  });
  return r;
}

DigitsRead read_walked(const std::string& text, int digits) {
  DigitsRead r;
  r.failure = testing::failure_number_of([&] {
    read_internal(text, digits == 6 ? kSixDigits : kFiveDigits,
                  std::span<std::int32_t>(r.items.data(), static_cast<std::size_t>(digits)));
  });
  return r;
}

TEST(FieldSweep, OneColumnReadsForEveryCharacter) {
  testing::FatalCapture capture;
  for (std::size_t length = 0; length <= 7; ++length) {
    for (std::size_t column = 0; column < std::max<std::size_t>(length, 1); ++column) {
      for (int c = 0; c <= 255; ++c) {
        std::string text = std::string("3141592").substr(0, length);
        if (column < length) text[column] = static_cast<char>(c);
        for (const int digits : {5, 6}) {
          const DigitsRead want = one_column_rule(text, digits);
          ASSERT_EQ(read_planned(text, digits), want) << length << " " << column << " " << c;
          ASSERT_EQ(read_walked(text, digits), want) << length << " " << column << " " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace prefscan
