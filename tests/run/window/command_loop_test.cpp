// The command loop played with scripted keys and clicks.
#include "run/window/command_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "files/whole_file.h"
#include "kit/devices/cairo_device.h"
#include "run/window/plot_pass.h"
#include "tests/run/window/plot_fixture.h"

namespace quorim::run::plot_test {
namespace {

using ::testing::ElementsAre;

class CommandLoopTest : public ::testing::Test {
 protected:
  CommandLoopTest()
      : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()),
        session_(std::make_unique<PlotSession>()) {
    plot_results(run(), session(), &screen_);
  }

  RunContext& run() { return task_.run(); }
  PlotSession& session() { return *session_; }
  const PlotLayout& layout() { return session_->layout; }
  TitrationData& data() { return run().data; }
  CurveTable& curves() { return run().curves; }

  void click(const PlotRect& r, int dx = 0) {
    screen_.click(r.centre_x() + dx, r.centre_y(), layout().page_height);
  }
  // Plays the script, then save&Quit.
  void play(const RefitFunction& refit_fit = [](RunContext&) { ADD_FAILURE() << "refit"; }) {
    screen_.type("q");
    const LoopOutcome outcome = command_loop(run(), session(), screen_, refit_fit);
    EXPECT_EQ(outcome.end, LoopEnd::save_and_quit);
    EXPECT_TRUE(screen_.script.empty()) << "input left unread";
    EXPECT_EQ(session().repeat_counter, 0);
  }
  std::string flags(int c) {
    std::string text;
    for (int i = curves().first_datum(c); i <= curves().last_datum(c); ++i) {
      text += data().datum_flag[i - 1];
    }
    return text;
  }
  double input_weight(int i) { return data().s_e * data().s_e * data().we[i - 1]; }

