// Dialogs shown on a real X server and driven by xdotool.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/screen/dialogs.h"
#include "tests/kit/gtk_support.h"

namespace quorim::kit {
namespace {

using testing::centre_on_screen;
using testing::click_at;
using testing::Driver;
using testing::focus_window;

// The default hooks are kept, but quit is swapped for a counter, so a test sees a Quit without the
// process ending. The counter is captured by reference, so it must outlive the Dialogs holding
// these hooks.
DialogHooks recording_hooks(int& quits) {
  DialogHooks hooks = default_dialog_hooks();
  hooks.quit = [&quits] { ++quits; };
  return hooks;
}

// The message box that is up, if any.
GtkMessageDialog* message_box() {
  // Keeps the last mapped message dialog in GTK's toplevel list. Only the list is freed, not the
  // windows in it.
  GList* windows = gtk_window_list_toplevels();
  GtkMessageDialog* found = nullptr;
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
      found = GTK_MESSAGE_DIALOG(w->data);
  g_list_free(windows);
  return found;
}

std::string text_of(GtkMessageDialog* box) {
  gchar* text = nullptr;
  // The "text" property comes back as a new copy, which is why it is freed after copying; a null
  // text gives "".
  g_object_get(box, "text", &text, nullptr);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

std::string text_box_contents(Dialogs& dialogs, int id) {
  // The widget behind the id must be a GtkTextView. FALSE leaves hidden characters out, so the
  // result is the lines joined by newlines.
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(dialogs.gtk_widget_of(id)));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string out = text;
  g_free(text);
  return out;
}

TEST(GtkDialogs, OkButtonAndMenuEntryReturnFromWgfin) {
  SKIP_WITHOUT_DISPLAY();
  // The same dialog runs twice: once closed by the OK button, once by the OK entry of the File
  // menu.
  for (const bool by_menu : {false, true}) {
    int quits = 0;
    Dialogs dialogs(recording_hooks(quits));
    dialogs.set_dialog_position(40, 40);
    dialogs.set_dialog_size(300, 120);
    dialogs.set_dialog_title("ok test");
    const int main = dialogs.wgini("VERT");
    const int row = dialogs.wgbas(main, "HORI");
    const int ok = dialogs.wgok(row);
    dialogs.wgquit(row);
    dialogs.reawgt();
    std::vector<std::string> clicks;
    if (by_menu) {
      // The menu bar is taken as the first child of the container around the main box, and File as
      // the bar's first head. The label checks fail the test if that layout differs.
      GtkWidget* outer = gtk_widget_get_parent(dialogs.gtk_widget_of(main));
      GList* children = gtk_container_get_children(GTK_CONTAINER(outer));
      GtkWidget* menu_bar = GTK_WIDGET(children->data);
      g_list_free(children);
      GList* heads = gtk_container_get_children(GTK_CONTAINER(menu_bar));
      GtkWidget* file = GTK_WIDGET(heads->data);
      EXPECT_EQ(g_list_length(heads), 2u);  // File and Help
      g_list_free(heads);
      ASSERT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(file)), "File");
      GtkWidget* entries = gtk_menu_item_get_submenu(GTK_MENU_ITEM(file));
      GList* items = gtk_container_get_children(GTK_CONTAINER(entries));
      GtkWidget* item = GTK_WIDGET(items->data);
      g_list_free(items);
      ASSERT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(item)), "OK");
      // The entry's place once the menu is open: below the head, at its left.
      const testing::ScreenPoint head = centre_on_screen(file);
      // The first click opens File. The second lands 10 pixels right of and 30 below the head's
      // centre, where the first entry, OK, shows.
      clicks = {click_at(head), click_at({head.x + 10, head.y + 30})};
    } else {
      clicks = {click_at(centre_on_screen(dialogs.gtk_widget_of(ok)))};
    }
    {
      // The driver thread clicks while wgfin runs the main loop here. Leaving the block joins the
      // thread before the checks.
      Driver driver(clicks);
      dialogs.wgfin();
    }
    EXPECT_TRUE(dialogs.last_closed_by_ok()) << (by_menu ? "menu" : "button");
    EXPECT_FALSE(dialogs.dialog_open());
    // OK closes only the dialog and never goes through the quit hook.
    EXPECT_EQ(quits, 0);
  }
}

