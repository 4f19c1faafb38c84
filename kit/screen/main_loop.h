// Waiting in the GTK main loop for what a signal handler reports.
#pragma once

#include <functional>

namespace quorim::kit {

// Runs the main loop, blocking between events, until `done` holds or
// `guard_ms` milliseconds have passed (a timeout source, so that a window
// that never shows cannot hang the program).  Returns `done()`.
bool run_main_loop_until(const std::function<bool()>& done, unsigned guard_ms);

}  // namespace quorim::kit
