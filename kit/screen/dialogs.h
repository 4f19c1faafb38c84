// Dialog windows built from widgets addressed by integer ids.
//
// A dialog is built between `wgini` (the window and its main layout base) and
// `wgfin`, which shows it and serves it until OK closes it.  `reawgt` shows
// the dialog being built without waiting; `close_dialog_as_ok` followed by
// `wgfin` then closes it.  Quit, the menu's Quit entry and the window's close
// box end the process with status 0 (the quit handler), unless a handler set
// by `on_close_request` stands in for the close box and the menu's Quit.
//
// `set_dialog_position` and `set_dialog_size` give the window's place and
// size while no dialog is being built; while one is, they place the next
// widget made in a "FORM" base.  Widths set by `swgwth` and spacings set by
// `swgspc` are in character units.  The settings of `swgpop`,
// `set_dialog_help`, `set_dialog_title`, `swgspc`, `swgwth` and `swgjus`
// hold for every dialog made later.
//
// Callbacks run inside the event loop, with the id of the widget that caused
// the call: a push button pressed, a list item selected, a new text entered
// in a text field (Enter, or leaving an edited field), a check box clicked, a
// file field given a new name, a command button after its command started.
// A text field edited since its last callback gets that callback before any
// other widget's, so a typed text reaches the field's callback while the
// dialog is still as the user typed it.  Changes made by the program
// (`swgtxt`, `swglis`, `swgbut`, `swgatt`) call no callback.  Push buttons
// leave the keyboard focus where it was; where a callback sets the focus
// (`swgfoc`), it stays there after the click or key that caused the call.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace quorim::kit {

using WidgetCallback = std::function<void(int id)>;

struct DialogHooks {
  // Quit or a close box; the default ends the process with status 0.  When it
  // returns, the dialog ends as if closed and `wgfin` returns.
  std::function<void()> quit;
  // A window operation that cannot be carried out (no display); it must not
  // return.  The default writes the message to standard error and ends the
  // process with status 1.
  std::function<void(const std::string& message)> fail;
  // A refused argument; the default writes to standard error.
  std::function<void(const std::string& message)> warn;
};
DialogHooks default_dialog_hooks();

class Dialogs {
 public:
  explicit Dialogs(DialogHooks hooks = default_dialog_hooks());
  ~Dialogs();
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  // --- Settings for the dialogs that follow ---------------------------------
  // "NOOK", "NOQUIT", "NOHELP" drop the entry from the window's menu; "OK",
  // "QUIT", "HELP" bring it back.
  void swgpop(std::string_view option);
  // The text that the menu's Help entry shows; "|" breaks lines.
  void set_dialog_help(std::string_view text);
  void set_dialog_position(int x, int y);
  void set_dialog_size(int width, int height);
  void set_dialog_title(std::string_view title);
  void swgspc(double horizontal, double vertical);
  // ("LEFT" | "CENTER" | "RIGHT", "LABEL" | "BUTTON")
  void swgjus(std::string_view justification, std::string_view item);
  void swgwth(int characters);

  // --- Building ---------------------------------------------------------------
  // Layouts: "VERT", "HORI" and "FORM" (children placed by position and size).
  int wgini(std::string_view layout);
  int wgbas(int parent, std::string_view layout);
  int wgok(int parent);
  int wgquit(int parent);
  int wgpbut(int parent, std::string_view label);
  // A button that starts `command` as a separate program and then calls the
  // callback; a command that cannot be started gets the message box
  // "Command '<command>' failed!".
  int wgcmd(int parent, std::string_view label, std::string_view command);
  // A file field: a button that opens the file-open dialog with `mask`, and
  // the name field beside it.
  int wgfil(int parent, std::string_view label, std::string_view file, std::string_view mask);
  // A scrolled text box showing `visible_lines` and keeping at most
  // `kept_lines` lines; `swgtxt` appends a line.
  int wgstxt(int parent, int visible_lines, int kept_lines);
  // A list of the "|"-separated items with item `selected` (from 1) selected.
  int wglis(int parent, std::string_view items, int selected);
  // A label and a text field `width` characters wide.
  int wgltxt(int parent, std::string_view label, std::string_view text, int width);
  // A check box.
  int wgbut(int parent, std::string_view label, bool on);
  // A draw widget for the screen output of the plot.
  int wgdraw(int parent);
  void swgcb(int id, WidgetCallback callback);