// The process end of Quit and of the close box, in a fresh child process.
void quit_child(bool close_box) {
  // Default hooks, so Quit and the close box reach the real process end; this runs only inside
  // EXPECT_EXIT's child.
  Dialogs dialogs;  // the real quit: exit status 0
  dialogs.set_dialog_title("quit test");
  dialogs.set_dialog_position(40, 40);
  const int main = dialogs.wgini("VERT");
  const int row = dialogs.wgbas(main, "HORI");
  dialogs.wgok(row);
  const int quit = dialogs.wgquit(row);
  dialogs.reawgt();
  if (close_box) {
    // What the window manager does for the close box.
    GtkWidget* window = gtk_widget_get_toplevel(dialogs.gtk_widget_of(quit));
    // 50 ms after the loop in wgfin starts, the toplevel is closed as a close-box press would
    // close it. G_SOURCE_REMOVE makes this fire once.
    g_timeout_add(
        50,
        [](gpointer w) -> gboolean {
          gtk_window_close(GTK_WINDOW(w));
          return G_SOURCE_REMOVE;
        },
        window);
    dialogs.wgfin();
  } else {
    Driver driver({click_at(centre_on_screen(dialogs.gtk_widget_of(quit)))});
    dialogs.wgfin();
  }
  // Reached only if wgfin returns; status 3 then fails the expected exit code 0.
  std::exit(3);  // wgfin must not return
}

TEST(GtkDialogs, QuitAndCloseBoxEndTheProcessWithStatusZero) {
  SKIP_WITHOUT_DISPLAY();
  // The threadsafe style re-executes the test binary for each child instead of a bare fork, so the
  // child sets up GTK afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(quit_child(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(quit_child(true), ::testing::ExitedWithCode(0), "");
}

