// Refused: a_number_with_no_element_after_it
// A count followed by a comma has nothing to count.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(2,i1)");
