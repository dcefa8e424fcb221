#include "listing/dates.h"

#include <algorithm>
#include <array>
#include <cstddef>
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

// Not constexpr: reached while the tables below are made, each stops the
// build and names why.
inline void a_month_start_too_large_for_the_table() {}
inline void a_day_outside_the_table_not_in_december() {}

// The start of month 1..12 with the leap shift 0 or 1 applied. Used only
// while compiling, where a table index outside MSTART or an overflow stops
// the build.
consteval std::int32_t effective_start(std::int32_t month, std::int32_t shift) {
  return month <= 2 ? MSTART(month) : MSTART(month) + shift;
}

// The month of a day of year and the start that its day of month counts
// from, as the month search finds them: the first month j of 1..11 with
// start(j) <= day < start(j + 1), or 12 when there is none.
struct MonthOfDay {
  std::int16_t month;
  std::int16_t start;
};

consteval MonthOfDay month_of(std::int32_t day, std::int32_t shift) {
  std::int32_t month = 12;
  for (std::int32_t j = 1; j <= 11; ++j) {
    if (effective_start(j, shift) <= day && day < effective_start(j + 1, shift)) {
      month = j;
      break;
    }
  }
  const std::int32_t start = effective_start(month, shift);
  if (!std::in_range<std::int16_t>(start)) a_month_start_too_large_for_the_table();
  return {static_cast<std::int16_t>(month), static_cast<std::int16_t>(start)};
}

// The search's results for every day of year from the first month start
// up to the last start that either shift gives, without and with the
// shift. Every other day lies before the first start or from the start of
// December on, matches no month of 1..11, and is in December.
constexpr std::int32_t kFirstTabledDay = effective_start(1, 0);
constexpr std::int32_t kFirstUntabledDay = effective_start(12, 1);
constexpr std::size_t kTabledDays = kFirstUntabledDay - kFirstTabledDay;
static_assert(effective_start(12, 0) < kFirstUntabledDay &&
              effective_start(1, 1) == kFirstTabledDay);

struct MonthsOfDays {
  std::array<MonthOfDay, kTabledDays> tabled;
  MonthOfDay december;  // every other day
};
consteval MonthsOfDays months_of_days(std::int32_t shift) {
  MonthsOfDays t{};
  for (std::size_t i = 0; i < kTabledDays; ++i) {
    t.tabled[i] = month_of(kFirstTabledDay + static_cast<std::int32_t>(i), shift);
  }
  t.december = month_of(kFirstUntabledDay, shift);
  if (t.december.month != 12 || month_of(kFirstTabledDay - 1, shift).month != 12) {
    a_day_outside_the_table_not_in_december();
  }
  return t;
}
constexpr MonthsOfDays kCommonStarts = months_of_days(0);
constexpr MonthsOfDays kShiftedStarts = months_of_days(1);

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

  // The month search, done while compiling for every day it can match.
  const MonthsOfDays& starts =
      IYEAR % 4 == 0 && IDOY >= kFirstShiftedDay ? kShiftedStarts : kCommonStarts;
  // The test before the index is its guard.
  const MonthOfDay month = IDOY >= kFirstTabledDay && IDOY < kFirstUntabledDay
                               ? starts.tabled[static_cast<std::size_t>(sub(IDOY, kFirstTabledDay))]
                               : starts.december;
  IMONTH = month.month;
  IDAY = add(sub(IDOY, month.start), 1);

  if (!is_listed(ITYPE)) return;
  std::array<std::int32_t, 10> line = {IYEAR, IMONTH, IDAY, IDOY};
  const auto time_of_day = std::as_const(IPREF).slice<6, 6>();
  std::copy(time_of_day.begin(), time_of_day.end(), line.begin() + 4);
  write_fixed<kDateLineLayout>(listing_unit(), line);
}

}  // namespace prefscan