TEST(GtkDialogs, ListTextFieldAndCheckBoxCallTheCallback) {
  SKIP_WITHOUT_DISPLAY();
  int quits = 0;
  Dialogs dialogs(recording_hooks(quits));
  dialogs.set_dialog_position(20, 20);
  dialogs.set_dialog_size(500, 400);
  dialogs.set_dialog_title("callback test");
  const int main = dialogs.wgini("VERT");
  const int row = dialogs.wgbas(main, "HORI");
  const int ok = dialogs.wgok(row);
  const int column = dialogs.wgbas(main, "VERT");
  // Selection is 1-based: the list starts at 1, swglis sets 2, and clicking the row at index 2
  // later gives 3.
  const int list = dialogs.wglis(column, "first|second|third", 1);
  const int field = dialogs.wgltxt(column, "Initial value: ", "  1.400000E+01", 20);
  const int check = dialogs.wgbut(column, "Fitted", false);

  struct Call {
    int id;
    int selected;
    std::string text;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  // Each call records the id, the selection and the field text as they are at that moment, then
  // puts the focus on OK.
  const auto record = [&](int id) {
    calls.push_back({id, dialogs.gwglis(list), dialogs.gwgtxt(field)});
    dialogs.swgfoc(ok);
  };
  for (int id : {list, field, check}) dialogs.swgcb(id, record);

  // Changes by the program call nothing.
  dialogs.swglis(list, 2);
  dialogs.swgtxt(field, "  2.000000E+00");
  dialogs.swgbut(check, true);
  dialogs.swgbut(check, false);
  // Replacing the entries keeps selection 2, as the next check shows. None of these program
  // changes fires a callback.
  dialogs.swgatt(list, "one|two|three", "LIST");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(dialogs.gwglis(list), 2);

  // Only user input after the dialog is shown should reach record.
  dialogs.reawgt();
  GtkListBoxRow* third =
      gtk_list_box_get_row_at_index(GTK_LIST_BOX(dialogs.gtk_widget_of(list)), 2);
  {
    // First the third row is clicked (selection 3, field still the program's value). Then the
    // field is cleared and 1.5e-3 typed and committed with Return. Then the check box is toggled
    // and OK closes.
    Driver driver({click_at(centre_on_screen(GTK_WIDGET(third))),
                   click_at(centre_on_screen(dialogs.gtk_widget_of(field))),
                   "xdotool key --delay 20 ctrl+a BackSpace", "xdotool type --delay 20 1.5e-3",
                   "xdotool key Return", click_at(centre_on_screen(dialogs.gtk_widget_of(check))),
                   click_at(centre_on_screen(dialogs.gtk_widget_of(ok)))});
    dialogs.wgfin();
  }
  // The field's text arrives exactly as typed, not reformatted, and the check-box call still sees
  // it.
  const std::vector<Call> expected = {
      {list, 3, "  2.000000E+00"}, {field, 3, "1.5e-3"}, {check, 3, "1.5e-3"}};
  EXPECT_EQ(calls.size(), expected.size());
  EXPECT_TRUE(calls == expected);
  // Prints each call so a failed comparison shows what arrived, since Call has no gtest printer.
  for (const Call& c : calls) std::printf("call %d %d '%s'\n", c.id, c.selected, c.text.c_str());
  EXPECT_TRUE(dialogs.last_closed_by_ok());
}

TEST(GtkDialogs, ScrolledTextBoxKeepsTheNewestLines) {
  SKIP_WITHOUT_DISPLAY();
  Dialogs dialogs;
  dialogs.set_dialog_title("text box test");
  const int main = dialogs.wgini("VERT");
  const int box = dialogs.wgstxt(main, 4, 3);
  // The box keeps three lines.
  dialogs.swgtxt(box, "line 1");
  EXPECT_EQ(text_box_contents(dialogs, box), "line 1");
  for (const char* line : {"line 2", "", "line 4", "line 5"}) dialogs.swgtxt(box, line);
  EXPECT_EQ(text_box_contents(dialogs, box), "\nline 4\nline 5");
  // A 300-character line is cut to 256 characters and pushes the empty line out.
  dialogs.swgtxt(box, std::string(300, 'x'));
  EXPECT_EQ(text_box_contents(dialogs, box), "line 4\nline 5\n" + std::string(256, 'x'));
  // Closed as OK first, so wgfin returns without any input.
  dialogs.close_dialog_as_ok();
  dialogs.wgfin();
}

TEST(GtkDialogs, MessageBoxShowsTheTextWithLineBreaksUnderTheDialogTitle) {
  SKIP_WITHOUT_DISPLAY();
  Dialogs dialogs;
  dialogs.set_dialog_title("message test");
  std::string shown;
  // Polls every 20 ms while show_message_box waits. It records the title and text only when first
  // seen, so later polls keep that value.
  const guint watch = g_timeout_add(
      20,
      [](gpointer out) -> gboolean {
        GtkMessageDialog* box = message_box();
        if (!box || !static_cast<std::string*>(out)->empty()) return G_SOURCE_CONTINUE;
        *static_cast<std::string*>(out) =
            std::string(gtk_window_get_title(GTK_WINDOW(box))) + "/" + text_of(box);
        return G_SOURCE_CONTINUE;
      },
      &shown);
  {
    // The box carries the dialog's title, so focus_window waits for it, and Return answers its
    // default button.
    Driver driver({focus_window("message test"), "xdotool key Return"});
    dialogs.show_message_box("First line|second line");
  }
  g_source_remove(watch);
  // The '|' in the message became a line break.
  EXPECT_EQ(shown, "message test/First line\nsecond line");
}

// Answers the first message box with OK, keeping its text.
guint answer_message_box(std::string& text) {
  // Every 20 ms, any message box found is answered with OK, so none blocks the loop. The text kept
  // is that of the last box seen, and the source runs until the caller removes it.
  return g_timeout_add(
      20,
      [](gpointer out) -> gboolean {
        if (GtkMessageDialog* box = message_box()) {
          *static_cast<std::string*>(out) = text_of(box);
          gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        }
        return G_SOURCE_CONTINUE;
      },
      &text);
}

TEST(GtkDialogs, CommandButtonStartsTheProgramThenCallsBack) {
  SKIP_WITHOUT_DISPLAY();
  // The process id in the name keeps parallel runs from sharing a marker.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kit_wgcmd_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path marker = dir / "started";
  struct Case {
    std::string command;
    bool starts;
  };
  // One command creates the marker and must show no box. The other cannot start and must show the
  // failure box naming it.
  for (const Case& c :
       {Case{"touch " + marker.string(), true}, Case{"quorim-no-such-editor.exe", false}}) {
    int quits = 0;
    Dialogs dialogs(recording_hooks(quits));
    dialogs.set_dialog_title("command test");
    dialogs.set_dialog_position(30, 30);
    const int main = dialogs.wgini("VERT");
    const int row = dialogs.wgbas(main, "HORI");
    const int ok = dialogs.wgok(row);
    const int edit = dialogs.wgcmd(row, "Edit a file", c.command);
    int called = 0;
    dialogs.swgcb(edit, [&](int id) {
      EXPECT_EQ(id, edit);
      ++called;
      dialogs.swgfoc(ok);
    });
    std::string box;
    const guint watch = answer_message_box(box);
    dialogs.reawgt();
    {
      Driver driver({click_at(centre_on_screen(dialogs.gtk_widget_of(edit)))});
      // No wgfin is running, so run_until pumps the main loop, which also lets the watch answer a
      // failure box.
      EXPECT_TRUE(testing::run_until([&] { return called > 0; }));
    }
    if (c.starts) {
      // The marker is waited for, not checked once.
      EXPECT_TRUE(testing::run_until([&] { return std::filesystem::exists(marker); }));
      EXPECT_EQ(box, "");
    } else {
      EXPECT_EQ(box, "Command 'quorim-no-such-editor.exe' failed!");
    }
    g_source_remove(watch);
    EXPECT_EQ(called, 1);
    // Shows the callback ran and moved the focus.
    EXPECT_TRUE(gtk_widget_is_focus(dialogs.gtk_widget_of(ok)));
    dialogs.close_dialog_as_ok();
    dialogs.wgfin();
  }
  std::filesystem::remove_all(dir);
}

// The file dialog opens in the working directory, so a bare name picks a
// task input there.
TEST(GtkDialogs, FileFieldTakesTheNameChosenInTheFileDialog) {
  SKIP_WITHOUT_DISPLAY();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kit_wgfil_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path chosen = dir / "run7.TID";
  // Creates the empty file to pick; its upper-case suffix differs from the "*.tid" filter's.
  std::fclose(std::fopen(chosen.c_str(), "w"));
  const std::filesystem::path previous = std::filesystem::current_path();
  // Switched so the file dialog opens in dir and the bare name typed below resolves there;
  // restored at the end.
  std::filesystem::current_path(dir);
  int quits = 0;
  Dialogs dialogs(recording_hooks(quits));
  dialogs.set_dialog_title("file test");
  dialogs.set_dialog_position(30, 30);
  const int main = dialogs.wgini("VERT");
  const int file = dialogs.wgfil(main, "Change TASKNAME", "quorim", "*.tid");
  std::string seen;
  dialogs.swgcb(file, [&](int id) { seen = dialogs.gwgfil(id); });
  EXPECT_EQ(dialogs.gwgfil(file), "quorim");
  dialogs.reawgt();
  GtkWidget* entry = dialogs.gtk_widget_of(file);
  GtkWidget* button = nullptr;
  // The button that opens the file dialog is taken as the first child of the entry's parent.
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(entry)));
  button = GTK_WIDGET(children->data);
  g_list_free(children);
  bool cancelled = false;
  // After 20 s, any box still up is cancelled and cancelled is set, so the wait below ends before
  // run_until's own 30-second deadline.
  const guint guard = testing::guard_boxes(20, cancelled);
  {
    // ctrl+l opens the file chooser's location field so the name can be typed.
    Driver driver({click_at(centre_on_screen(button)), focus_window("Open File"),
                   "xdotool key ctrl+l", "xdotool type --delay 10 run7.TID", "xdotool key Return"});
    EXPECT_TRUE(testing::run_until([&] { return !seen.empty() || cancelled; }));
  }
  // A guard that fired has already removed itself, so it is removed here only when it has not.
  if (!cancelled) g_source_remove(guard);
  EXPECT_FALSE(cancelled) << "the file dialog did not take the name";
  // The callback gets the full path in dir, not the bare name typed.
  EXPECT_EQ(seen, chosen.string());
  dialogs.close_dialog_as_ok();
  dialogs.wgfin();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}

TEST(GtkDialogs, ScreenSizeComesFromTheDisplay) {
  SKIP_WITHOUT_DISPLAY();
  std::int32_t width = 0, height = 0;
  get_screen_size(width, height);
  // xdotool prints "width height" and a newline, which must match get_screen_size.
  const std::string geometry = testing::shell_output("xdotool getdisplaygeometry");
  EXPECT_EQ(geometry, std::to_string(width) + " " + std::to_string(height) + "\n");
}

}  // namespace
}  // namespace quorim::kit
