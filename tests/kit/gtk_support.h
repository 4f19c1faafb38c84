// Helpers of the window tests: a driver that types and clicks with xdotool
// while the main loop runs, widget positions on the screen, and screenshots.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kit/screen/screen.h"
#include "tests/machine_needs.h"

namespace quorim::kit::testing {

// Whether windows can be shown (and the display is held); GTK's settings
// stay in memory.
inline bool display_ready() {
  setenv("GSETTINGS_BACKEND", "memory", 0);
  if (!open_display()) return false;
  machine_needs::hold_display_lock();
  return true;
}

#define SKIP_WITHOUT_DISPLAY() REQUIRE_DISPLAY_OR_SKIP(quorim::kit::testing::display_ready())

inline std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// Runs the shell commands one after another on a helper thread.
class Driver {
 public:
  explicit Driver(std::vector<std::string> commands)
      : thread_([commands = std::move(commands)] {
          for (const std::string& command : commands) {
            if (std::system(command.c_str()) != 0) {
              std::fprintf(stderr, "driver command failed: %s\n", command.c_str());
            }
          }
        }) {}
  ~Driver() { thread_.join(); }

 private:
  std::thread thread_;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// Where (x, y) of `widget` lies on the screen.
inline ScreenPoint on_screen(GtkWidget* widget, int x, int y) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int tx = 0, ty = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(widget, top, x, y, &tx, &ty);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  return {ox + tx, oy + ty};
}

inline ScreenPoint centre_on_screen(GtkWidget* widget) {
  return on_screen(widget, gtk_widget_get_allocated_width(widget) / 2,
                   gtk_widget_get_allocated_height(widget) / 2);
}

inline std::string click_at(ScreenPoint p, int button = 1) {
  return "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click " +
         std::to_string(button);
}

// Waits until a window of this exact title is mapped (for up to a minute),
// then gives it the keyboard focus.  xdotool's search ends with an X error
// when a window is destroyed while it walks the tree, so it is asked again
// until it answers.
inline std::string focus_window(const std::string& title) {
  return "for i in $(seq 600); do w=$(xdotool search --onlyvisible --name '^" + title +
         "$' 2>/dev/null | head -n 1); [ -n \"$w\" ] && exec xdotool windowfocus --sync \"$w\";"
         " sleep 0.1; done; exit 1";
}

// The whole screen as a cairo image; null when the screenshot fails.
inline cairo_surface_t* screenshot(const std::string& png_path) {
  if (std::system(("import -window root " + png_path).c_str()) != 0) return nullptr;
  cairo_surface_t* image = cairo_image_surface_create_from_png(png_path.c_str());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  return image;
}

// Answers every GTK dialog box that is up (a message box, the file dialog)
// with Cancel.
inline void cancel_open_boxes() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
  }
  g_list_free(windows);
}

// After `seconds`, cancels the boxes that are still up and sets `fired`, so
// that a test whose input went astray fails instead of hanging.
inline guint guard_boxes(unsigned seconds, bool& fired) {
  return g_timeout_add_seconds(
      seconds,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        cancel_open_boxes();
        return G_SOURCE_REMOVE;
      },
      &fired);
}

// Runs the main loop until `done`; the deadline only guards against a hang,
// and is long enough for a display and an xdotool slowed by a busy machine.
template <class Done>
bool run_until(Done done) {
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  return done();
}

}  // namespace quorim::kit::testing
