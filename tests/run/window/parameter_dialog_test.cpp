/*
 * Tests the parameter dialog in two layers: the plain functions that build the list text and read
 * a typed initial value, and the live dialog on an X display driven by xdotool. The window fixture
 * builds a RunContext with pKw and a fitted E0, then show() runs the dialog until it closes. A
 * GLib emission hook on "map" finds the dialog's toplevel, waits for its first paint and then runs
 * the test's script from an idle callback; the script queues Driver commands. A 30-second timeout
 * cancels any open boxes and closes the dialog as OK, so a hung test fails instead of blocking.
 */
#include "run/window/parameter_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/screen/dialogs.h"
#include "run/run_context.h"
#include "tests/kit/gtk_support.h"

// From gdk/gdkx.h, whose X11 macros clash with GoogleTest.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace quorim::run {
namespace {

// Splits at each '|'. The piece after the last bar is pushed before the npos check, so text
// without a bar gives one item and a trailing bar gives a final empty item. At npos, bar - start
// wraps to a huge count and substr takes the rest.
std::vector<std::string> items_of(const std::string& list_text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = list_text.find('|', start);
    items.push_back(list_text.substr(start, bar - start));
    if (bar == std::string::npos) return items;
    start = bar + 1;
  }
}

// Only the listed slots get values; every flag keeps the table's default.
model::ParameterTable table_with(std::initializer_list<std::pair<int, double>> values) {
  model::ParameterTable table;
  for (const auto& [k, v] : values) table.value(k) = v;
  return table;
}

// With no acids and one curve the list shows 13 slots. list_map pairs each row with its slot
// number, and the name and value fields follow the first row when nothing else is selected.
TEST(ParameterDialogList, ShowsTheTasksParametersInSlotOrder) {
  model::ParameterTable table = table_with({{1, 14.0}, {2, -401.5}});
  table.flag(2) = 1;
  ParameterDialogState state;
  state.acid_count = 0;
  state.curve_count = 1;
  rebuild_parameter_list(state, table);
  const auto items = items_of(state.list_text);
  ASSERT_EQ(items.size(), 13u);
  EXPECT_EQ(state.shown_count, 13);
  EXPECT_EQ(items[0], "Parameter  1: pKw=  1.400000E+01 (fixed)");
  EXPECT_EQ(items[1], "Parameter  2: E0= -4.015000E+02 (fitted)");
  EXPECT_EQ(items[12], "Parameter 34: Shft_c1=  0.000000E+00 (fixed)");
  const std::vector<int> slots = {1, 2, 3, 4, 6, 18, 19, 20, 21, 31, 32, 33, 34};
  for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(state.list_map[k], slots[k]);
  EXPECT_EQ(state.name_text, "pKw");
  EXPECT_EQ(state.value_text, "  1.400000E+01");

  // Nine acids and ten curves grow the list to 58 rows. selected_position is 1-based: position 10
  // is row 9, which maps to slot 22, lgB1_A.
  state.acid_count = 9;
  state.curve_count = 10;
  state.selected_position = 10;
  rebuild_parameter_list(state, table);
  EXPECT_EQ(items_of(state.list_text).size(), 58u);
  EXPECT_EQ(state.list_map[9], 22);
  EXPECT_EQ(state.name_text, "lgB1_A");
  EXPECT_EQ(items_of(state.list_text)[57], "Parameter 70: Shft_c10=  0.000000E+00 (fixed)");

  // pH mode renames slots 2 and 4 in the text. Flag 2 still reads "fitted", and position 4 selects
  // the fourth row, JH^p.
  table.set_mode_names(model::MeasurementMode::ph);
  table.flag(4) = 2;  // any nonzero flag is fitted
  state.acid_count = 0;
  state.curve_count = 1;
  state.selected_position = 4;
  rebuild_parameter_list(state, table);
  EXPECT_EQ(items_of(state.list_text)[1], "Parameter  2: Id= -4.015000E+02 (fitted)");
  EXPECT_EQ(items_of(state.list_text)[3], "Parameter  4: JH^p=  0.000000E+00 (fitted)");
  EXPECT_EQ(state.name_text, "JH^p");
}

