// The plot window as the plot pass and the command loop see it: the window
// and cursor operations of the screen.  The windowed program implements it
// over the kit's dialogs; a plot into a file needs none of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/plot/plot.h"
#include "kit/screen/key_codes.h"
#include "run/run_settings.h"

namespace quorim::run {

class PlotScreen {
 public:
  virtual ~PlotScreen() = default;

  // close_dialog_as_ok, then WGFIN: closes the dialog window that is open
  // (the fitting window, or the plot window itself).
  virtual void close_window() = 0;
  // Makes and shows the plot window without waiting: set_dialog_position and
  // set_dialog_size from `window`, set_dialog_title(title), WGINI("FORM"),
  // set_dialog_position(1, 1) and set_dialog_size(width - 11, height - 36)
  // for the draw widget, WGDRAW, setxid(draw widget, "WIDGET"), so that the
  // screen output of `plot` goes into the draw widget, and REAWGT.
  virtual void open_plot_window(kit::Plot& plot, const PlotWindowGeometry& window,
                                std::string_view title) = 0;
  // winkey: the key that ends a screen plot ("RETURN").
  virtual void winkey(std::string_view key) = 0;
  // wintit: the title of the plot window.
  virtual void wintit(std::string_view title) = 0;
  // csrmod(mode, "POS") with mode "SET" or "READ".
  virtual void csrmod(std::string_view mode, std::string_view key) = 0;
  // In SET mode: moves the mouse cursor to (x, y), plot units from the top
  // left corner of the page, and returns 0 at once.  In READ mode: waits for
  // one key or click of mouse button 1 in the plot window and returns its key
  // code (13 RETURN, 5 button 1, 32 and above a typed character, other codes
  // below 32 for other keys and buttons, kit::kKeyCloseRequest for the close box),
  // with the cursor position in x, y (plot units from the top left corner).
  virtual std::int32_t csrpos(std::int32_t& x, std::int32_t& y) = 0;
  // sendbf: shows everything drawn so far.
  virtual void sendbf() = 0;
  // winmod("NOHOLD"): the next disfin of the screen plot does not wait.
  virtual void winmod(std::string_view mode) = 0;
};

}  // namespace quorim::run
