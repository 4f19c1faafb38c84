/*
 * Shows a plot's current page in a GTK drawing area chosen by `setxid`, and turns key presses in
 * its toplevel window and mouse presses in the area into queued events that `csrpos` and `disfin`
 * read. `setxid` must come first. It holds both widgets through weak pointers, which GTK clears
 * when a widget is destroyed, and it connects the signal handlers and a close-request callback
 * that `detach` removes again. Reading an event runs the GTK main loop until a handler has queued
 * one or the window is gone. Widget pixels and plot units convert through `scale`.
 */
#include "kit/screen/screen_plot.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/devices/cairo_device.h"
#include "kit/screen/main_loop.h"
#include "kit/screen/screen.h"
#include "kit/support/keywords.h"

namespace quorim::kit {

namespace {

constexpr unsigned kPaintGuardMs = 1000;  // longest wait for the plot to be painted

// The code of a key, or -1 for a key that is no input of its own (Shift,
// Control and the like).
std::int32_t code_of(const GdkEventKey& event) {
  // Modifier keys give -1, so the key handler lets the window have them.
  if (event.is_modifier) return -1;
  switch (event.keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return kKeyReturn;
    case GDK_KEY_Escape:
      return kKeyEscape;
    case GDK_KEY_BackSpace:
      return kKeyBackspace;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return kKeyTab;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return kKeyLeft;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return kKeyRight;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return kKeyUp;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return kKeyDown;
    // These keyvals give -1 whatever `is_modifier` says.
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Caps_Lock:
    case GDK_KEY_ISO_Level3_Shift:
      return -1;
    default:
      break;
  }
  // A character from 32 to 255 other than DEL gives its own code ('a' gives 97). Other control
  // characters and code points above 255 give kKeyNone.
  const guint32 ch = gdk_keyval_to_unicode(event.keyval);
  if (ch >= 32 && ch <= 255 && ch != 127) return static_cast<std::int32_t>(ch);
  return kKeyNone;
}

}  // namespace

struct ScreenPlot::Signals {
  static ScreenPlot* of(gpointer data) { return static_cast<ScreenPlot*>(data); }

  // The background covers the whole widget and sets `painted_` even when no page is drawn, so a
  // wait in `sendbf` ends on any draw.
  static gboolean draw(GtkWidget*, cairo_t* cr, gpointer data) {
    ScreenPlot* self = of(data);
    const Page& page = self->plot_.current_page();
    const Rgb& bg = page.background;
    cairo_set_source_rgb(cr, bg.r / 255.0, bg.g / 255.0, bg.b / 255.0);
    cairo_paint(cr);
    self->painted_ = true;
    const double scale = self->scale();
    // The page itself is drawn only for the cons format and a positive scale.
    if (scale > 0.0 && self->plot_.format() == OutputFormat::cons) draw_page(cr, page, scale, 1.0);
    return TRUE;
  }

  // Keys without a code of their own (Shift, Control and the like) go on to
  // the window.
  static gboolean key(GtkWidget*, GdkEventKey* event, gpointer data) {
    ScreenPlot* self = of(data);
    // The area may be destroyed while the toplevel's handler stays connected. Its keys then go on
    // to the window.
    if (!self->area_) return FALSE;
    const std::int32_t code = code_of(*event);
    if (code < 0) return FALSE;
    GdkWindow* window = gtk_widget_get_window(self->area_);
    // The key event's device is the keyboard. Its associated pointer device gives the cursor
    // position in the area's window, in widget pixels. Without one the position stays (0, 0).
    GdkDevice* pointer = gdk_event_get_device(reinterpret_cast<const GdkEvent*>(event));
    if (pointer && gdk_device_get_source(pointer) == GDK_SOURCE_KEYBOARD)
      pointer = gdk_device_get_associated_device(pointer);
    double px = 0.0, py = 0.0;
    if (window && pointer)
      gdk_window_get_device_position_double(window, pointer, &px, &py, nullptr);
    self->push(Event{code, px, py});
    return TRUE;
  }