// Accepted: an optional sign, digits with at most one point, one optional exponent with one sign,
// and blanks only around the number. A comma, an inner blank, a second point or exponent, a 'd'
// exponent, or empty or blank text are refused.
TEST(ParameterDialogEntry, AcceptsPlainNumbersOnly) {
  struct Case {
    std::string text;
    bool accepted;
    double value;
  };
  for (const Case& c :
       {Case{"1.5e-3", true, 1.5e-3}, Case{" -2.5E+04 ", true, -2.5e4}, Case{"+.5", true, 0.5},
        Case{"12", true, 12.0}, Case{"1,5", false, 0}, Case{"1 5", false, 0},
        Case{"1.2.3", false, 0}, Case{"1e5e3", false, 0}, Case{"1e5.0", false, 0},
        Case{"--1", false, 0}, Case{"1e+-5", false, 0}, Case{"1d5", false, 0},
        Case{"abc", false, 0}, Case{"", false, 0}, Case{"   ", false, 0}}) {
    // The value is checked only when the text is accepted, so this sentinel asserts nothing for
    // refused text.
    double value = -99.0;
    EXPECT_EQ(read_initial_value(c.text, value), c.accepted) << "'" << c.text << "'";
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

// The dialog on a real X server, driven by xdotool at the places GTK gives
// its widgets.

using kit::testing::centre_on_screen;
using kit::testing::click_at;
using kit::testing::Driver;

class ParameterDialogWindow : public ::testing::Test {
 public:
  // One acid and one curve give the 14 rows the layout test expects; pKw is fixed at 13.78 and E0
  // is fitted at 400.
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    geometry_.dialog_x = 20;
    geometry_.dialog_y = 20;
    geometry_.dialog_width = 636;
    geometry_.dialog_height = 460;
    files_.version_line = textio::TextField("parameter dialog test");
    run_ = std::make_unique<RunContext>(files_, geometry_, messages_);
    model::ParameterTable& p = run_->parameters;
    p.value(model::slot::pKw) = 13.78;
    p.value(model::slot::E0) = 400.0;
    p.flag(model::slot::E0) = 1;
    run_->model.n_acid = 1;
    run_->curves.n_curves = 1;
    dialog_ = std::make_unique<ParameterDialog>(dialogs_, *run_);
    for (const char* entry : {"NOOK", "NOQUIT", "NOHELP"}) dialogs_.swgpop(entry);  // as the run
  }

  // Shows the dialog; `painted` runs once it is on the screen.  Returns when
  // the dialog closes, or after 30 s, when the test fails.
  void show(const std::function<void()>& painted) {
    // Kept in a member because the idle callback below reaches it through the fixture pointer long
    // after this call's arguments are gone.
    painted_ = painted;
    // When the dialog's window maps, its first paint runs `painted` once it
    // is done.
    g_signal_add_emission_hook(
        g_signal_lookup("map", GTK_TYPE_WIDGET), 0,
        [](GSignalInvocationHint*, guint, const GValue* values, gpointer self) -> gboolean {
          // The hook sees every widget that maps. Returning TRUE keeps it for unrelated widgets;
          // the FALSE below removes it once the toplevel holding OK maps.
          auto* test = static_cast<ParameterDialogWindow*>(self);
          GtkWidget* mapped = GTK_WIDGET(g_value_get_object(values));
          GtkWidget* ok = test->dialogs_.gtk_widget_of(test->dialog_->state().ok_id);
          if (!ok || mapped != gtk_widget_get_toplevel(ok)) return TRUE;
          test->draw_handler_ = g_signal_connect(
              mapped, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t*, gpointer data) -> gboolean {
                // The draw handler disconnects itself on the first paint and defers the script to
                // an idle callback, so the script starts after that frame is finished. Returning
                // FALSE lets the paint go on.
                auto* t = static_cast<ParameterDialogWindow*>(data);
                g_signal_handler_disconnect(w, t->draw_handler_);
                g_idle_add(
                    [](gpointer d) -> gboolean {
                      static_cast<ParameterDialogWindow*>(d)->painted_();
                      return G_SOURCE_REMOVE;
                    },
                    data);
                return FALSE;
              }),
              test);
          return FALSE;  // once
        },
        this, nullptr);
    const guint guard = g_timeout_add_seconds(
        30,
        [](gpointer self) -> gboolean {
          // Sets timed_out_ before closing, because GLib already drops this source when it returns
          // G_SOURCE_REMOVE, and show() must not remove it a second time.
          auto* test = static_cast<ParameterDialogWindow*>(self);
          ADD_FAILURE() << "the dialog was still open after 30 s";
          test->timed_out_ = true;
          kit::testing::cancel_open_boxes();
          test->dialogs_.close_dialog_as_ok();
          return G_SOURCE_REMOVE;
        },
        this);
    // Blocks until the dialog closes, either by the script, by a hook or by the guard.
    dialog_->show();
    if (!timed_out_) g_source_remove(guard);
    drivers_.clear();
  }
  GtkWidget* widget(int id) { return dialogs_.gtk_widget_of(id); }
  GtkWidget* list_row(int index) {
    return GTK_WIDGET(
        gtk_list_box_get_row_at_index(GTK_LIST_BOX(widget(dialog_->state().list_id)), index));
  }
  void drive(std::vector<std::string> commands) {
    drivers_.push_back(std::make_unique<Driver>(std::move(commands)));
  }

  TaskFiles files_;
  WindowGeometry geometry_;
  textio::MessageStream messages_ = textio::MessageStream::file("/dev/null");
  std::unique_ptr<RunContext> run_;
  kit::Dialogs dialogs_;
  std::unique_ptr<ParameterDialog> dialog_;
  std::function<void()> painted_;
  gulong draw_handler_ = 0;
  bool timed_out_ = false;
  std::vector<std::unique_ptr<Driver>> drivers_;
};

