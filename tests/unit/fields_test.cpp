// Output and input rules of single fields.
#include "textio/fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "field_oracle.h"

namespace prefscan {
namespace {

// The editors are constexpr: the examples of the rules, checked while
// compiling.
template <int W>
struct Edited {
  char text[W];
  constexpr bool operator==(std::string_view s) const { return std::string_view(text, W) == s; }
};
template <int W>
constexpr Edited<W> decimal_of(std::int32_t v, int m = 1) {
  Edited<W> e{};
  edit_decimal(e.text, v, W, m);
  return e;
}
template <int W, class V>
constexpr Edited<W> hex_of(V item) {
  Edited<W> e{};
  edit_field(e.text, Op::kHex, W, 1, item);
  return e;
}
static_assert(decimal_of<6>(5) == "     5");
static_assert(decimal_of<3>(-98) == "-98");
static_assert(decimal_of<3>(-100) == "***");
static_assert(decimal_of<1>(12) == "*");
static_assert(decimal_of<2>(5, 2) == "05");
static_assert(decimal_of<4>(2003, 4) == "2003");
static_assert(decimal_of<3>(0) == "  0");
static_assert(hex_of<1>(std::int32_t{18}) == "2");
static_assert(hex_of<2>(std::int16_t{0x2B}) == "2B");
static_assert(hex_of<2>(std::int16_t{0}) == " 0");
static_assert(hex_of<1>(std::int32_t{-1}) == "F");
static_assert(hex_of<6>(std::int16_t{-1}) == "  FFFF");

std::string decimal(std::int32_t v, int w, int m = 1) {
  std::string out(static_cast<std::size_t>(w), '?');
  edit_decimal(out.data(), v, w, m);
  return out;
}

// `item_digits` 8 edits a 32-bit item, 4 a 16-bit one.
std::string hex(std::uint32_t bits, int item_digits, int w) {
  std::string out(static_cast<std::size_t>(w), '?');
  if (item_digits == 8) {
    edit_field(out.data(), Op::kHex, w, 1, static_cast<std::int32_t>(bits));
  } else {
    edit_field(out.data(), Op::kHex, w, 1, static_cast<std::int16_t>(bits));
  }
  return out;
}

TEST(DecimalOutput, FitsOrShowsAsterisks) {
  struct Case {
    std::int32_t value;
    int w, m;
    const char* shown;
  } cases[] = {
      {5, 6, 1, "     5"},
      {-98, 3, 1, "-98"},
      {-100, 3, 1, "***"},
      {99999999, 8, 1, "99999999"},
      {100000000, 8, 1, "********"},
      {12, 1, 1, "*"},
      {10, 1, 1, "*"},
      {5, 2, 2, "05"},
      {1, 2, 2, "01"},
      {2003, 4, 4, "2003"},
      {0, 4, 4, "0000"},
      {0, 3, 1, "  0"},
      {15, 3, 1, " 15"},
      {100, 2, 2, "**"},
      {-334, 2, 2, "**"},
      {-5, 2, 2, "**"},
      {-5, 3, 2, "-05"},
      {0, 4, 0, "    "},  // no digit asked for, and 0 needs none
      {7, 3, 0, "  7"},
      {INT32_MIN, 11, 1, "-2147483648"},
      {INT32_MAX, 10, 1, "2147483647"},
      {-1, 12, 11, "-00000000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decimal(c.value, c.w, c.m), c.shown) << c.value << " in I" << c.w << "." << c.m;
  }
}

// Values around every power of ten, both signs, the ends of the range and
// some at random, in every width up to one past the widest text and with
// every digit count a width allows: the characters snprintf gives.
TEST(DecimalOutput, EveryWidthAndDigitCountAsSnprintfWritesThem) {
  const std::vector<std::int32_t> values = testing::edge_values(200);
  for (int w = 1; w <= 12; ++w) {
    for (int m = 0; m <= w; ++m) {
      for (const std::int32_t v : values) {
        ASSERT_EQ(decimal(v, w, m), testing::oracle_decimal(v, w, m))
            << v << " in I" << w << "." << m;
      }
    }
  }
}

TEST(HexOutput, ShowsSignificantOrLowestDigits) {
  struct Case {
    std::uint32_t bits;
    int item_digits, w;
    const char* shown;
  } cases[] = {
      {18, 8, 1, "2"},
      {0x45, 8, 1, "5"},
      {9, 8, 1, "9"},
      {0, 8, 1, "0"},
      {15, 8, 1, "F"},
      {16, 8, 1, "0"},
      {255, 8, 1, "F"},
      {5, 4, 2, " 5"},
      {0x2B, 4, 2, "2B"},
      {0, 4, 2, " 0"},
      {7, 4, 2, " 7"},
      {0x71, 4, 1, "1"},
      {0x102, 4, 3, "102"},  // a zero between significant digits stays
      {0xFFFFFFFFu, 8, 1, "F"},
      {0xFFFFFFFFu, 8, 10, "  FFFFFFFF"},
      {0xFFFFu, 4, 6, "  FFFF"},
      {0xFFFFFFFFu, 4, 6, "  FFFF"},  // a 16-bit item has four digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(c.bits, c.item_digits, c.w), c.shown) << c.bits << " in Z" << c.w;
  }
}

TEST(TextOutput, CutsOrRightAligns) {
  std::string out(3, '?');
  edit_text(out.data(), "abcdef", 3);
  EXPECT_EQ(out, "abc");
  out.assign(5, '?');
  edit_text(out.data(), "ab", 5);
  EXPECT_EQ(out, "   ab");
  for (const std::string text : {"", "a", "abc", "abcdefgh"}) {
    for (int w = 1; w <= 10; ++w) {
      out.assign(static_cast<std::size_t>(w), '?');
      edit_text(out.data(), text, w);
      EXPECT_EQ(out, testing::oracle_text(text, w)) << '"' << text << "\" in A" << w;
    }
  }
}

// An item of the other sort than its field: no layout of the system has
// one, and the field shows that it cannot show it.
TEST(FieldOfAnotherSort, ShowsAsterisksForATextAndBlanksForANumber) {
  std::string out(3, '?');
  edit_field(out.data(), Op::kInt, 3, 1, std::string_view("ab"));
  EXPECT_EQ(out, "***");
  edit_field(out.data(), Op::kHex, 3, 1, std::string_view("ab"));
  EXPECT_EQ(out, "***");
  edit_field(out.data(), Op::kChar, 3, 1, std::int32_t{7});
  EXPECT_EQ(out, "   ");
  edit_field(out.data(), Op::kChar, 3, 1, std::string_view("ab"));
  EXPECT_EQ(out, " ab");
}

// A field drops blanks and tabs wherever they stand; a free-form read
// takes the first run of characters between blanks, tabs and commas, and
// wants a digit in it.
TEST(DecimalInput, AcceptsSignsDigitsAndBlanksOnly) {
  constexpr Blanks kField = Blanks::kDropped;
  constexpr Blanks kFree = Blanks::kEndTheNumber;
  struct Case {
    const char* text;
    Blanks blanks;
    InputFault fault;
    std::int32_t value;
  } cases[] = {
      {"7", kField, InputFault::kNone, 7},
      {" ", kField, InputFault::kNone, 0},
      {"", kField, InputFault::kNone, 0},
      {"-", kField, InputFault::kNone, 0},
      {" 1 2", kField, InputFault::kNone, 12},
      {"\t-4", kField, InputFault::kNone, -4},
      {"+0", kField, InputFault::kNone, 0},
      {"C", kField, InputFault::kInvalidCharacter, 0},
      {"1-", kField, InputFault::kInvalidCharacter, 0},
      {"1.", kField, InputFault::kInvalidCharacter, 0},
      {"--1", kField, InputFault::kInvalidCharacter, 0},
      {"1,2", kField, InputFault::kInvalidCharacter, 0},  // a comma is no blank in a field
      {"2147483647", kField, InputFault::kNone, INT32_MAX},
      {"-2147483648", kField, InputFault::kNone, INT32_MIN},
      {"2147483648", kField, InputFault::kOutOfRange, 0},
      {"-2147483649", kField, InputFault::kOutOfRange, 0},
      {"99999999999999999999999", kField, InputFault::kOutOfRange, 0},
      {"07", kFree, InputFault::kNone, 7},
      {"  -42 ", kFree, InputFault::kNone, -42},
      {"\t+5,9", kFree, InputFault::kNone, 5},
      {"12 x", kFree, InputFault::kNone, 12},  // what follows the number is not looked at
      {"", kFree, InputFault::kNoNumber, 0},
      {" \t ", kFree, InputFault::kNoNumber, 0},
      {",5", kFree, InputFault::kNoNumber, 0},
      {"-", kFree, InputFault::kInvalidCharacter, 0},
      {" + ", kFree, InputFault::kInvalidCharacter, 0},
      {"0A", kFree, InputFault::kInvalidCharacter, 0},
      {"9999999999", kFree, InputFault::kOutOfRange, 0},
  };
  for (const Case& c : cases) {
    const char* mode = c.blanks == kField ? " in a field" : " free-form";
    std::int32_t v = -1;
    EXPECT_EQ(read_decimal(c.text, v, c.blanks), c.fault) << '"' << c.text << '"' << mode;
    EXPECT_EQ(v, c.fault == InputFault::kNone ? c.value : -1) << '"' << c.text << '"' << mode;
  }
}

}  // namespace
}  // namespace prefscan