  static gboolean button(GtkWidget*, GdkEventButton* event, gpointer data) {
    // Only single presses count. GTK's extra double- and triple-click events are dropped, and the
    // presses that make up a double click arrive as separate events.
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    // Buttons above 3 give kKeyNone.
    const std::int32_t code = event->button == 1   ? kKeyButton1
                              : event->button == 2 ? kKeyButton2
                              : event->button == 3 ? kKeyButton3
                                                   : kKeyNone;
    of(data)->push(Event{code, event->x, event->y});
    return TRUE;
  }
};

ScreenPlot::ScreenPlot(Plot& plot, Dialogs& dialogs)
    : plot_(plot), dialogs_(dialogs), end_key_(GDK_KEY_Return) {}

ScreenPlot::~ScreenPlot() { detach(); }

// Clears any unread events. Handlers are disconnected only from widgets still alive, because the
// weak pointers are already null for destroyed ones. The empty close callback drops the one that
// captured `this`.
void ScreenPlot::detach() {
  events_.clear();
  if (area_) {
    g_signal_handler_disconnect(area_, draw_handler_);
    g_signal_handler_disconnect(area_, button_handler_);
    g_object_remove_weak_pointer(G_OBJECT(area_), reinterpret_cast<gpointer*>(&area_));
    area_ = nullptr;
  }
  if (toplevel_) {
    dialogs_.on_close_request({});
    g_signal_handler_disconnect(toplevel_, key_handler_);
    g_object_remove_weak_pointer(G_OBJECT(toplevel_), reinterpret_cast<gpointer*>(&toplevel_));
    toplevel_ = nullptr;
  }
}

void ScreenPlot::setxid(int id, std::string_view type) {
  if (normalised_keyword(type) != "WIDGET") {
    plot_.warning("setxid", "unknown type \"" + std::string(type) + "\"; ignored");
    return;
  }
  // On either refusal above or below, the previous widget stays attached.
  GtkWidget* area = dialogs_.gtk_widget_of(id);
  if (!area || !GTK_IS_DRAWING_AREA(area)) {
    plot_.warning("setxid", "widget " + std::to_string(id) + " is no draw widget; ignored");
    return;
  }
  // Detaching first leaves no handlers on a previously chosen widget.
  detach();
  area_ = area;
  g_object_add_weak_pointer(G_OBJECT(area_), reinterpret_cast<gpointer*>(&area_));
  toplevel_ = gtk_widget_get_toplevel(area);
  g_object_add_weak_pointer(G_OBJECT(toplevel_), reinterpret_cast<gpointer*>(&toplevel_));
  draw_handler_ = g_signal_connect(area_, "draw", G_CALLBACK(Signals::draw), this);
  button_handler_ =
      g_signal_connect(area_, "button-press-event", G_CALLBACK(Signals::button), this);
  key_handler_ = g_signal_connect(toplevel_, "key-press-event", G_CALLBACK(Signals::key), this);
  dialogs_.on_close_request([this] { push(Event{kKeyCloseRequest, 0.0, 0.0}); });
  // Queues a draw so the page appears without waiting for a `sendbf`.
  gtk_widget_queue_draw(area_);
}

double ScreenPlot::scale() const {
  if (!area_) return 0.0;
  const Page& page = plot_.current_page();
  const double w = gtk_widget_get_allocated_width(area_);
  const double h = gtk_widget_get_allocated_height(area_);
  // The page fits both sides: a widget of 800 x 600 and a page of 2000 x 1000 give min(0.4, 0.6) =
  // 0.4.
  if (page.width < 1 || page.height < 1 || w < 1 || h < 1) return 0.0;
  return std::min(w / page.width, h / page.height);
}

void ScreenPlot::sendbf() {
  if (!area_) return;
  // The flag is reset before the draw is queued, so the wait below ends on the draw that follows
  // this call.
  painted_ = false;
  gtk_widget_queue_draw(area_);
  // An unmapped widget gets no draw signal, so waiting for one would only run out the guard time.
  if (gtk_widget_get_mapped(area_)) {
    run_main_loop_until([this] { return painted_ || !area_; }, kPaintGuardMs);
  }
}

void ScreenPlot::csrmod(std::string_view mode, std::string_view item) {
  const std::string m = normalised_keyword(mode), what = normalised_keyword(item);
  // Both words must match. Otherwise the current mode stays.
  if (what != "POS" || (m != "SET" && m != "READ")) {
    plot_.warning("csrmod", "unknown mode \"" + std::string(mode) + "\", \"" + std::string(item) +
                                "\"; the mode stays");
    return;
  }
  set_mode_ = m == "SET";
}

void ScreenPlot::require_widget(std::string_view operation) {
  if (area_ && toplevel_) return;
  // Runs the fatal handler when either widget is gone.
  plot_.messages().fatal_handler()(std::string(operation) + ": no plot window is open");
}

std::int32_t ScreenPlot::to_plot(double pixels) const {
  const double s = scale();
  // For example, 200 pixels at scale 0.4 give 500 plot units.
  return s > 0.0 ? static_cast<std::int32_t>(std::lround(pixels / s)) : 0;
}

// Blocks in the main loop, whose dispatched handlers fill `events_`. It returns false only when
// the queue is empty and a weak pointer has been cleared.
bool ScreenPlot::next_event(Event& event) {
  while (events_.empty() && area_ && toplevel_) g_main_context_iteration(nullptr, TRUE);
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void ScreenPlot::csrpos(std::int32_t& x, std::int32_t& y, std::int32_t& key) {
  require_widget("csrpos");
  if (!area_) return;
  // In SET mode, x and y are read and left unchanged.
  if (set_mode_) {
    key = 0;
    GdkWindow* window = gtk_widget_get_window(area_);
    if (!window) return;
    int left = 0, top = 0;
    gdk_window_get_origin(window, &left, &top);
    const double s = scale();
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // Plot units become screen pixels from the window's origin: x 500 at scale 0.4 with the origin
    // at 100 gives 300.
    gdk_device_warp(pointer, gdk_window_get_screen(window),
                    left + static_cast<int>(std::lround(x * s)),
                    top + static_cast<int>(std::lround(y * s)));
    // The flush sends the warp to the display at once.
    gdk_display_flush(display);
    return;
  }
  Event event;
  if (!next_event(event)) {
    plot_.messages().fatal_handler()("csrpos: the plot window was closed");
    key = 0;
    return;
  }
  key = event.key;
  x = to_plot(event.x);
  y = to_plot(event.y);
}

void ScreenPlot::push(const Event& event) {
  constexpr std::size_t kMaxWaiting = 256;
  // Once 256 events wait unread, further keys and clicks are dropped until some are read.
  if (events_.size() < kMaxWaiting) events_.push_back(event);
}

void ScreenPlot::winmod(std::string_view mode) {
  const std::string m = normalised_keyword(mode);
  if (m != "HOLD" && m != "NOHOLD") {
    plot_.warning("winmod", "unknown mode \"" + std::string(mode) + "\"; the mode stays");
    return;
  }
  hold_ = m == "HOLD";
}

void ScreenPlot::winkey(std::string_view key) {
  const std::string k = normalised_keyword(key);
  if (k == "RETURN") {
    end_key_ = GDK_KEY_Return;
  } else if (k == "ESCAPE") {
    end_key_ = GDK_KEY_Escape;
  } else if (k == "SPACE") {
    end_key_ = GDK_KEY_space;
  } else {
    // An unknown name keeps the current end key.
    plot_.warning("winkey", "unknown key \"" + std::string(key) + "\"; the key stays");
  }
}

void ScreenPlot::wintit(std::string_view title) {
  // Without an attached window the title is ignored.
  if (toplevel_) gtk_window_set_title(GTK_WINDOW(toplevel_), std::string(title).c_str());
}

void ScreenPlot::disfin() {
  if (hold_ && area_ && plot_.format() == OutputFormat::cons) {
    // The end key becomes the code that `code_of` gives it: Return and Escape map to their key
    // codes and space to 32.
    const std::int32_t wanted = end_key_ == GDK_KEY_Return   ? kKeyReturn
                                : end_key_ == GDK_KEY_Escape ? kKeyEscape
                                                             : ' ';
    // The final page is shown before the wait.
    sendbf();
    Event event;
    // Discards every event until the end key or a close request, or until the window goes.
    while (next_event(event) && event.key != wanted && event.key != kKeyCloseRequest) {
    }
  }
  // Ends the plot in every case, held or not.
  plot_.disfin();
}

}  // namespace quorim::kit