// 13.9 is typed while pKw, row 0, is selected; clicking row 1 must store it in pKw, not in E0, the
// row just chosen. selected_position 2 is that 1-based row.
TEST_F(ParameterDialogWindow, ValueTypedThenAnotherRowClickedStaysWithItsParameter) {
  show([this] {
    const ParameterDialogState& s = dialog_->state();
    drive({click_at(centre_on_screen(widget(s.value_field_id))),
           "xdotool key --delay 20 ctrl+a BackSpace", "xdotool type --delay 20 13.9",
           click_at(centre_on_screen(list_row(1))), click_at(centre_on_screen(widget(s.ok_id)))});
  });
  EXPECT_TRUE(dialogs_.last_closed_by_ok());
  EXPECT_EQ(dialog_->state().selected_position, 2);
  EXPECT_EQ(run_->parameters.value(model::slot::E0), 400.0);
  EXPECT_EQ(run_->parameters.value(model::slot::pKw), 13.9);
}

// The first help box is focused and closed with Return; on its unmap a second Return must press
// OK. If Help kept the focus instead, Return opens a second box, which is counted and then closed
// together with the dialog.
TEST_F(ParameterDialogWindow, HelpKeepsTheFocusSoReturnPressesOk) {
  int boxes = 0;
  struct Watch {
    ParameterDialogWindow* test;
    int* boxes;
  } watch{this, &boxes};
  const guint map = g_signal_lookup("map", GTK_TYPE_WIDGET);
  const guint unmap = g_signal_lookup("unmap", GTK_TYPE_WIDGET);
  const auto on_map = +[](GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    GObject* box = static_cast<GObject*>(g_value_get_object(values));
    // Only message boxes are counted; TRUE keeps the hook alive for every other widget.
    if (!GTK_IS_MESSAGE_DIALOG(box)) return gboolean{TRUE};
    if (++*w->boxes > 1) {
      // Return opened Help again: close this box, once it runs, and the dialog.
      g_idle_add(
          [](gpointer test) -> gboolean {
            kit::testing::cancel_open_boxes();
            static_cast<ParameterDialogWindow*>(test)->dialogs_.close_dialog_as_ok();
            return G_SOURCE_REMOVE;
          },
          w->test);
      return gboolean{TRUE};
    }
    // The box's X id lets xdotool focus it with --sync before sending the key, so Return reaches
    // the box.
    const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(box)));
    w->test->drive({"xdotool windowfocus --sync " + std::to_string(xid) + " key Return"});
    return gboolean{TRUE};
  };
  const auto on_unmap = +[](GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    auto* w = static_cast<Watch*>(data);
    // Fires only after the first box, so the closing Return is sent once.
    if (GTK_IS_MESSAGE_DIALOG(g_value_get_object(values)) && *w->boxes == 1) {
      w->test->drive({"xdotool key Return"});
    }
    return gboolean{TRUE};
  };
  const gulong map_hook = g_signal_add_emission_hook(map, 0, on_map, &watch, nullptr);
  const gulong unmap_hook = g_signal_add_emission_hook(unmap, 0, on_unmap, &watch, nullptr);
  show([this] { drive({click_at(centre_on_screen(widget(dialog_->state().help_id)))}); });
  // Both hooks point at watch on this stack frame, so they are removed before it goes out of
  // scope.
  g_signal_remove_emission_hook(map, map_hook);
  g_signal_remove_emission_hook(unmap, unmap_hook);
  EXPECT_EQ(boxes, 1) << "Return after the help box opened Help again";
  EXPECT_TRUE(dialogs_.last_closed_by_ok());
  EXPECT_EQ(dialog_->state().selected_position, 1);
}

