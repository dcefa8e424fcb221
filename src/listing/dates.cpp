#include "listing/dates.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "listing/listing_file.h"
#include "shared/block_row.h"
#include "textio/fixed_layout.h"
#include "textio/layout.h"
#include "textio/transfer.h"

namespace prefscan {

char DATSTR[25];
std::int32_t IYEAR = 0;
std::int32_t IDOY = 0;
std::int32_t IMONTH = 0;
std::int32_t IDAY = 0;

namespace {

constexpr std::string_view kHeaderText = "  Date (Day of year) Time";
constexpr Layout kHeaderLayout = layout_text("(a/)");

constexpr const FixedPlan& kDatstrPlan = kFixedPlan<kDatstrLayout, kBlockRowItems>;

// The column of the work text that holds item `item` of the block row,
// counted from 0, or -1.
constexpr int column_of(int item) {
  for (int i = 0; i < kDatstrPlan.count; ++i) {
    const FixedStep& s = kDatstrPlan.step[i];
    if (s.op != Op::kLiteral && s.item == item) return s.w == 1 ? s.column : -1;
  }
  return -1;
}

// The year's two digits and the day of year's three stand side by side,
// one column each: they are read back as one number each.
constexpr int kYearColumn = column_of(row_item_of_digit(1));
constexpr int kDayColumn = column_of(row_item_of_digit(3));
static_assert(kYearColumn >= 0 && column_of(row_item_of_digit(2)) == kYearColumn + 1);
static_assert(kDayColumn >= 0 && column_of(row_item_of_digit(4)) == kDayColumn + 1 &&
              column_of(row_item_of_digit(5)) == kDayColumn + 2);

bool is_listed(std::int32_t type) { return type == 3 || type == 7 || type == 9 || type == 11; }

// Months 3 to 12 begin a day later from day 60 of a year divisible by 4.
constexpr std::int32_t kFirstShiftedDay = 60;

// The day of year on which each month begins, with the leap shift s (0 or
// 1) applied: MSTART for months 1 and 2, MSTART + s from month 3 on. Made
// while compiling, where an index outside MSTART or an overflow stops the
// build.
consteval Table<std::int32_t, 12> effective_starts(std::int32_t shift) {
  Table<std::int32_t, 12> start{};
  for (std::int32_t j = 1; j <= 12; ++j) start(j) = j <= 2 ? MSTART(j) : MSTART(j) + shift;
  return start;
}
constexpr Table<std::int32_t, 12> kCommonStarts = effective_starts(0);
constexpr Table<std::int32_t, 12> kShiftedStarts = effective_starts(1);

}  // namespace

void write_listing_header() {
  const Item header[] = {Item::chars(kHeaderText)};
  write_formatted(listing_unit(), kHeaderLayout, header);
}

void date_and_listing_step() {
  write_fixed<kDatstrLayout>(DATSTR, block_row());

  const std::string_view text(DATSTR, sizeof DATSTR);
  IYEAR = read_free_integer(text.substr(kYearColumn, 2));
  IYEAR = add(IYEAR, 2000);
  IDOY = read_free_integer(text.substr(kDayColumn, 3));

  // The leap shift is that of this block's own year and day of year.
  const Table<std::int32_t, 12>& start =
      IYEAR % 4 == 0 && IDOY >= kFirstShiftedDay ? kShiftedStarts : kCommonStarts;
  // A day before the first start, or from the start of December on,
  // matches no month of 1..11 and is in December.
  std::int32_t month = 12;
  for (std::int32_t j = 1; j <= 11; ++j) {
    if (start(j) <= IDOY && IDOY < start(j + 1)) {
      month = j;
      break;
    }
  }
  IMONTH = month;
  IDAY = add(sub(IDOY, start(month)), 1);

  if (!is_listed(ITYPE)) return;
  std::array<std::int32_t, 10> line = {IYEAR, IMONTH, IDAY, IDOY};
  const auto time_of_day = std::as_const(IPREF).slice<6, 6>();
  std::copy(time_of_day.begin(), time_of_day.end(), line.begin() + 4);
  write_fixed<kDateLineLayout>(listing_unit(), line);
}

}  // namespace prefscan