  // --- Changing and reading widgets -------------------------------------------
  // ("ACTIVE" | "INACTIVE", "STATUS"), or ("item|item|...", "LIST").
  void swgatt(int id, std::string_view value, std::string_view option);
  // A text field gets `text`; a scrolled text box appends it as a line (at
  // most 256 characters), dropping the oldest line beyond its kept count.
  void swgtxt(int id, std::string_view text);
  void swglis(int id, int selected);
  void swgbut(int id, bool on);
  void swgfoc(int id);
  int gwglis(int id) const;  // selected item from 1, 0 when none
  std::string gwgtxt(int id) const;
  std::string gwgfil(int id) const;

  // --- Showing --------------------------------------------------------------
  // A modal box titled with the dialog title; "|" breaks lines.
  void show_message_box(std::string_view text);
  void reawgt();
  void close_dialog_as_ok();
  void wgfin();

  // --- For the plot screen and tests ------------------------------------------
  // The GTK widget of a widget id of the open dialog; null when there is none.
  GtkWidget* gtk_widget_of(int id) const;
  // Whether a dialog is being built or shown.
  bool dialog_open() const;
  // The close box and the menu's Quit entry of the open dialog call
  // `handler` instead of ending the process; the dialog stays until
  // `close_dialog_as_ok` and `wgfin`.
  void on_close_request(std::function<void()> handler);
  // How the last dialog ended: closed by OK (true) or by Quit or a close box.
  bool last_closed_by_ok() const { return last_ok_; }

 private:
  enum class Kind { base, ok, quit, push, command, file, text_box, list, field, check, draw };
  enum class Layout { vertical, horizontal, form };
  enum class State { none, building, shown, closed_ok, quit };
  struct Widget;
  struct Window;
  struct Signals;  // the GTK signal handlers

  void require_display(std::string_view operation);
  // "VERT", "HORI" or "FORM"; anything else warns and is "VERT".
  Layout layout_of(std::string_view layout, std::string_view operation) const;
  Widget* find(int id, std::string_view operation);
  const Widget* find(int id, std::string_view operation) const;
  Widget* parent_base(int parent, std::string_view operation);
  int add(int parent, Kind kind, GtkWidget* outer, GtkWidget* inner, std::string_view operation);
  // A push button that calls back when clicked.
  int add_button(int parent, Kind kind, std::string_view label, std::string_view operation);
  void apply_width(GtkWidget* widget) const;
  // Calls the callback of widget `id`, after the callbacks of the text
  // fields edited since their last callback: a text typed into a field
  // reaches its callback before any other widget's.
  void call_back(int id);
  void commit_edits_except(int id);
  void quit();
  void set_list_items(Widget& list, std::string_view items);

  DialogHooks hooks_;
  // Settings for later dialogs.
  bool menu_ok_ = true, menu_quit_ = true, menu_help_ = true;
  std::string help_;
  std::string title_;
  std::optional<std::pair<int, int>> position_, size_;
  double space_x_ = 1.0, space_y_ = 0.5;
  int width_chars_ = 0;
  float label_align_ = 0.0f;
  float button_align_ = 0.5f;
  // The open dialog.
  std::unique_ptr<Window> window_;
  State state_ = State::none;
  int next_id_ = 1;
  bool quiet_ = false;  // program changes: no callbacks
  bool last_ok_ = false;
  // The widget that `swgfoc` gave the focus last, and the one that gets it
  // again when the click that selected a list row has been handled.
  int focus_requested_ = 0;
  int pending_focus_ = 0;
};

}  // namespace quorim::kit
