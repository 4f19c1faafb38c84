/*
 * Builds and runs one GTK dialog window at a time. wgini opens a window with a layout base, the
 * other wg calls add buttons, fields, lists, text boxes, check buttons and drawing areas to a
 * base, and the swg and gwg calls change or read them by id. Every widget record in the open
 * Window's map holds the GTK widget its parent holds and the inner one. Ids come from one counter
 * and are stored as object data, so the handlers in Signals can find the record. The quiet_ flag
 * keeps the code's own changes from reaching callbacks, and an entry's pending text is delivered
 * before any other widget's callback runs. wgfin shows the window and turns the GLib main loop
 * until OK, quit or a close changes the state, then destroys the window.
 */
#include "kit/screen/dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "kit/screen/main_loop.h"
#include "kit/screen/screen.h"
#include "kit/support/keywords.h"

namespace quorim::kit {

namespace {

// Character units of swgwth and swgspc become pixels by this factor, so a width of 20 characters
// requests 160 pixels.
constexpr int kCharWidth = 8;    // pixels of one character unit of widths and spaces
constexpr int kLineHeight = 18;  // pixels of one line of a text box or list
// Longest text, in bytes, that swgtxt appends to a text box as one line.
constexpr std::size_t kMaxLine = 256;
// GObject data key for a widget's id. It is set on the inner widget, and also on the button of a
// file widget, and id_of reads it.
constexpr const char* kIdKey = "quorim-widget-id";
constexpr unsigned kShowGuardMs = 2000;  // longest wait for a window to show

// Turns every '|' into a line break for message boxes, so "a|b" shows two lines.
std::string with_line_breaks(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '|', '\n');
  return out;
}

// Splits at each '|' and keeps empty items: "a||b" gives "a", "", "b", and an empty string gives
// one empty item.
std::vector<std::string> split_items(std::string_view items) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = items.find('|', start);
    out.emplace_back(items.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

// At most `limit` bytes, not cutting a UTF-8 sequence.
std::string cut_line(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// A case-blind glob: "*.tid" matches "run7.TID" too.
std::string case_blind_pattern(std::string_view mask) {
  // Each ASCII letter becomes a bracket pair and every other character stays, so "*.tid" becomes
  // "*.[tT][iI][dD]".
  std::string out;
  for (char ch : mask) {
    const char lower = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    const char upper = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    if (lower != upper) {
      out += '[';
      out += lower;
      out += upper;
      out += ']';
    } else {
      out += ch;
    }
  }
  return out;
}

int id_of(GtkWidget* widget) {
  // A widget without the key gives 0.
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kIdKey));
}

}  // namespace

// Quit exits with 0, fail prints to stderr and exits with 1, and warn only prints to stderr.
DialogHooks default_dialog_hooks() {
  DialogHooks hooks;
  hooks.quit = [] { std::exit(0); };
  hooks.fail = [](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
  };
  hooks.warn = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
  return hooks;
}

struct Dialogs::Widget {
  Kind kind = Kind::base;
  GtkWidget* outer = nullptr;  // what the parent holds
  GtkWidget* inner = nullptr;  // the entry, list, text view, button or base itself
  Layout layout = Layout::vertical;
  WidgetCallback callback;
  // Of a text box: the most lines it keeps. swgtxt drops the oldest lines beyond this.
  int kept_lines = 0;
  int selected = 0;  // of a list: the item selected last, from 1
  // Of an entry: set by a user change and cleared once the text has gone to the callback or swgtxt
  // has replaced it.
  bool edited = false;
  std::string command;
  std::string mask;
};

struct Dialogs::Window {
  GtkWidget* window = nullptr;
  std::map<int, Widget> widgets;
  std::function<void()> close_request;                            // none: the close box quits
  // Set by set_dialog_position and set_dialog_size while a window is open, and used and cleared by
  // the next child added to a form base.
  std::optional<std::pair<int, int>> child_position, child_size;  // next child of a form
};

struct Dialogs::Signals {
  static Dialogs* of(gpointer data) { return static_cast<Dialogs*>(data); }

  // One handler for every button. Quit skips the pending edits. Any other kind first delivers the
  // edits of other widgets, whose callbacks may close the dialog or rebuild its widgets, so the
  // record is looked up again before use. OK ends wgfin's loop, a command button runs its command
  // without waiting, and a file button sets the entry only when a file was chosen.
  static void clicked(GtkButton* button, gpointer data) {
    Dialogs* self = of(data);
    const int id = id_of(GTK_WIDGET(button));
    if (!self->window_) return;
    const auto it = self->window_->widgets.find(id);
    if (it == self->window_->widgets.end()) return;
    const Kind kind = it->second.kind;
    if (kind == Kind::quit) {
      self->quit();
      return;
    }
    self->commit_edits_except(id);
    if (!self->window_ || !self->window_->widgets.count(id)) return;
    Widget& widget = self->window_->widgets.at(id);
    switch (kind) {
      case Kind::ok:
        self->state_ = State::closed_ok;
        break;
      case Kind::command: {
        GError* error = nullptr;
        const std::string command = widget.command;
        // A command that cannot be started only gets a message box, and the button's callback
        // still runs.
        if (!g_spawn_command_line_async(command.c_str(), &error)) {
          g_clear_error(&error);
          self->show_message_box("Command '" + command + "' failed!");
        }
        self->call_back(id);
        break;
      }
      case Kind::file: {
        const std::string chosen = choose_file(GTK_WINDOW(self->window_->window), widget.mask);
        if (!chosen.empty()) {
          // Setting the entry through swgtxt leaves it unedited, so the chosen name reaches the
          // callback once, through call_back.
          self->swgtxt(id, chosen);
          self->call_back(id);
        }
        break;
      }
      default:
        self->call_back(id);
        break;
    }
  }

