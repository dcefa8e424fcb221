// Refused: more_steps_than_a_fixed_plan_holds
// One field more than a fixed plan has steps.
#include "textio/fixed_layout.h"

namespace prefscan {

inline constexpr Layout kLayout = layout_text("(1024i1)");
inline constexpr FixedPlan kRefused = plan_fixed(kLayout, kMaxFixedSteps + 1);

}  // namespace prefscan
