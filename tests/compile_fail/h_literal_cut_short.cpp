// Refused: an_h_literal_runs_past_the_end_of_the_text
// An H literal longer than what is left of the text.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("(5habc)");