  // The file-open dialog, opened in the working directory; the chosen name,
  // or empty when none was chosen.
  static std::string choose_file(GtkWindow* parent, const std::string& mask) {
    // Runs modally through gtk_dialog_run. With a mask it offers the case-blind mask and a "*"
    // filter.
    GtkWidget* chooser =
        gtk_file_chooser_dialog_new("Open File", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    if (gchar* here = g_get_current_dir()) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), here);
      g_free(here);
    }
    if (!mask.empty()) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, mask.c_str());
      gtk_file_filter_add_pattern(filter, case_blind_pattern(mask).c_str());
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
      GtkFileFilter* all = gtk_file_filter_new();
      gtk_file_filter_set_name(all, "*");
      gtk_file_filter_add_pattern(all, "*");
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), all);
    }
    std::string chosen;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
      if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
        chosen = name;
        g_free(name);
      }
    }
    gtk_widget_destroy(chooser);
    return chosen;
  }

  // Toggles made by swgbut and wgbut happen quietly or before this handler is connected, so only
  // the user's toggles call back.
  static void toggled(GtkToggleButton* button, gpointer data) {
    of(data)->call_back(id_of(GTK_WIDGET(button)));
  }

  // GTK selects a clicked row before the field that had the focus loses it:
  // the field's text goes to its callback first, and the clicked row stays
  // selected whatever that callback selected.  GTK also reports the
  // selected row again when the keyboard focus enters the list; only a new
  // selection calls back.
  //
  // A click selects the row before GTK moves the keyboard focus to it: a
  // focus that the callbacks asked for is given again once the click has
  // been handled (`list_event_after`).
  static void row_selected(GtkListBox* list, GtkListBoxRow* row, gpointer data) {
    Dialogs* self = of(data);
    // Cleared first, so only swgfoc calls made by the callbacks of this selection are seen. Only a
    // pointer or touch event turns such a request into pending_focus_.
    self->focus_requested_ = 0;
    select_row(self, list, row);
    GdkEvent* event = gtk_get_current_event();
    if (event != nullptr) {
      const GdkEventType type = event->type;
      if (type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE || type == GDK_TOUCH_END)
        self->pending_focus_ = self->focus_requested_;
      gdk_event_free(event);
    }
  }

  // Runs after GTK has handled the event. It takes the pending focus once, resetting it to 0, and
  // returns FALSE so that other handlers still run.
  static gboolean list_event_after(GtkWidget*, GdkEvent*, gpointer data) {
    Dialogs* self = of(data);
    const int id = std::exchange(self->pending_focus_, 0);
    if (id == 0 || !self->window_) return FALSE;
    const auto it = self->window_->widgets.find(id);
    if (it != self->window_->widgets.end()) gtk_widget_grab_focus(it->second.inner);
    return FALSE;
  }

  // Ignores deselections (no row) and the code's own selections (quiet_). The row is looked up
  // again by index because the edit callbacks may have changed the list. If the list became
  // shorter than the index, no row is selected again. A selection equal to the stored one, for
  // example index 2 when selected is 3, does not call back.
  static void select_row(Dialogs* self, GtkListBox* list, GtkListBoxRow* row) {
    if (!row || self->quiet_ || !self->window_) return;
    const int id = id_of(GTK_WIDGET(list));
    const int index = gtk_list_box_row_get_index(row);
    self->commit_edits_except(id);
    if (!self->window_ || !self->window_->widgets.count(id)) return;
    if (GtkListBoxRow* clicked = gtk_list_box_get_row_at_index(list, index)) {
      const bool quiet = std::exchange(self->quiet_, true);
      gtk_list_box_select_row(list, clicked);
      self->quiet_ = quiet;
    }
    int& selected = self->window_->widgets.at(id).selected;
    if (selected == index + 1) return;
    selected = index + 1;
    self->call_back(id);
  }

  // The list is one stop of the Tab order: Tab leaves it instead of moving
  // to the next row (the arrow keys move within it).
  static gboolean list_focus(GtkWidget* list, GtkDirectionType direction, gpointer) {
    const bool tab = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD;
    // Tab into the list, when no row holds the focus yet, is left to GTK. Once a row has the
    // focus, stopping the emission keeps the list's own handler from moving to the next row.
    if (!tab || gtk_container_get_focus_child(GTK_CONTAINER(list)) == nullptr) return FALSE;
    g_signal_stop_emission_by_name(list, "focus");
    return FALSE;
  }

  static void entry_changed(GtkEditable* entry, gpointer data) {
    Dialogs* self = of(data);
    // Changes made quietly by swgtxt are not marked as edits.
    if (self->quiet_ || !self->window_) return;
    const auto it = self->window_->widgets.find(id_of(GTK_WIDGET(entry)));
    if (it != self->window_->widgets.end()) it->second.edited = true;
  }

  // Enter and leaving the field both end here. An entry calls back once per edit and never when
  // unchanged.
  static void entry_activate(GtkEntry* entry, gpointer data) {
    Dialogs* self = of(data);
    if (!self->window_) return;
    const int id = id_of(GTK_WIDGET(entry));
    const auto it = self->window_->widgets.find(id);
    if (it == self->window_->widgets.end() || !it->second.edited) return;
    it->second.edited = false;
    self->call_back(id);
  }

  static gboolean entry_focus_out(GtkWidget* entry, GdkEventFocus*, gpointer data) {
    entry_activate(GTK_ENTRY(entry), data);
    return FALSE;
  }

  // The flag is the caller's bool, passed as user data. FALSE lets the drawing go on.
  static gboolean painted(GtkWidget*, cairo_t*, gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return FALSE;
  }

  // The close box, and the menu's Quit entry, which must not end a window
  // whose close box does something else.
  static void close_window(Dialogs* self) {
    if (self->window_ && self->window_->close_request) {
      // Copied before the call, since the handler may replace close_request or end the window that
      // holds it.
      const std::function<void()> handler = self->window_->close_request;
      handler();
    } else {
      self->quit();
    }
  }

  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    close_window(of(data));
    // TRUE keeps GTK from destroying the window.
    return TRUE;  // the window goes with `wgfin`
  }

  static void menu_ok(GtkMenuItem*, gpointer data) {
    Dialogs* self = of(data);
    if (!self->window_) return;
    // Id 0 is passed so that every widget's pending text is delivered before the state changes.
    // The window is checked again because a callback may have closed it.
    self->commit_edits_except(0);
    if (self->window_) self->state_ = State::closed_ok;
  }

  static void menu_quit(GtkMenuItem*, gpointer data) { close_window(of(data)); }

  static void menu_help(GtkMenuItem*, gpointer data) {
    Dialogs* self = of(data);
    // The help text is shown with '|' as line breaks.
    self->show_message_box(self->help_);
  }
};

