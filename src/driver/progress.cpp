/*
 * Writes one console record per block through the fixed progress layout, with a single carriage
 * return supplied as its final character item.
 */
#include "driver/progress.h"

#include <string_view>

#include "listing/console.h"
#include "shared/block_row.h"
#include "textio/fixed_layout.h"
#include "textio/layout.h"
#include "textio/transfer.h"

namespace prefscan {
namespace {

constexpr char kCarriageReturn = '\r';

}  // namespace

void write_progress_line() {
  write_fixed<kProgressLayout>(console_unit(),
                               block_row_and(std::string_view(&kCarriageReturn, 1)));
}

}  // namespace prefscan
