/*
 * Asks an X window to close by sending it the WM_DELETE_WINDOW client message that a window
 * manager sends when its close box is pressed.
 */
#include "window_close.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace quorim::testing {

bool request_window_close(const std::string& window_id) {
  if (window_id.empty()) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // The id is read in base 10; text that is no number gives window 0.
  const auto window = static_cast<Window>(std::strtoul(window_id.c_str(), nullptr, 10));
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // A non-zero status only means the request was made, not that the window closed.
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);  // flushes the request
  return sent != 0;
}

}  // namespace quorim::testing