// Measures the dialog at its first paint, saves a screenshot of the root window and closes. The
// list must show at least twelve rows, and less than 40 pixels may stay empty below the check box.
TEST_F(ParameterDialogWindow, ListTakesTheFreeHeightOfTheDialog) {
  const std::string png = "/tmp/quorim_parameter_dialog_" + std::to_string(getpid()) + ".png";
  int window_bottom = 0, check_bottom = 0;
  double shown = 0;
  int row_height = 0;
  show([&] {
    const ParameterDialogState& s = dialog_->state();
    GtkWidget* check = widget(s.check_box_id);
    GtkWidget* window = gtk_widget_get_toplevel(check);
    window_bottom = gtk_widget_get_allocated_height(window);
    int y = 0;
    // Maps the check box's bottom edge into the window's coordinates, so it compares directly with
    // the window height.
    gtk_widget_translate_coordinates(check, window, 0, gtk_widget_get_allocated_height(check), 0,
                                     &y);
    check_bottom = y;
    GtkAdjustment* scroll =
        gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(gtk_widget_get_parent(widget(s.list_id))));
    shown = gtk_adjustment_get_page_size(scroll);
    row_height = gtk_widget_get_allocated_height(list_row(0));
    // Flushes pending drawing so the screenshot holds the painted dialog.
    gdk_display_sync(gdk_display_get_default());
    std::system(("import -window root " + png).c_str());
    dialogs_.close_dialog_as_ok();
  });
  std::printf("screenshot %s\n", png.c_str());
  EXPECT_EQ(dialog_->state().shown_count, 14);
  EXPECT_GE(shown, 12 * row_height) << "rows of " << row_height << " pixels";
  EXPECT_LT(window_bottom - check_bottom, 40) << "empty space below the widgets";
}

}  // namespace
}  // namespace quorim::run
