// Layouts planned at compile time give the same bytes and values as the
// general walk, for the program's own layouts and random items. The sweeps
// of every item and every character are with the slow tests.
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
#include "typed_rows.h"

namespace prefscan {
namespace {

using testing::items_of;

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
  // 16-bit items in both packed groups.
  for (int round = 0; round < 500; ++round) {
    const std::array<std::int16_t, 3> bytes = {static_cast<std::int16_t>(rng()),
                                               static_cast<std::int16_t>(rng() % 256),
                                               static_cast<std::int16_t>(rng() % 16)};
    char g10[10], f10[10];
    write_internal(g10, kFirstGroup, items_of(bytes));
    write_fixed<kFirstGroup>(f10, bytes);
    ASSERT_EQ(std::string(f10, 10), std::string(g10, 10));
    write_internal(g10, kSecondGroup, items_of(bytes));
    write_fixed<kSecondGroup>(f10, bytes);
    ASSERT_EQ(std::string(f10, 10), std::string(g10, 10));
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
