// Refused: a_fixed_layout_has_one_record
// Two items for a layout of one field: the walk ends the record and starts
// the layout again for the second item.
#include "textio/fixed_layout.h"

namespace prefscan {

inline constexpr Layout kLayout = layout_text("(i1)");
inline constexpr FixedPlan kRefused = plan_fixed(kLayout, 2);

}  // namespace prefscan
