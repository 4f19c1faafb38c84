#include "kit/screen/screen.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace quorim::kit {

namespace {
enum class Display { unopened, open, none };
Display display_state = Display::unopened;
}  // namespace

bool open_display() {
  if (display_state == Display::unopened) {
    const char* name = std::getenv("DISPLAY");
    const bool named = name != nullptr && *name != '\0';
    display_state = named && gtk_init_check(nullptr, nullptr) ? Display::open : Display::none;
  }
  return display_state == Display::open;
}

bool display_available() { return display_state == Display::open; }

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
