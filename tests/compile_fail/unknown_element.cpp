// Refused: an_element_this_system_does_not_know
// A letter that names no element.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(q)");
