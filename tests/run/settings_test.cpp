/*
 * Tests load_run_settings, which reads a settings file of numbered line records into a
 * RunSettings, and check_plot_geometry, which resets a plot window that does not fit a screen.
 * Each fixture test builds the file text with settings_text. load writes that text to a
 * per-process temporary directory, runs the loader and returns the message text it produced, and
 * the test then compares fields of the shared settings_ member. The cases cover a missing file,
 * colour lines, continued and empty lines, switches and ranges, ignored start-up lines and the
 * message that names a failing line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "run/run_settings.h"
#include "run/task_files.h"
#include "textio/message_stream.h"

namespace quorim::run {
namespace {

namespace fs = std::filesystem;

// A settings file of 40 lines that each hold only "/" (all defaults), with
// some lines replaced; a line given as "" is an empty line.
std::string settings_text(const std::map<int, std::string>& lines, int count = 40) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    auto it = lines.find(n);
    // A line not given holds "/ line n", so its record is left out. A count below 40 cuts the file
    // short for the missing-line cases.
    text += (it != lines.end() ? it->second : std::string("/ line ") + std::to_string(n)) + "\n";
  }
  return text;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorim-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Loads the given file text; returns the message lines written.
  std::string load(const std::string& text, bool expect_ok = true) {
    const fs::path cfg = dir_ / "quorim.cfg";
    std::ofstream(cfg, std::ios::binary) << text;
    const fs::path msg = dir_ / "messages";
    {
      // The inner scope ends the message stream before the file is read back, so the text returned
      // is what the load wrote.
      auto messages = textio::MessageStream::file(msg.string());
      EXPECT_EQ(load_run_settings(settings_, messages, cfg.c_str()), expect_ok);
    }
    std::ifstream in(msg);
    std::stringstream lines;
    lines << in.rdbuf();
    return lines.str();
  }

  fs::path dir_;
  RunSettings settings_;
};

// An absent file is no fault: the load returns true, and each value keeps the default that the
// other tests compare against.
TEST_F(SettingsTest, MissingFileKeepsEveryDefault) {
  auto messages = textio::MessageStream::file((dir_ / "messages").string());
  ASSERT_TRUE(load_run_settings(settings_, messages, (dir_ / "absent.cfg").c_str()));
  EXPECT_TRUE(settings_.reverse_screen);
  EXPECT_EQ(settings_.background_colour, -1);
  EXPECT_EQ(settings_.foreground_colour, 15);
  EXPECT_EQ(settings_.curve_colour,
            (std::array<std::int32_t, 10>{4, 1, 5, 2, 3, 12, 9, 13, 10, 11}));
  EXPECT_EQ(settings_.raster_width, 853);
  EXPECT_EQ(settings_.raster_height, 603);
  EXPECT_FALSE(settings_.write_regression_report);
  EXPECT_TRUE(settings_.result_box);
  EXPECT_FALSE(settings_.repeat_run);
}

TEST_F(SettingsTest, LineOneColourRules) {
  struct Case {
    std::string line;
    std::int32_t background;
    std::int32_t foreground;
  };
  for (const Case& c :
       {Case{"T 0 /", 0, 15}, Case{"T 3 9 /", 3, 9},
        Case{"T -1 255 255 255 0 0 0", 33554431, 16777216}, Case{"F -1 -1 /", -1, 15},
        // a foreground short of its three components stays 15
        Case{"T -1 10 20 30 1 /", rgb_colour(10, 20, 30), 15}}) {
    load(settings_text({{1, c.line}}));
    EXPECT_EQ(settings_.background_colour, c.background) << c.line;
    EXPECT_EQ(settings_.foreground_colour, c.foreground) << c.line;
  }
}

TEST_F(SettingsTest, ColourLinesShareTheirComponents) {
  load(settings_text({{3, "-1 0 128 255"}, {4, "-1 /"}, {5, "2 /"}}));
  EXPECT_EQ(settings_.axis_colour, 33521664);
  EXPECT_EQ(settings_.curve_colour[0], 33521664);
  EXPECT_EQ(settings_.curve_colour[1], 2);
  // Line 1's components count as the first colour line.
  load(settings_text({{1, "T -1 1 2 3 4 5 6"}, {3, "-1 /"}}));
  EXPECT_EQ(settings_.axis_colour, rgb_colour(1, 2, 3));
}

TEST_F(SettingsTest, ContinuedAndEmptyLinesShiftTheRecords) {
  // Line 3 without "/" takes the first three values of line 4 as components.
  load(settings_text({{3, "-1"}, {4, "7 8 9 / rest"}, {5, "6 /"}}));
  EXPECT_EQ(settings_.axis_colour, rgb_colour(7, 8, 9));
  EXPECT_EQ(settings_.curve_colour[0], 6);  // curve 1 read from line 5
  // An empty line 5 is passed over: curve 2 takes line 6.
  load(settings_text({{5, ""}, {6, "9 /"}, {7, "12 /"}}));
  EXPECT_EQ(settings_.curve_colour[1], 9);
  EXPECT_EQ(settings_.curve_colour[2], 12);
}

TEST_F(SettingsTest, LinesOfSwitchesSizesAndRanges) {
  load(settings_text({{2, "T"},
                      {14, "3 /"},
                      {26, "4"},
                      {31, "T 0.5 -0.5 /"},
                      {33, "T /"},
                      {35, ".TRUE."},
                      {38, "10 20 300 400 /"},
                      {40, "640 /"}}));
  EXPECT_TRUE(settings_.transparent);
  EXPECT_EQ(settings_.fitted_symbol, 3);
  EXPECT_EQ(settings_.minor_tick_length, 4);
  EXPECT_TRUE(settings_.value_residual_range.enabled);
  EXPECT_EQ(settings_.value_residual_range.first, 0.5);
  EXPECT_EQ(settings_.value_residual_range.second, -0.5);
  EXPECT_FALSE(settings_.volume_residual_range.enabled);
  EXPECT_TRUE(settings_.write_regression_report);
  EXPECT_TRUE(settings_.repeat_run);
  EXPECT_EQ(settings_.plot_window.x, 10);
  EXPECT_EQ(settings_.plot_window.height, 400);
  EXPECT_EQ(settings_.raster_width, 640);
  EXPECT_EQ(settings_.raster_height, 603);
}

TEST_F(SettingsTest, StartUpLinesArePassedOverWhateverTheyHold) {
  load(settings_text({{36, "'my editor' x y"}, {37, "garbage"}, {39, "nonsense"}}));
  EXPECT_EQ(settings_.raster_width, 853);
  load(settings_text({}, 39));  // line 40 missing
  EXPECT_EQ(settings_.raster_height, 603);
}

TEST_F(SettingsTest, UnreadableLinesNameTheirRecord) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string tail = " of \"quorim.cfg\" file!\n";
  for (const Case& c :
       {Case{settings_text({{14, "circle /"}}), " There is a wrong value in line 14" + tail},
        Case{settings_text({{2, "X"}}), " There is a wrong value in line 2" + tail},
        Case{settings_text({}, 30), " There is a wrong value in line 31" + tail},
        Case{settings_text({}, 36), " There is a wrong value in line 36" + tail},
        Case{settings_text({}, 38), " There is a wrong value in line 39" + tail},
        Case{settings_text({{38, "1 2 x"}}), " There is a wrong value in line 38" + tail},
        Case{settings_text({{40, "wide /"}}), " There is a wrong value in line 40" + tail}}) {
    EXPECT_EQ(load(c.text, false), c.message);
    EXPECT_EQ(settings_.foreground_colour, 15);  // values read before are not used
  }
  load(settings_text({{1, "T 3 /"}, {20, "x"}}), false);
  EXPECT_EQ(settings_.background_colour, -1);
}

// On a 1280 by 1024 screen the replacement is 5% of the screen for the position and 90% for the
// size, rounded: x 64, y 51 (from 51.2), width 1152, height 922 (from 921.6).
TEST(PlotGeometryTest, InvalidAxesTakeFivePercentAndNinetyPercentOfTheScreen) {
  const WindowGeometry screen{1280, 1024, 0, 0, 0, 0};
  struct Case {
    PlotWindowGeometry given;
    PlotWindowGeometry expected;
  };
  // Each axis is judged alone. In the second case only x and width are replaced, because 2000
  // exceeds 1280. The last case keeps x 1000 with width 1000 although their sum passes 1280, so
  // position and size are not checked as a sum.
  for (const Case& c :
       {Case{{0, 0, 0, 0}, {64, 51, 1152, 922}}, Case{{10, 10, 2000, 500}, {64, 10, 1152, 500}},
        Case{{-1, 5, 100, 1025}, {64, 51, 1152, 922}},
        Case{{1000, 900, 1000, 900}, {1000, 900, 1000, 900}}}) {
    PlotWindowGeometry window = c.given;
    check_plot_geometry(window, screen);
    EXPECT_EQ(window.x, c.expected.x);
    EXPECT_EQ(window.y, c.expected.y);
    EXPECT_EQ(window.width, c.expected.width);
    EXPECT_EQ(window.height, c.expected.height);
  }
}

}  // namespace
}  // namespace quorim::run