Dialogs::Dialogs(DialogHooks hooks) : hooks_(std::move(hooks)) {
  // Any hook left empty gets the default one.
  const DialogHooks defaults = default_dialog_hooks();
  if (!hooks_.quit) hooks_.quit = defaults.quit;
  if (!hooks_.fail) hooks_.fail = defaults.fail;
  if (!hooks_.warn) hooks_.warn = defaults.warn;
}

Dialogs::~Dialogs() {
  if (window_ && window_->window) gtk_widget_destroy(window_->window);
}

void Dialogs::require_display(std::string_view operation) {
  if (display_available()) return;
  hooks_.fail(std::string(operation) + ": no display; windows cannot be shown");
  // The abort stops the run if a fail hook returns after all.
  std::abort();  // the fail hook must not return
}

bool Dialogs::dialog_open() const { return window_ != nullptr; }

GtkWidget* Dialogs::gtk_widget_of(int id) const {
  if (!window_) return nullptr;
  const auto it = window_->widgets.find(id);
  return it == window_->widgets.end() ? nullptr : it->second.inner;
}

Dialogs::Widget* Dialogs::find(int id, std::string_view operation) {
  // Reuses the const overload and casts the const away from its result.
  return const_cast<Widget*>(std::as_const(*this).find(id, operation));
}

const Dialogs::Widget* Dialogs::find(int id, std::string_view operation) const {
  if (window_) {
    const auto it = window_->widgets.find(id);
    if (it != window_->widgets.end()) return &it->second;
  }
  // Also warns when no window is open, since no id can be found then.
  hooks_.warn(std::string(operation) + ": no widget " + std::to_string(id) + "; ignored");
  return nullptr;
}

// --- Settings ------------------------------------------------------------------

void Dialogs::swgpop(std::string_view option) {
  // Chooses the entries of the menu bar that the next wgini builds. The NO forms switch an entry
  // off.
  const std::string key = normalised_keyword(option);
  if (key == "NOOK" || key == "OK") {
    menu_ok_ = key == "OK";
  } else if (key == "NOQUIT" || key == "QUIT") {
    menu_quit_ = key == "QUIT";
  } else if (key == "NOHELP" || key == "HELP") {
    menu_help_ = key == "HELP";
  } else {
    hooks_.warn("swgpop: unknown option \"" + std::string(option) + "\"; ignored");
  }
}

void Dialogs::set_dialog_help(std::string_view text) { help_ = text; }

// While a window is open the position is for the next child of a form, and otherwise for the next
// window. set_dialog_size follows the same rule.
void Dialogs::set_dialog_position(int x, int y) {
  if (window_) {
    window_->child_position = {x, y};
  } else {
    position_ = {x, y};
  }
}

