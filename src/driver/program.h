// The main program: start-up, the block loop and the stop.
#pragma once

namespace prefscan {

// Runs prefscan over the file named by the command line or on the console.
// Does not return: the process ends with status 0 after the stop, 1 after
// a fatal error, or by the interrupting signal that ended the run.
int prefscan_main(int argc, char** argv);

}  // namespace prefscan
