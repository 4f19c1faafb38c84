// The close box of a window as a window manager presses it.
#pragma once

#include <string>

namespace quorim::testing {

// Sends WM_DELETE_WINDOW to the X window `window_id` (decimal); false when
// the display or the window cannot be reached.
bool request_window_close(const std::string& window_id);

}  // namespace quorim::testing