void Dialogs::set_dialog_size(int width, int height) {
  if (width < 1 || height < 1) {
    hooks_.warn("set_dialog_size: size " + std::to_string(width) + " x " + std::to_string(height) +
                " not positive; ignored");
    return;
  }
  if (window_) {
    window_->child_size = {width, height};
  } else {
    size_ = {width, height};
  }
}

void Dialogs::set_dialog_title(std::string_view title) { title_ = title; }

// The horizontal factor counts in characters of 8 pixels and the vertical one in lines of 18. A
// vertical spacing of 1.5 gives 27 pixels after rounding.
void Dialogs::swgspc(double horizontal, double vertical) {
  if (horizontal < 0.0 || vertical < 0.0) {
    hooks_.warn("swgspc: negative spacing; ignored");
    return;
  }
  space_x_ = horizontal;
  space_y_ = vertical;
}

// The label alignment sets the caption of later wgltxt fields. The button alignment sets the
// placement of later wgbut check buttons.
void Dialogs::swgjus(std::string_view justification, std::string_view item) {
  const std::string just = normalised_keyword(justification), what = normalised_keyword(item);
  float align = 0.0f;
  if (just == "LEFT") {
    align = 0.0f;
  } else if (just == "CENTER" || just == "CENT") {
    align = 0.5f;
  } else if (just == "RIGHT") {
    align = 1.0f;
  } else {
    hooks_.warn("swgjus: unknown justification \"" + std::string(justification) + "\"; ignored");
    return;
  }
  if (what == "LABEL") {
    label_align_ = align;
  } else if (what == "BUTTON") {
    button_align_ = align;
  } else {
    hooks_.warn("swgjus: unknown item \"" + std::string(item) + "\"; ignored");
  }
}

// Applies to widgets added later. A width of 0 leaves them at their natural width.
void Dialogs::swgwth(int characters) {
  if (characters < 0) {
    hooks_.warn("swgwth: negative width; ignored");
    return;
  }
  width_chars_ = characters;
}

// --- Building ------------------------------------------------------------------

Dialogs::Layout Dialogs::layout_of(std::string_view layout, std::string_view operation) const {
  // An unknown layout keyword warns and falls back to vertical.
  const std::string key = normalised_keyword(layout);
  if (key == "HORI") return Layout::horizontal;
  if (key == "FORM") return Layout::form;
  if (key != "VERT") {
    hooks_.warn(std::string(operation) + ": unknown layout \"" + std::string(layout) +
                "\"; \"VERT\" taken");
  }
  return Layout::vertical;
}

// Replaces any open window, then applies the title, position and size settings. It adds a menu bar
// when any menu entry is on, then the base. The base's id is not stored on the GTK widget, so no
// signal handler meets it.
int Dialogs::wgini(std::string_view layout) {
  require_display("wgini");
  const Layout kind = layout_of(layout, "wgini");
  if (window_) {
    hooks_.warn("wgini: a dialog is open; it is closed first");
    gtk_widget_destroy(window_->window);
    window_.reset();
  }
  window_ = std::make_unique<Window>();
  // The building state is what lets parent_base accept children.
  state_ = State::building;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_->window = window;
  gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
  if (position_) gtk_window_move(GTK_WINDOW(window), position_->first, position_->second);
  if (size_) gtk_window_set_default_size(GTK_WINDOW(window), size_->first, size_->second);
  g_signal_connect(window, "delete-event", G_CALLBACK(Signals::delete_event), this);

  GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), outer);
  if (menu_ok_ || menu_quit_ || menu_help_) {
    // "File" with OK and Quit, "Help" with the help text.
    GtkWidget* bar = gtk_menu_bar_new();
    const auto menu = [&](const char* title) {
      GtkWidget* head = gtk_menu_item_new_with_label(title);
      GtkWidget* entries = gtk_menu_new();
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(head), entries);
      gtk_menu_shell_append(GTK_MENU_SHELL(bar), head);
      return entries;
    };
    const auto entry = [&](GtkWidget* entries, const char* label, GCallback handler) {
      GtkWidget* item = gtk_menu_item_new_with_label(label);
      g_signal_connect(item, "activate", handler, this);
      gtk_menu_shell_append(GTK_MENU_SHELL(entries), item);
    };
    if (menu_ok_ || menu_quit_) {
      GtkWidget* file = menu("File");
      if (menu_ok_) entry(file, "OK", G_CALLBACK(Signals::menu_ok));
      if (menu_quit_) entry(file, "Quit", G_CALLBACK(Signals::menu_quit));
    }
    if (menu_help_) entry(menu("Help"), "Help", G_CALLBACK(Signals::menu_help));
    gtk_box_pack_start(GTK_BOX(outer), bar, FALSE, FALSE, 0);
  }
  GtkWidget* base = kind == Layout::form
                        ? gtk_grid_new()
                        : gtk_box_new(kind == Layout::vertical ? GTK_ORIENTATION_VERTICAL
                                                               : GTK_ORIENTATION_HORIZONTAL,
                                      0);
  if (kind != Layout::form) {
    // A vertical box spaces its children by the vertical factor and a horizontal box by the
    // horizontal one. The border always uses the horizontal factor, so 1 gives 8 pixels. A form
    // grid gets neither spacing nor a border.
    gtk_box_set_spacing(
        GTK_BOX(base),
        static_cast<int>(
            (kind == Layout::vertical ? space_y_ * kLineHeight : space_x_ * kCharWidth) + 0.5));
    gtk_container_set_border_width(GTK_CONTAINER(base),
                                   static_cast<unsigned>(space_x_ * kCharWidth + 0.5));
  }
  gtk_box_pack_start(GTK_BOX(outer), base, TRUE, TRUE, 0);
  // next_id_ is only ever incremented here and in add.
  const int id = next_id_++;
  Widget& widget = window_->widgets[id];
  widget.kind = Kind::base;
  widget.outer = widget.inner = base;
  widget.layout = kind;
  return id;
}

