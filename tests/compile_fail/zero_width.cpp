// Refused: a_field_width_of_zero
// A field of no columns.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(i0)");
