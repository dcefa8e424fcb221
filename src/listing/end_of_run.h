// The end-of-run rule and the end of the process.
//
// The rule runs once, when the process ends after the stop and after a
// fatal error alike: the listing is closed first, so its held records reach
// the file whatever standard output does, then the console's held records
// and its owed line end are written.
#pragma once

namespace prefscan {

void end_of_run();

}  // namespace prefscan
