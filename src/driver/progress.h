// The progress line: one console record per block, written in no-advance
// mode and ending in a carriage return, so that each one overwrites the last.
#pragma once

#include "textio/layout.h"

namespace prefscan {

// The blanks between "' type'" and ",i3" lie outside the quotes and have no
// effect; the text is kept as the program has always stored it.
inline constexpr Layout kProgressLayout = layout_text(
    R"layout((1x,' Decoding preface:       rec #',i8,' type'                                       ,i3,2x,5z1,1x,6z1,a1,\))layout");

// Writes IREC, ITYPE and IPREF(1..11) to unit 6.
void write_progress_line();

}  // namespace prefscan
