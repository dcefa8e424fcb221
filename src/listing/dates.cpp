#include "listing/dates.h"

#include <algorithm>
#include <array>
#include <string_view>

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
const Table<std::int32_t, 12> MSTART{{1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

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

  // Months 3 to 12 begin a day later from day 60 of a year divisible by 4.
  // The starts are at most 336, so adding the shift cannot overflow, and
  // the months 1..12 lie in the table: the whole table is taken at once.
  const std::int32_t shift = IYEAR % 4 == 0 && IDOY >= 60 ? 1 : 0;
  const auto starts = MSTART.slice<1, 12>();
  auto start = [shift, &starts](std::int32_t month) {
    const std::int32_t common = starts[static_cast<std::size_t>(month - 1)];
    return month <= 2 ? common : common + shift;
  };
  // The month is the first j of 1..11 with start(j) <= IDOY < start(j + 1),
  // or 12 when there is none. The starts increase, so there is none when
  // IDOY lies before the first start or from the twelfth on, and the
  // search is not made then.
  IMONTH = 12;
  if (start(1) <= IDOY && IDOY < start(12)) {
    for (std::int32_t j = 1; j <= 11; ++j) {
      if (start(j) <= IDOY && IDOY < start(j + 1)) {
        IMONTH = j;
        break;
      }
    }
  }
  IDAY = add(sub(IDOY, start(IMONTH)), 1);

  if (!is_listed(ITYPE)) return;
  std::array<std::int32_t, 10> line = {IYEAR, IMONTH, IDAY, IDOY};
  const auto time_of_day = IPREF.slice<6, 6>();
  std::copy(time_of_day.begin(), time_of_day.end(), line.begin() + 4);
  write_fixed<kDateLineLayout>(listing_unit(), line);
}

}  // namespace prefscan
