#include "kit/screen/screen.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>

namespace quorim::kit {

namespace {
enum class DisplayState { unopened, open, none };
DisplayState display_state = DisplayState::unopened;
// The window system calls back without a context of ours.
std::function<void()> display_lost;

// The window system's handler of a broken connection; it must not return.
int end_on_lost_display(Display* /*display*/) {
  if (display_lost) display_lost();
  _exit(1);
}
}  // namespace

bool open_display() {
  if (display_state == DisplayState::unopened) {
    const char* name = std::getenv("DISPLAY");
    const bool named = name != nullptr && *name != '\0';
    display_state =
        named && gtk_init_check(nullptr, nullptr) ? DisplayState::open : DisplayState::none;
    // Over GDK's own handler, which ends the process without a word.
    if (display_state == DisplayState::open && GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
      XSetIOErrorHandler(end_on_lost_display);
    }
  }
  return display_state == DisplayState::open;
}

void on_display_lost(std::function<void()> handler) { display_lost = std::move(handler); }

bool display_available() { return display_state == DisplayState::open; }

void get_screen_size(std::int32_t& width, std::int32_t& height) {
  width = 1280;
  height = 1024;
  if (!display_available()) return;
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  if (area.width > 0 && area.height > 0) {
    width = area.width;
    height = area.height;
  }
}

void upper_case(std::string& text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
}

}  // namespace quorim::kit
