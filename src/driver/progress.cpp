#include "driver/progress.h"

#include <string_view>

#include "listing/console.h"
#include "shared/block_row.h"
#include "textio/fixed_layout.h"
#include "textio/layout.h"
#include "textio/transfer.h"

namespace prefscan {
namespace {

// The blanks between "' type'" and ",i3" lie outside the quotes and have no
// effect; the text is kept as the program has always stored it.
constexpr Layout kProgressLayout = layout_text(
    R"layout((1x,' Decoding preface:       rec #',i8,' type'                                       ,i3,2x,5z1,1x,6z1,a1,\))layout");

constexpr char kCarriageReturn = '\r';

}  // namespace

void write_progress_line() {
  write_fixed<kProgressLayout>(console_unit(),
                               block_row_and(std::string_view(&kCarriageReturn, 1)));
}

}  // namespace prefscan