// Children are accepted only while the state is building and only into a layout base. Otherwise it
// warns and gives null.
Dialogs::Widget* Dialogs::parent_base(int parent, std::string_view operation) {
  if (!window_ || state_ != State::building) {
    hooks_.warn(std::string(operation) + ": no dialog is being built; ignored");
    return nullptr;
  }
  Widget* base = find(parent, operation);
  if (base && base->kind != Kind::base) {
    hooks_.warn(std::string(operation) + ": widget " + std::to_string(parent) +
                " is no layout base; ignored");
    return nullptr;
  }
  return base;
}

void Dialogs::apply_width(GtkWidget* widget) const {
  if (width_chars_ > 0) gtk_widget_set_size_request(widget, width_chars_ * kCharWidth, -1);
}

int Dialogs::add(int parent, Kind kind, GtkWidget* outer, GtkWidget* inner,
                 std::string_view operation) {
  Widget* base = parent_base(parent, operation);
  // The new widget still has its floating reference. Sinking and dropping it frees the widget that
  // never got a parent, and -1 tells the callers to connect nothing.
  if (!base) {
    g_object_ref_sink(outer);
    g_object_unref(outer);
    return -1;
  }
  switch (base->layout) {
    case Layout::form: {
      // Children of a form share one cell, each offset by its margins; one
      // holding a list also takes the form's free height.
      const auto [x, y] = window_->child_position.value_or(std::pair{0, 0});
      // A position of (40, 10) becomes a start margin of 40 and a top margin of 10 pixels in the
      // grid's single cell. Negative values are clamped to 0.
      if (window_->child_size)
        gtk_widget_set_size_request(outer, window_->child_size->first, window_->child_size->second);
      gtk_widget_set_margin_start(outer, std::max(0, x));
      gtk_widget_set_margin_top(outer, std::max(0, y));
      gtk_widget_set_halign(outer, GTK_ALIGN_START);
      gtk_widget_set_valign(outer, GTK_ALIGN_FILL);
      gtk_grid_attach(GTK_GRID(base->inner), outer, 0, 0, 1, 1);
      window_->child_position.reset();
      window_->child_size.reset();
      break;
    }
    case Layout::vertical:
    case Layout::horizontal: {
      // Text boxes, lists and drawing areas take a share of the free space along the box. Other
      // widgets keep their natural size.
      const bool grows = kind == Kind::text_box || kind == Kind::list || kind == Kind::draw;
      gtk_box_pack_start(GTK_BOX(base->inner), outer, grows, TRUE, 0);
      break;
    }
  }
  const int id = next_id_++;
  g_object_set_data(G_OBJECT(inner), kIdKey, GINT_TO_POINTER(id));
  Widget& widget = window_->widgets[id];
  widget.kind = kind;
  widget.outer = outer;
  widget.inner = inner;
  return id;
}

int Dialogs::wgbas(int parent, std::string_view layout) {
  const Layout kind = layout_of(layout, "wgbas");
  GtkWidget* base =
      kind == Layout::form
          ? gtk_grid_new()
          : gtk_box_new(
                kind == Layout::vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL,
                static_cast<int>(
                    (kind == Layout::vertical ? space_y_ * kLineHeight : space_x_ * kCharWidth) +
                    0.5));
  const int id = add(parent, Kind::base, base, base, "wgbas");
  // The record exists only when add succeeded. Its layout decides how add places this base's own
  // children.
  if (id > 0) window_->widgets[id].layout = kind;
  return id;
}

int Dialogs::add_button(int parent, Kind kind, std::string_view label, std::string_view operation) {
  GtkWidget* button = gtk_button_new_with_label(std::string(label).c_str());
  apply_width(button);
  // A push button leaves the keyboard focus where it was.
  if (kind == Kind::push) gtk_widget_set_focus_on_click(button, FALSE);
  const int id = add(parent, kind, button, button, operation);
  // Signals are connected only after a successful add, since a failed add has already freed the
  // button.
  if (id > 0) g_signal_connect(button, "clicked", G_CALLBACK(Signals::clicked), this);
  return id;
}

int Dialogs::wgok(int parent) { return add_button(parent, Kind::ok, "OK", "wgok"); }

int Dialogs::wgquit(int parent) { return add_button(parent, Kind::quit, "Quit", "wgquit"); }

int Dialogs::wgpbut(int parent, std::string_view label) {
  return add_button(parent, Kind::push, label, "wgpbut");
}

