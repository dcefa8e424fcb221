// Refused: a_character_field_without_a_width
// A character field as wide as its item has no fixed columns.
#include "textio/fixed_layout.h"

namespace prefscan {

inline constexpr Layout kLayout = layout_text("(a)");
inline constexpr FixedPlan kRefused = plan_fixed(kLayout, 1);

}  // namespace prefscan
