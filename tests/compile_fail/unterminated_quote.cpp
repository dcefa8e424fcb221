// Refused: a_quoted_literal_with_no_closing_quote
// A quoted literal that never closes.
#include "textio/layout.h"

inline constexpr prefscan::Layout kRefused = prefscan::layout_text("('open)");
