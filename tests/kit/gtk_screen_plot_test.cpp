// The plot window: the page in the draw widget, the cursor in it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/devices/cairo_device.h"
#include "kit/plot/plot.h"
#include "kit/screen/dialogs.h"
#include "kit/screen/screen_plot.h"
#include "tests/kit/gtk_support.h"

namespace quorim::kit {
namespace {

using testing::Driver;
using testing::on_screen;
using testing::ScreenPoint;

constexpr int kWindowWidth = 611, kWindowHeight = 436;  // draw widget 600 x 400

// A plot window as the plot pass makes it, with a page of shapes and text.
class PlotWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    plot.metafl("CONS");
    const int w = kWindowWidth - 11, h = kWindowHeight - 36;
    plot.page(2970, static_cast<int>(2970.0 / w * h));
    plot.scrmod("REVERS");
    plot.disini();
    plot.pagorg("BOTTOM");
    plot.setvlt("VGA");
    plot.setclr(4);
    plot.shdpat(16);
    plot.rectan(300, 300, 900, 600);
    plot.shdpat(0);
    plot.setclr(1);
    plot.line(0, 0, 2970, 1980);
    plot.height(80);
    plot.messag("Quorim", 1500, 1500);
    dialogs.set_dialog_position(10, 10);
    dialogs.set_dialog_size(kWindowWidth, kWindowHeight);
    dialogs.set_dialog_title("plot window test");
    const int main = dialogs.wgini("FORM");
    dialogs.set_dialog_position(1, 1);
    dialogs.set_dialog_size(w, h);
    draw = dialogs.wgdraw(main);
    dialogs.reawgt();
    screen.setxid(draw, "WIDGET");
    screen.sendbf();
  }
  void TearDown() override {
    if (!dialogs.dialog_open()) return;
    dialogs.close_dialog_as_ok();
    dialogs.wgfin();
  }
  GtkWidget* area() { return dialogs.gtk_widget_of(draw); }
  // The screen position of a point in plot units from the top left corner.
  ScreenPoint screen_point(int x, int y) {
    const double s = screen.scale();
    return on_screen(area(), static_cast<int>(std::lround(x * s)),
                     static_cast<int>(std::lround(y * s)));
  }

  Plot plot;
  Dialogs dialogs;
  ScreenPlot screen{plot, dialogs};
  int draw = 0;
};

TEST_F(PlotWindowTest, DrawWidgetShowsThePage) {
  const int w = gtk_widget_get_allocated_width(area());
  const int h = gtk_widget_get_allocated_height(area());
  ASSERT_EQ(w, kWindowWidth - 11);
  ASSERT_EQ(h, kWindowHeight - 36);
  // The page as cairo draws it at the widget's scale.
  cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(expected);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  draw_page(cr, plot.current_page(), screen.scale(), 1.0);
  cairo_destroy(cr);
  cairo_surface_flush(expected);

  const std::string png = "/tmp/kit_plot_window_" + std::to_string(getpid()) + ".png";
  cairo_surface_t* shot = testing::screenshot(png);
  ASSERT_NE(shot, nullptr);
  const ScreenPoint origin = on_screen(area(), 0, 0);
  const auto pixel = [](cairo_surface_t* s, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    const auto* p = reinterpret_cast<const std::uint32_t*>(row) + x;
    return *p & 0xFFFFFFu;
  };
  const auto channel_gap = [](std::uint32_t a, std::uint32_t b) {
    int gap = 0;
    for (int shift : {0, 8, 16})
      gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 255) -
                                   static_cast<int>((b >> shift) & 255)));
    return gap;
  };
  long differing = 0, inked = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t want = pixel(expected, x, y);
      if (want != 0xFFFFFFu) ++inked;
      if (channel_gap(want, pixel(shot, origin.x + x, origin.y + y)) > 40) ++differing;
    }
  }
  EXPECT_GT(inked, w * h / 20);  // the page is not blank
  EXPECT_LT(differing, w * h / 1000) << "screenshot " << png;
  // The filled rectangle's middle is the VGA red on the screen.
  const ScreenPoint middle = screen_point(750, static_cast<int>(plot.current_page().height) - 600);
  EXPECT_EQ(pixel(shot, middle.x, middle.y), 0xAA0000u);
  cairo_surface_destroy(shot);
  cairo_surface_destroy(expected);
}

