// Refused: a_column_or_width_past_the_range_of_a_step
// 32 times 1024 blanks put the field at column 32768, one past the columns
// a step can hold.
#include "textio/fixed_layout.h"

namespace prefscan {

inline constexpr Layout kLayout = layout_text("(32(1024x),i1)");
inline constexpr FixedPlan kRefused = plan_fixed(kLayout, 1);

}  // namespace prefscan
