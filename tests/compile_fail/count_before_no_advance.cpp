// Refused: a_count_before_a_no_advance_mark
// The no-advance mark takes no count.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(2$)");