// The command line is stored for the clicked handler, which starts it with
// g_spawn_command_line_async.
int Dialogs::wgcmd(int parent, std::string_view label, std::string_view command) {
  GtkWidget* button = gtk_button_new_with_label(std::string(label).c_str());
  apply_width(button);
  const int id = add(parent, Kind::command, button, button, "wgcmd");
  if (id > 0) {
    window_->widgets[id].command = command;
    g_signal_connect(button, "clicked", G_CALLBACK(Signals::clicked), this);
  }
  return id;
}

int Dialogs::wgfil(int parent, std::string_view label, std::string_view file,
                   std::string_view mask) {
  GtkWidget* row =
      gtk_box_new(GTK_ORIENTATION_HORIZONTAL, static_cast<int>(space_x_ * kCharWidth + 0.5));
  GtkWidget* button = gtk_button_new_with_label(std::string(label).c_str());
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), std::string(file).c_str());
  gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), entry, TRUE, TRUE, 0);
  apply_width(row);
  // The record's inner widget is the entry, so gwgtxt and swgtxt work on it. The button carries
  // the same id so that clicked finds the record.
  const int id = add(parent, Kind::file, row, entry, "wgfil");
  if (id > 0) {
    window_->widgets[id].mask = mask;
    g_object_set_data(G_OBJECT(button), kIdKey, GINT_TO_POINTER(id));
    g_signal_connect(button, "clicked", G_CALLBACK(Signals::clicked), this);
    g_signal_connect(entry, "changed", G_CALLBACK(Signals::entry_changed), this);
    g_signal_connect(entry, "activate", G_CALLBACK(Signals::entry_activate), this);
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(Signals::entry_focus_out), this);
  }
  return id;
}

// A read-only text view with a vertical scrollbar that is always shown. Five visible lines give a
// minimum height of 90 pixels. Both counts are raised to at least 1.
int Dialogs::wgstxt(int parent, int visible_lines, int kept_lines) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scrolled),
                                             std::max(1, visible_lines) * kLineHeight);
  GtkWidget* view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  apply_width(scrolled);
  const int id = add(parent, Kind::text_box, scrolled, view, "wgstxt");
  if (id > 0) window_->widgets[id].kept_lines = std::max(1, kept_lines);
  return id;
}

// Rows are matched by position. Existing rows are relabelled, missing ones are appended, and rows
// beyond the new count are destroyed. For example, five rows set to "a|b" keep two and lose three.
// All of it runs quietly, so no row change calls back. The stored selection is not changed.
void Dialogs::set_list_items(Widget& list, std::string_view items) {
  const std::vector<std::string> texts = split_items(items);
  std::vector<GtkWidget*> rows;
  GList* children = gtk_container_get_children(GTK_CONTAINER(list.inner));
  for (GList* c = children; c; c = c->next) rows.push_back(GTK_WIDGET(c->data));
  g_list_free(children);
  const bool quiet = std::exchange(quiet_, true);
  // Rows that stay are relabelled in place, so that a callback of the list
  // itself may replace the items.
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k < rows.size()) {
      gtk_label_set_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(rows[k]))), texts[k].c_str());
      continue;
    }
    GtkWidget* label = gtk_label_new(texts[k].c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    GtkWidget* row = gtk_list_box_row_new();
    gtk_container_add(GTK_CONTAINER(row), label);
    gtk_list_box_insert(GTK_LIST_BOX(list.inner), row, -1);
    gtk_widget_show_all(row);
  }
  for (std::size_t k = texts.size(); k < rows.size(); ++k) gtk_widget_destroy(rows[k]);
  quiet_ = quiet;
}

int Dialogs::wglis(int parent, std::string_view items, int selected) {
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  // Room for eight rows, 144 pixels.
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scrolled), 8 * kLineHeight);
  gtk_widget_set_vexpand(scrolled, TRUE);  // the free height of the dialog goes to the list
  GtkWidget* list = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list), GTK_SELECTION_SINGLE);
  gtk_container_add(GTK_CONTAINER(scrolled), list);
  apply_width(scrolled);
  const int id = add(parent, Kind::list, scrolled, list, "wglis");
  if (id <= 0) return id;
  set_list_items(window_->widgets[id], items);
  // The first selection is made quietly and before the signals are connected, so it calls no
  // callback. An index with no row, 0 included, only warns.
  swglis(id, selected);
  g_signal_connect(list, "row-selected", G_CALLBACK(Signals::row_selected), this);
  g_signal_connect(list, "focus", G_CALLBACK(Signals::list_focus), nullptr);
  g_signal_connect(list, "event-after", G_CALLBACK(Signals::list_event_after), this);
  return id;
}

int Dialogs::wgltxt(int parent, std::string_view label, std::string_view text, int width) {
  GtkWidget* row =
      gtk_box_new(GTK_ORIENTATION_HORIZONTAL, static_cast<int>(space_x_ * kCharWidth + 0.5));
  GtkWidget* caption = gtk_label_new(std::string(label).c_str());
  gtk_label_set_xalign(GTK_LABEL(caption), label_align_);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), std::string(text).c_str());
  if (width > 0) gtk_entry_set_width_chars(GTK_ENTRY(entry), width);
  // The caption takes the free width. The entry keeps its natural width, or `width` characters
  // when that is positive.
  gtk_box_pack_start(GTK_BOX(row), caption, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
  apply_width(row);
  const int id = add(parent, Kind::field, row, entry, "wgltxt");
  if (id > 0) {
    g_signal_connect(entry, "changed", G_CALLBACK(Signals::entry_changed), this);
    g_signal_connect(entry, "activate", G_CALLBACK(Signals::entry_activate), this);
    g_signal_connect(entry, "focus-out-event", G_CALLBACK(Signals::entry_focus_out), this);
  }
  return id;
}

