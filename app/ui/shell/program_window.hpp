#pragma once
// Start-up of the program: directories, the main window and its frame loop.

#include "core_types/result.hpp"

namespace app {

// Creates the per-user directories, opens the main window and runs the
// frame loop until the window is closed (or the process is asked to stop
// with SIGTERM or SIGINT, which during start-up ends it before the next
// step). Returns the process exit status: 0 after a normal close or such a
// stop; on a failure to start, the error is written to standard error and
// the status is 1. The arguments are accepted for the documents to open,
// which are not handled yet.
int run(int argc, char** argv);

// The same start-up, with the failure as a result instead of an exit status.
core_types::Status run_main_window();

}  // namespace app
