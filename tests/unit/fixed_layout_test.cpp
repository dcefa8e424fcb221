// Layouts planned at compile time give the same bytes and values as the
// general walk, for the program's own layouts and random items.
#include "textio/fixed_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "driver/progress.h"
#include "fatal_capture.h"
#include "listing/dates.h"

namespace prefscan {
namespace {

constexpr Layout kFirstGroup = layout_text("(z2,z1,z2)");
constexpr Layout kSecondGroup = layout_text("(3z2)");
constexpr Layout kFiveDigits = layout_text("(5i1)");
constexpr Layout kSixDigits = layout_text("(6i1)");
constexpr Layout kWide = layout_text("(1x,i3,2x,i2)");

static_assert(kFixedPlan<kProgressLayout, 14>.length == 62);
static_assert(kFixedPlan<kProgressLayout, 14>.no_advance);
static_assert(kFixedPlan<kDatstrLayout, 13>.length == 22);
static_assert(kFixedPlan<kDateLineLayout, 10>.length == 25);

// The planner's limits, at the limit: as many steps as a plan holds, and a
// field at the last column a step can hold.
constexpr Layout kManyDigits = layout_text("(1024i1)");
static_assert(kFixedPlan<kManyDigits, kMaxFixedSteps>.count == kMaxFixedSteps);
constexpr Layout kFarField = layout_text("(31(1024x),1023x,i1)");
static_assert(kFixedPlan<kFarField, 1>.step[0].column == INT16_MAX);
static_assert(kFixedPlan<kFarField, 1>.length == INT16_MAX + 1);

class Records final : public RecordSink {
 public:
  void put_record(std::string_view r, bool no_advance, std::source_location) override {
    text += std::string(r) + (no_advance ? "\\" : "") + "|";
  }
  std::string_view designation() const override { return "test"; }
  std::string text;
};

// Values around the edges of the fields: digits, letters, signs, widths.
std::int32_t random_value(std::mt19937& rng) {
  static const std::int32_t kEdges[] = {0,  1,   9,   10,  15,   16,       -1,        -9,
                                        99, 100, 999, -99, -100, 99999999, 100000000, INT32_MIN};
  std::uniform_int_distribution<int> pick(0, 2);
  if (pick(rng) == 0) return kEdges[rng() % std::size(kEdges)];
  if (pick(rng) == 0) return static_cast<std::int32_t>(rng());
  return static_cast<std::int32_t>(rng() % 32) - 8;
}

// The same values as the general walk's items and as a typed row.
template <std::size_t N>
std::array<std::int32_t, N> random_row(std::mt19937& rng) {
  std::array<std::int32_t, N> row;
  for (std::int32_t& v : row) v = random_value(rng);
  return row;
}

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

template <const Layout& L, class Row>
void expect_same_record(const Row& row) {
  Records general, fixed;
  write_formatted(general, L, items_of(row));
  write_fixed<L>(fixed, row);
  ASSERT_EQ(fixed.text, general.text);
}

TEST(FixedLayout, UnitRecordsMatchTheGeneralWalk) {
  std::mt19937 rng(12345);
  static const char kCr = '\r';
  for (int round = 0; round < 500; ++round) {
    expect_same_record<kProgressLayout>(
        std::tuple_cat(random_row<13>(rng), std::tuple(std::string_view(&kCr, 1))));
    // A number where the text goes, and a text where a number goes.
    expect_same_record<kProgressLayout>(std::tuple_cat(
        random_row<12>(rng), std::tuple(std::string_view("xy")), random_row<1>(rng)));
    expect_same_record<kDateLineLayout>(random_row<10>(rng));
  }
}

TEST(FixedLayout, InternalTextsMatchTheGeneralWalk) {
  std::mt19937 rng(777);
  for (int round = 0; round < 500; ++round) {
    const auto row = random_row<13>(rng);
    char general[25], fixed[25];
    std::fill(std::begin(general), std::end(general), '#');
    std::fill(std::begin(fixed), std::end(fixed), '?');
    write_internal(general, kDatstrLayout, items_of(row));
    write_fixed<kDatstrLayout>(fixed, row);
    ASSERT_EQ(std::string(fixed, 25), std::string(general, 25));
  }
  // Every 16-bit item, in each place of both packed groups.
  for (std::int32_t v = -32768; v <= 32767; ++v) {
    const auto b = static_cast<std::int16_t>(v);
    for (const std::array<std::int16_t, 3>& bytes :
         {std::array<std::int16_t, 3>{b, 7, 0x2B}, std::array<std::int16_t, 3>{0x2B, b, 7},
          std::array<std::int16_t, 3>{7, 0x2B, b}}) {
      char g10[10], f10[10];
      write_internal(g10, kFirstGroup, items_of(bytes));
      write_fixed<kFirstGroup>(f10, bytes);
      ASSERT_EQ(std::string(f10, 10), std::string(g10, 10)) << v;
      write_internal(g10, kSecondGroup, items_of(bytes));
      write_fixed<kSecondGroup>(f10, bytes);
      ASSERT_EQ(std::string(f10, 10), std::string(g10, 10)) << v;
    }
  }
}

// A one-column field takes a path of its own in write_fixed(): its
// character straight from the item. Every 16-bit item, as a 16-bit and as a
// 32-bit item (the packed layouts hand the hexadecimal field bytes 0..255,
// the preface digits that reach one-column fields are 0..15), and every
// 32-bit item whose low 16 bits are one of 0..255 or 0xFF00..0xFFFF, with
// each of the 65536 high halves: the general editors' results must come
// out, asterisks and all.
constexpr Layout kHexColumns = layout_text("(16z1)");
constexpr Layout kDigitColumns = layout_text("(16i1)");

template <class V, class Values>
void expect_same_one_column_fields(const Values& values) {
  std::array<V, 16> row{};
  std::size_t filled = 0;
  auto compare = [&] {
    for (std::size_t i = filled; i < row.size(); ++i) row[i] = row[0];
    const std::vector<Item> items = items_of(row);
    char general[16], fixed[16];
    write_internal(general, kHexColumns, items);
    write_fixed<kHexColumns>(fixed, row);
    if (std::memcmp(fixed, general, 16) != 0) return false;
    write_internal(general, kDigitColumns, items);
    write_fixed<kDigitColumns>(fixed, row);
    return std::memcmp(fixed, general, 16) == 0;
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

TEST(FixedLayout, OneColumnFieldsMatchTheGeneralEditorsForEveryItem) {
  expect_same_one_column_fields<std::int16_t>([](auto take) {
    for (std::int32_t v = INT16_MIN; v <= INT16_MAX; ++v) take(static_cast<std::int16_t>(v));
  });
  expect_same_one_column_fields<std::int32_t>([](auto take) {
    for (std::uint32_t high = 0; high <= 0xFFFFu; ++high) {
      for (std::uint32_t low = 0; low <= 0xFFu; ++low) {
        take(static_cast<std::int32_t>(high << 16 | low));
        take(static_cast<std::int32_t>(high << 16 | 0xFF00u | low));
      }
    }
  });
}

// A one-column decimal field is read from its character alone: every
// character in every column of the program's two digit layouts, beside
// digits, and every text too short to reach a column.
TEST(FixedLayout, OneColumnReadsMatchTheGeneralWalkForEveryCharacter) {
  testing::FatalCapture capture;
  for (std::size_t length = 0; length <= 7; ++length) {
    for (std::size_t column = 0; column < std::max<std::size_t>(length, 1); ++column) {
      for (int c = 0; c <= 255; ++c) {
        std::string text = std::string("3141592").substr(0, length);
        if (column < length) text[column] = static_cast<char>(c);
        std::int32_t g[6] = {-5, -5, -5, -5, -5, -5}, f[6] = {-5, -5, -5, -5, -5, -5};
        ASSERT_EQ(testing::failure_number_of(
                      [&] { read_fixed<kSixDigits>(text, std::span<std::int32_t, 6>(f)); }),
                  testing::failure_number_of([&] { read_internal(text, kSixDigits, g); }))
            << length << " " << column << " " << c;
        ASSERT_EQ(testing::failure_number_of(
                      [&] { read_fixed<kFiveDigits>(text, std::span<std::int32_t, 5>(f + 1, 5)); }),
                  testing::failure_number_of(
                      [&] { read_internal(text, kFiveDigits, std::span<std::int32_t>(g + 1, 5)); }))
            << length << " " << column << " " << c;
        ASSERT_EQ(std::vector<std::int32_t>(f, f + 6), std::vector<std::int32_t>(g, g + 6))
            << length << " " << column << " " << c;
      }
    }
  }
}

// Reads of every short text over a small alphabet: the same values, or the
// same failure.
TEST(FixedLayout, ReadsMatchTheGeneralWalk) {
  testing::FatalCapture capture;
  const char alphabet[] = {'0', '7', '9', ' ', '\t', '+', '-', 'A', '.'};
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; ++round) {
    std::string text(rng() % 8, ' ');
    for (char& c : text) c = alphabet[rng() % std::size(alphabet)];
    std::int32_t g[6] = {-5, -5, -5, -5, -5, -5}, f[6] = {-5, -5, -5, -5, -5, -5};
    ASSERT_EQ(testing::failure_number_of(
                  [&] { read_fixed<kSixDigits>(text, std::span<std::int32_t, 6>(f)); }),
              testing::failure_number_of([&] { read_internal(text, kSixDigits, g); }))
        << '"' << text << '"';
    ASSERT_EQ(std::vector<std::int32_t>(f, f + 6), std::vector<std::int32_t>(g, g + 6));
    ASSERT_EQ(testing::failure_number_of(
                  [&] { read_fixed<kFiveDigits>(text, std::span<std::int32_t, 5>(f, 5)); }),
              testing::failure_number_of(
                  [&] { read_internal(text, kFiveDigits, std::span<std::int32_t>(g, 5)); }));
    ASSERT_EQ(testing::failure_number_of(
                  [&] { read_fixed<kWide>(text, std::span<std::int32_t, 2>(f, 2)); }),
              testing::failure_number_of(
                  [&] { read_internal(text, kWide, std::span<std::int32_t>(g, 2)); }));
    ASSERT_EQ(std::vector<std::int32_t>(f, f + 6), std::vector<std::int32_t>(g, g + 6));
  }
}

}  // namespace
}  // namespace prefscan
