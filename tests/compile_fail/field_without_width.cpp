// Refused: a_field_needs_its_width
// A decimal field needs its width.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(i)");