  WorkingDirectory dir_;
  PlotTask task_;
  std::unique_ptr<PlotSession> session_;
  ScriptedScreen screen_;
};

TEST(CommandKeys, DecodeAtOnceOnlyTheCompleteCommands) {
  struct Case {
    const char* buffer;
    char code;
    bool at_once;
  };
  const Case cases[] = {
      {"1", '1', false}, {"2", '2', true},   {"9", '9', true},   {"10", '0', true},
      {"s", 's', true},  {"S", 'S', true},   {"p", 'p', true},   {"q", 'q', true},
      {"c", 'c', true},  {"g", 'g', true},   {"A", 'A', false},  {"D", 'D', false},
      {"+", '+', false}, {"+S", 'S', false}, {"11", '1', false}, {"1s", 's', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodes_at_once(c.buffer, c.code), c.at_once) << c.buffer;
  }
  // A letter alone, in either case, exactly when it is the key of a button.
  for (char c = 'A'; c <= 'Z'; ++c) {
    const bool key = std::string_view("BCEGHJMNPQSTVW").find(c) != std::string_view::npos;
    const char lower = static_cast<char>(c + 32);
    EXPECT_EQ(decodes_at_once(std::string(1, c), c), key) << c;
    EXPECT_EQ(decodes_at_once(std::string(1, lower), lower), key) << lower;
  }
}

TEST_F(CommandLoopTest, SetsUpTheWindowAndPutsTheCursorOnCalculate) {
  EXPECT_THAT(
      screen_.calls,
      ElementsAre("close_window",
                  "open_plot_window Quorim (use keyboard or mouse button 1 to choose)",
                  "winkey RETURN",
                  "wintit Quorim v1.32a-20070323 (use keyboard or mouse button 1 to choose)"));
  const PlotRect& calculate = layout().button_box(14);
  EXPECT_EQ(layout().page_height, 1980);  // a draw widget of 1200 x 800
  ASSERT_EQ(screen_.cursor_moves.size(), 1u);
  EXPECT_EQ(screen_.cursor_moves[0].first, 2480);
  EXPECT_EQ(screen_.cursor_moves[0].second, 1980 - calculate.centre_y());
  EXPECT_EQ(session().selected_curve, 1);
  if (const char* keep = std::getenv("QUORIM_KEEP_PLOT")) {
    EXPECT_TRUE(files::write_whole_file(keep, [&](int file) {
      return kit::write_png(session().plot.current_page(), file, 1200, 800);
    }));
  }
}

TEST_F(CommandLoopTest, SelectsExistingCurvesByKeyAndClick) {
  screen_.type("2");
  play();
  EXPECT_EQ(session().selected_curve, 2);

  screen_.type("4");  // no curve 4
  screen_.type("10");
  click(layout().panel_box(5));
  play();
  EXPECT_EQ(session().selected_curve, 2);

  click(layout().panel_box(3));
  play();
  EXPECT_EQ(session().selected_curve, 3);

  // "1" waits; a click then decodes it wherever it is, here on "pNg".
  screen_.type("1");
  click(layout().button_box(9));
  play();
  EXPECT_EQ(session().selected_curve, 1);
  EXPECT_FALSE(fs::exists("titration.png"));

  // "15" matches no command and is dropped at RETURN; RETURN alone does nothing.
  screen_.type("2");
  screen_.type("15");
  screen_.script.push_back(enter());
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(session().selected_curve, 2);
}

TEST_F(CommandLoopTest, SkipsAndTakesBackDataWithTheirWeights) {
  const double we = data().we[0], wd = data().wd[0];
  screen_.type("-s");
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(curves().skip_start[0], 1);
  EXPECT_EQ(flags(1), "01111");
  EXPECT_EQ(data().we[0], we * 1e-20);
  EXPECT_EQ(data().wd[0], wd * 1e-20);

  screen_.type("+S");
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(curves().skip_start[0], 0);
  EXPECT_EQ(flags(1), "11111");
  EXPECT_DOUBLE_EQ(data().we[0], we);
  EXPECT_DOUBLE_EQ(data().wd[0], wd);

  // The end of curve 1 with the count 2; the click decodes the buffer and
  // is not resolved where it is, on "-start".
  screen_.type("-E2");
  click(layout().panel_box(13));
  play();
  EXPECT_EQ(curves().skip_start[0], 0);
  EXPECT_EQ(curves().skip_end[0], 2);
  EXPECT_EQ(flags(1), "11100");
  EXPECT_EQ(flags(2), "0011");  // another curve is never touched
}

TEST_F(CommandLoopTest, RepeatsASkipByItsCountWithinTheCurve) {
  struct Case {
    const char* command;
    int skipped;
  };
  // Curve 1 has five data.
  const Case cases[] = {{"-S3", 3}, {"-S0", 1}, {"-S1", 1},  {"-S-2", 1}, {"-S 5", 5},
                        {"-S6", 1}, {"-Sx", 1}, {"-S2x", 1}, {"-s4", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    screen_.type(c.command);
    screen_.script.push_back(enter());
    play();
    EXPECT_EQ(curves().skip_start[0], c.skipped);
    EXPECT_EQ(flags(1), std::string(c.skipped, '0') + std::string(5 - c.skipped, '1'));
    // Take everything back for the next case.
    screen_.type("+S5");
    screen_.script.push_back(enter());
    play();
    ASSERT_EQ(curves().skip_start[0], 0);
  }
}

TEST_F(CommandLoopTest, StopsTheCountersAtTheirLimits) {
  screen_.type("-S5");
  screen_.script.push_back(enter());
  screen_.type("-S");
  screen_.script.push_back(enter());
  screen_.type("-E5");
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(curves().skip_start[0], 5);
  EXPECT_EQ(curves().skip_end[0], 5);  // both counters may reach the number of data
  EXPECT_EQ(flags(1), "00000");

  screen_.type("+E5");
  screen_.script.push_back(enter());
  screen_.type("+E");
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(curves().skip_end[0], 0);
  EXPECT_EQ(flags(1), "11111");  // the end counter took back what the start counter had skipped
}

TEST_F(CommandLoopTest, PassesOverDataOmittedInTheInput) {
  screen_.type("2");
  play();
  ASSERT_EQ(curves().skip_start[1], 2);
  // "+start" moves over both omitted data and changes neither.
  screen_.type("+S");
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(curves().skip_start[1], 0);
  EXPECT_EQ(flags(2), "0011");
  EXPECT_EQ(input_weight(6), input_weight(7));
  EXPECT_NEAR(input_weight(6), 1e-6, 1e-20);
  // "-start" then moves over them again and skips the third datum.
  screen_.type("-S");
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(curves().skip_start[1], 3);
  EXPECT_EQ(flags(2), "0001");

  // A datum of weight 200, once skipped, is never taken back.
  screen_.type("3-E");
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(flags(3), "111110");
  EXPECT_GE(input_weight(15), 1e-18);
  screen_.type("+E");
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(curves().skip_end[2], 0);
  EXPECT_EQ(flags(3), "111110");
}

TEST_F(CommandLoopTest, RepeatsAClickInTheRightHalfOfASkipControlFourTimes) {
  click(layout().panel_box(13), 30);  // right half of "-start": five times
  play();
  EXPECT_EQ(curves().skip_start[0], 5);

  click(layout().panel_box(11), -30);  // left half of "+start": once
  play();
  EXPECT_EQ(curves().skip_start[0], 4);

  // The right half of the column between "+end" and "-start": nothing.
  const PlotRect& control = layout().panel_box(11);
  screen_.click(control.centre_x() + 30,
                (layout().panel_box(12).y1 + layout().panel_box(13).y2) / 2, layout().page_height);
  play();
  EXPECT_EQ(curves().skip_start[0], 4);
  EXPECT_EQ(curves().skip_end[0], 0);
}

TEST_F(CommandLoopTest, IgnoresKeysBelowBlankAndKeepsTypedCharacters) {
  // Backspace, ESC and mouse button 2 do not take back the "-".
  screen_.type("-");
  screen_.script.push_back({8});
  screen_.script.push_back({27});
  screen_.script.push_back({2, 100, 100});
  screen_.type(" s ");
  screen_.script.push_back(enter());
  play();
  EXPECT_EQ(curves().skip_start[0], 1);
}

TEST_F(CommandLoopTest, CalculateRefitsAndRedrawsKeepingTheSelection) {
  int refits = 0;
  screen_.type("3c");
  play([&](RunContext& r) {
    ++refits;
    // The window shows the working box before the fit starts.
    EXPECT_EQ(screen_.calls.back(), "sendbf");
    r.parameters.value(model::slot::pKw) = 14.0;
  });
  EXPECT_EQ(refits, 1);
  EXPECT_EQ(session().selected_curve, 3);
  EXPECT_EQ(screen_.cursor_moves.size(), 2u);  // the redraw puts the cursor on Calculate again
  // No new window for the redraw: only the window of the set-up and its close at the end.
  EXPECT_EQ(std::count(screen_.calls.begin(), screen_.calls.end(), "close_window"), 2);
}

TEST_F(CommandLoopTest, AFormatKeyDrawsTheFileAndEndsTheLoop) {
  screen_.type("p");
  const LoopOutcome outcome = command_loop(run(), session(), screen_);
  EXPECT_EQ(outcome.end, LoopEnd::plot_file);
  EXPECT_EQ(outcome.plot_file, "titration.pdf");
  EXPECT_TRUE(fs::exists("titration.pdf"));
  EXPECT_EQ(session().plot_format, kit::OutputFormat::pdf);
  EXPECT_EQ(session().selected_curve, 1);
  // The screen plot ends, the window is made anew for the file and closed.
  const std::vector<std::string>& calls = screen_.calls;
  const auto nohold = std::find(calls.begin(), calls.end(), "winmod NOHOLD");
  ASSERT_NE(nohold, calls.end());
  EXPECT_THAT(std::vector<std::string>(nohold + 1, calls.end()),
              ElementsAre("close_window",
                          "open_plot_window Quorim (use keyboard or mouse button 1 to choose)",
                          "close_window"));
  EXPECT_EQ(screen_.cursor_moves.size(), 1u);  // a file pass makes no cursor calls

  // A second file of the format is numbered.
  plot_results(run(), session(), &screen_);
  click(layout().button_box(3));
  EXPECT_EQ(command_loop(run(), session(), screen_).plot_file, "titration_1.pdf");
}

TEST_F(CommandLoopTest, SaveAndQuitWritesNoPlotFile) {
  screen_.type("Q");
  const LoopOutcome outcome = command_loop(run(), session(), screen_);
  EXPECT_EQ(outcome.end, LoopEnd::save_and_quit);
  EXPECT_THAT(std::vector<std::string>(screen_.calls.end() - 2, screen_.calls.end()),
              ElementsAre("winmod NOHOLD", "close_window"));
  EXPECT_TRUE(fs::is_empty(fs::current_path()) || !fs::exists(fs::current_path() / "titration.ps"));
}

}  // namespace
}  // namespace quorim::run::plot_test