TEST_F(PlotWindowTest, ReadReturnsKeysAndClicksInPlotUnits) {
  screen.csrmod("READ", "POS");
  struct Expected {
    std::int32_t key;
    int x, y;  // plot units from the top left corner
  };
  const std::vector<Expected> expected = {{'a', 400, 300}, {'+', 410, 320}, {13, 1000, 500},
                                          {27, 1000, 500}, {28, 1000, 500}, {5, 2500, 1800},
                                          {2, 200, 1700}};
  const auto move = [&](int x, int y) {
    const ScreenPoint p = screen_point(x, y);
    return "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y);
  };
  Driver driver({testing::focus_window("plot window test"), move(400, 300) + " type a",
                 move(410, 320) + " key plus", move(1000, 500) + " key Return Escape Left",
                 move(2500, 1800) + " click 1", move(200, 1700) + " click 2"});
  const double unit = 1.0 / screen.scale();  // plot units of one pixel
  for (const Expected& e : expected) {
    std::int32_t x = -1, y = -1, key = -1;
    screen.csrpos(x, y, key);
    EXPECT_EQ(key, e.key);
    EXPECT_NEAR(x, e.x, unit) << "key " << e.key;
    EXPECT_NEAR(y, e.y, unit) << "key " << e.key;
  }
}

TEST_F(PlotWindowTest, SetMovesThePointerAndReadGivesThePointBack) {
  screen.csrmod("SET", "POS");
  std::int32_t x = 1234, y = 567, key = -1;
  screen.csrpos(x, y, key);
  EXPECT_EQ(key, 0);
  const ScreenPoint want = screen_point(1234, 567);
  EXPECT_EQ(testing::shell_output("xdotool getmouselocation --shell | head -2"),
            "X=" + std::to_string(want.x) + "\nY=" + std::to_string(want.y) + "\n");
  screen.csrmod("READ", "POS");
  Driver driver({"xdotool click 1"});
  x = y = key = -1;
  screen.csrpos(x, y, key);
  EXPECT_EQ(key, 5);
  const double unit = 1.0 / screen.scale();
  EXPECT_NEAR(x, 1234, unit);
  EXPECT_NEAR(y, 567, unit);
}

// The close box, pressed after a while: ends a wait for input that should
// not have been.
guint close_window_after(GtkWidget* window, int seconds, bool& closed) {
  struct Close {
    GtkWidget* window;
    bool* closed;
  };
  return g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, seconds,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Close*>(data);
        *c->closed = true;
        gtk_window_close(GTK_WINDOW(c->window));
        return G_SOURCE_REMOVE;
      },
      new Close{window, &closed}, [](gpointer data) { delete static_cast<Close*>(data); });
}

TEST_F(PlotWindowTest, HeldScreenPlotEndsWithTheEndKeyUnlessNoHold) {
  screen.winkey("RETURN");
  screen.wintit("plot title test");
  GtkWidget* window = gtk_widget_get_toplevel(area());
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "plot title test");
  {
    Driver driver({testing::focus_window("plot title test"), "xdotool type xy",
                   "xdotool key Return", testing::click_at(screen_point(1000, 500))});
    screen.disfin();  // waits for RETURN; other keys do not end it
    // The click after RETURN is the next input: had x or y ended the hold,
    // the next would be a key.
    screen.csrmod("READ", "POS");
    std::int32_t x = 0, y = 0, key = -1;
    screen.csrpos(x, y, key);
    EXPECT_EQ(key, kKeyButton1);
  }
  // Nothing waits once the hold is off.
  plot.disini();
  screen.winmod("NOHOLD");
  bool closed = false;
  const guint guard = close_window_after(window, 10, closed);
  screen.disfin();
  EXPECT_FALSE(closed) << "disfin waited without the hold";
  if (!closed) g_source_remove(guard);
}

}  // namespace
}  // namespace quorim::kit
