// The screen output of a plot: the page of the "CONS" format painted into a
// draw widget of a dialog, and the cursor in it.
//
// The draw widget shows the plot's current page scaled to its width (or its
// height, when that is the tighter side), the page's upper left corner at the
// widget's upper left corner.  Cursor positions are plot units from the upper
// left corner of the page.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "kit/plot/plot.h"
#include "kit/screen/dialogs.h"
#include "kit/screen/key_codes.h"

typedef struct _GtkWidget GtkWidget;

namespace quorim::kit {

class ScreenPlot {
 public:
  ScreenPlot(Plot& plot, Dialogs& dialogs);
  ~ScreenPlot();
  ScreenPlot(const ScreenPlot&) = delete;
  ScreenPlot& operator=(const ScreenPlot&) = delete;

  // ("WIDGET"): the screen output goes into draw widget `id` of the open
  // dialog.
  void setxid(int id, std::string_view type);
  // Shows everything drawn so far.
  void sendbf();
  // ("SET" | "READ", "POS"): the mode of the following `csrpos` calls.
  void csrmod(std::string_view mode, std::string_view item);
  // SET: moves the mouse cursor to (x, y) and returns at once with `key` 0.
  // READ: the next key or mouse click in the plot window, waiting for one
  // when none has come since the last call; `key` is 13
  // for RETURN, 5 for button 1, the character code for a typed character
  // (32 to 255), a code below 32 for other keys and buttons, and
  // kKeyCloseRequest for the window's close box; (x, y) is the cursor
  // position.
  void csrpos(std::int32_t& x, std::int32_t& y, std::int32_t& key);
  // ("HOLD" | "NOHOLD"): whether `disfin` of the screen waits for the end key.
  void winmod(std::string_view mode);
  // ("RETURN" | "ESCAPE" | "SPACE"): the key that ends a held screen plot.
  void winkey(std::string_view key);
  // The title of the plot window.
  void wintit(std::string_view title);
  // Ends the plot (`Plot::disfin`); a held screen plot first waits for the
  // end key (or the close box) in the plot window.
  void disfin();

  // Pixels of the draw widget per plot unit; 0 without a draw widget.
  double scale() const;

 private:
  struct Event {
    std::int32_t key = 0;
    double x = 0.0, y = 0.0;  // widget pixels
  };

  void detach();
  void require_widget(std::string_view operation);
  // The next key or click; false when the window went while waiting.
  bool next_event(Event& event);
  void push(const Event& event);
  std::int32_t to_plot(double pixels) const;

  struct Signals;  // the GTK signal handlers

  Plot& plot_;
  Dialogs& dialogs_;
  GtkWidget* area_ = nullptr;  // weak: cleared when the widget goes
  GtkWidget* toplevel_ = nullptr;
  unsigned long draw_handler_ = 0, key_handler_ = 0, button_handler_ = 0;
  bool set_mode_ = false;
  bool hold_ = true;
  unsigned end_key_;
  bool painted_ = false;
  std::deque<Event> events_;  // keys and clicks not yet read
};

}  // namespace quorim::kit