int Dialogs::wgbut(int parent, std::string_view label, bool on) {
  GtkWidget* check = gtk_check_button_new_with_label(std::string(label).c_str());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), on);
  // swgjus gives 0, 0.5 or 1. Below 0.25 is start, above 0.75 is end, and anything between is
  // centred.
  gtk_widget_set_halign(check, button_align_ < 0.25f   ? GTK_ALIGN_START
                               : button_align_ > 0.75f ? GTK_ALIGN_END
                                                       : GTK_ALIGN_CENTER);
  const int id = add(parent, Kind::check, check, check, "wgbut");
  if (id > 0) g_signal_connect(check, "toggled", G_CALLBACK(Signals::toggled), this);
  return id;
}

int Dialogs::wgdraw(int parent) {
  GtkWidget* area = gtk_drawing_area_new();
  // Button presses and pointer motion are enabled and the area can take the focus. Callers reach
  // the area through gtk_widget_of.
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
  gtk_widget_set_can_focus(area, TRUE);
  return add(parent, Kind::draw, area, area, "wgdraw");
}

void Dialogs::swgcb(int id, WidgetCallback callback) {
  if (Widget* widget = find(id, "swgcb")) widget->callback = std::move(callback);
}

// --- Changing and reading --------------------------------------------------------

void Dialogs::swgatt(int id, std::string_view value, std::string_view option) {
  Widget* widget = find(id, "swgatt");
  if (!widget) return;
  const std::string key = normalised_keyword(option);
  if (key == "STATUS") {
    const std::string status = normalised_keyword(value);
    if (status != "ACTIVE" && status != "INACTIVE") {
      hooks_.warn("swgatt: unknown status \"" + std::string(value) + "\"; ignored");
      return;
    }
    // Sensitivity is set on the outer widget, so a field's caption or a file widget's button is
    // greyed along with the entry.
    gtk_widget_set_sensitive(widget->outer, status == "ACTIVE");
  } else if (key == "LIST" && widget->kind == Kind::list) {
    set_list_items(*widget, value);
  } else {
    hooks_.warn("swgatt: option \"" + std::string(option) + "\" does not apply to widget " +
                std::to_string(id) + "; ignored");
  }
}

// Runs quietly, so an entry's new text is not taken as a user edit. A field or file widget gets
// its text replaced. A text box gets the text appended as a new line, cut to kMaxLine bytes, with
// the oldest lines dropped beyond kept_lines, and is then scrolled to the end.
void Dialogs::swgtxt(int id, std::string_view text) {
  Widget* widget = find(id, "swgtxt");
  if (!widget) return;
  const bool quiet = std::exchange(quiet_, true);
  if (widget->kind == Kind::field || widget->kind == Kind::file) {
    gtk_entry_set_text(GTK_ENTRY(widget->inner), std::string(text).c_str());
    widget->edited = false;
  } else if (widget->kind == Kind::text_box) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget->inner));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    // A line break goes before the text only when the buffer already has characters, so the first
    // line does not start blank.
    const std::string line = std::string(gtk_text_buffer_get_char_count(buffer) > 0 ? "\n" : "")
                                 .append(cut_line(text, kMaxLine));
    gtk_text_buffer_insert(buffer, &end, line.c_str(), -1);
    const int excess = gtk_text_buffer_get_line_count(buffer) - widget->kept_lines;
    if (excess > 0) {
      GtkTextIter start, cut;
      gtk_text_buffer_get_start_iter(buffer, &start);
      gtk_text_buffer_get_iter_at_line(buffer, &cut, excess);
      gtk_text_buffer_delete(buffer, &start, &cut);
    }
    gtk_text_buffer_get_end_iter(buffer, &end);
    // Scrolling takes a mark, so a temporary one is placed at the end and deleted afterwards.
    GtkTextMark* mark = gtk_text_buffer_create_mark(buffer, nullptr, &end, FALSE);
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(widget->inner), mark);
    gtk_text_buffer_delete_mark(buffer, mark);
  } else {
    hooks_.warn("swgtxt: widget " + std::to_string(id) + " holds no text; ignored");
  }
  quiet_ = quiet;
}

void Dialogs::swglis(int id, int selected) {
  Widget* widget = find(id, "swglis");
  if (!widget || widget->kind != Kind::list) return;
  GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(widget->inner), selected - 1);
  if (!row) {
    hooks_.warn("swglis: no item " + std::to_string(selected) + "; ignored");
    return;
  }
  // While quiet, select_row returns at once, so no callback runs. Storing the index keeps a later
  // click on the same row from calling back.
  const bool quiet = std::exchange(quiet_, true);
  gtk_list_box_select_row(GTK_LIST_BOX(widget->inner), row);
  widget->selected = selected;
  quiet_ = quiet;
}

void Dialogs::swgbut(int id, bool on) {
  Widget* widget = find(id, "swgbut");
  if (!widget || widget->kind != Kind::check) return;
  const bool quiet = std::exchange(quiet_, true);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget->inner), on);
  quiet_ = quiet;
}

void Dialogs::swgfoc(int id) {
  Widget* widget = find(id, "swgfoc");
  if (!widget) return;
  gtk_widget_grab_focus(widget->inner);
  // row_selected reads this request to give the focus again after a click on a list.
  focus_requested_ = id;
}

int Dialogs::gwglis(int id) const {
  const Widget* widget = find(id, "gwglis");
  if (!widget || widget->kind != Kind::list) return 0;
  GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(widget->inner));
  // The GTK selection is counted from 1. No selection, or a widget that is not a list, gives 0.
  return row ? gtk_list_box_row_get_index(row) + 1 : 0;
}

std::string Dialogs::gwgtxt(int id) const {
  const Widget* widget = find(id, "gwgtxt");
  // Only fields and file widgets hold entry text. Any other widget gives an empty string.
  if (!widget || (widget->kind != Kind::field && widget->kind != Kind::file)) return {};
  return gtk_entry_get_text(GTK_ENTRY(widget->inner));
}

std::string Dialogs::gwgfil(int id) const { return gwgtxt(id); }

// --- Showing -------------------------------------------------------------------

void Dialogs::show_message_box(std::string_view text) {
  require_display("show_message_box");
  GtkWindow* parent = window_ ? GTK_WINDOW(window_->window) : nullptr;
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_OK, "%s", with_line_breaks(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), title_.c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

// Moves a dialog that is being built to the shown state. On the first call it shows the window and
// turns the main loop until the first draw, for at most kShowGuardMs, so that the window appears
// while the caller goes on. It then flushes the display.
void Dialogs::reawgt() {
  if (!window_) {
    hooks_.warn("reawgt: no dialog is open; ignored");
    return;
  }
  if (state_ == State::building) state_ = State::shown;
  // The caller goes on without a loop: wait until the window has been
  // painted once.
  GtkWidget* window = window_->window;
  if (gtk_widget_get_mapped(window)) {  // shown already: only widgets added since
    gtk_widget_show_all(window);
    return;
  }
  bool painted = false;
  const gulong handler = g_signal_connect(window, "draw", G_CALLBACK(Signals::painted), &painted);
  gtk_widget_show_all(window);
  run_main_loop_until([&painted] { return painted; }, kShowGuardMs);
  g_signal_handler_disconnect(window, handler);
  gdk_display_flush(gtk_widget_get_display(window));
}

void Dialogs::close_dialog_as_ok() {
  if (window_) state_ = State::closed_ok;
}

// Blocks in the GLib main loop while the state is shown. OK, menu OK, close_dialog_as_ok or quit
// end the wait, and a state already ended by a callback skips it. last_ok_ records whether the
// dialog ended with OK. After the window is destroyed, the pending events are drained without
// blocking.
void Dialogs::wgfin() {
  if (!window_) {
    show_message_box("No dialog window is open.");
    return;
  }
  if (state_ == State::building || state_ == State::shown) {
    gtk_widget_show_all(window_->window);
    state_ = State::shown;
    while (state_ == State::shown) g_main_context_iteration(nullptr, TRUE);
  }
  last_ok_ = state_ == State::closed_ok;
  gtk_widget_destroy(window_->window);
  window_.reset();
  state_ = State::none;
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// --- Events --------------------------------------------------------------------

void Dialogs::commit_edits_except(int id) {
  if (quiet_ || !window_) return;
  std::vector<int> edited;
  for (const auto& [other, widget] : window_->widgets) {
    if (other != id && widget.edited) edited.push_back(other);
  }
  for (const int other : edited) {
    if (!window_) return;
    const auto it = window_->widgets.find(other);
    if (it == window_->widgets.end() || !it->second.edited) continue;
    it->second.edited = false;
    if (const WidgetCallback callback = it->second.callback) callback(other);
  }
}

// Pending edits of other entries reach their callbacks before this widget's callback runs. Nothing
// is called while quiet_ is set or after a callback has closed the window.
void Dialogs::call_back(int id) {
  if (quiet_ || !window_) return;
  commit_edits_except(id);
  if (!window_) return;
  const auto it = window_->widgets.find(id);
  if (it == window_->widgets.end() || !it->second.callback) return;
  const WidgetCallback callback = it->second.callback;  // may rebuild the widgets
  callback(id);
}

void Dialogs::quit() {
  // The default hook exits. A hook that returns leaves the quit state, which ends wgfin's loop
  // with last_ok_ false.
  hooks_.quit();
  if (window_) state_ = State::quit;
}

void Dialogs::on_close_request(std::function<void()> handler) {
  // Applies only to the open window. A window made by the next wgini starts without a handler, so
  // its close box quits.
  if (window_) window_->close_request = std::move(handler);
}

}  // namespace quorim::kit
