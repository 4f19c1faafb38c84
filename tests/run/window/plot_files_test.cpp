// The plot of a fitted synthetic task written into files of every format
// through the command loop, as the keys of the plot window write them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>

#include "run/fit_driver.h"
#include "run/window/command_loop.h"
#include "run/window/plot_pass.h"
#include "tests/run/fit_task.h"
#include "tests/run/window/plot_fixture.h"

namespace quorim::run::plot_test {
namespace {

// Whether a primitive of the page has a point inside the rectangle.
bool touches(const kit::Primitive& item, const PlotRect& r) {
  auto inside = [&](const kit::Point& p) {
    return r.x1 < p.x && p.x < r.x2 && r.y1 < p.y && p.y < r.y2;
  };
  if (const auto* line = std::get_if<kit::Polyline>(&item)) {
    return std::any_of(line->points.begin(), line->points.end(), inside);
  }
  if (const auto* fill = std::get_if<kit::FilledPolygon>(&item)) {
    return std::any_of(fill->points.begin(), fill->points.end(), inside);
  }
  return inside(std::get<kit::TextRun>(item).origin);
}

int items_in(const kit::Page& page, const PlotRect& r) {
  return static_cast<int>(std::count_if(page.items.begin(), page.items.end(),
                                        [&](const kit::Primitive& p) { return touches(p, r); }));
}

std::uintmax_t size_of(const std::string& path) { return fs::file_size(path); }

std::string head_of(const std::string& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string head(count, '\0');
  in.read(head.data(), static_cast<std::streamsize>(count));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

// Which key of the plot window writes which file, and how.
struct FormatKey {
  char key;
  const char* extension;
  std::string_view magic;               // the first bytes of the file
  std::int32_t page_height;             // 0: the proportions of the draw widget
  std::optional<kit::DeviceFont> font;  // of the texts; none: the stroked font
  bool transparent;                     // a transparent background leaves the page unfilled
};

using namespace std::string_view_literals;
using enum kit::DeviceFont;
const FormatKey kFormatKeys[] = {
    {'S', ".ps", "%!PS-Adobe-3.0\n"sv, 1950, helvetica_narrow, false},
    {'E', ".eps", "%!PS-Adobe-3.0 EPSF-3.0"sv, 0, helvetica_narrow, false},
    {'P', ".pdf", "%PDF-"sv, 0, helvetica, false},
    {'H', ".hpg", "IN;"sv, 0, std::nullopt, false},
    {'V', ".svg", "<?xml"sv, 2099, helvetica_narrow, false},
    {'J', ".jav", "// A plot page drawn with java.awt."sv, 0, std::nullopt, false},
    {'W', ".wmf", "\xD7\xCD\xC6\x9A"sv, 0, arial, false},
    {'T', ".tif", "II*\0"sv, 2099, std::nullopt, false},
    {'N', ".png", "\x89PNG\r\n"sv, 2099, std::nullopt, true},
    {'M', ".ppm", "P6\n"sv, 2099, std::nullopt, false},
    {'B', ".bmp", "BM"sv, 2099, std::nullopt, false},
    {'G', ".gif", "GIF89a"sv, 2099, std::nullopt, true},
};

// The fonts of the page's device-font texts.
std::set<kit::DeviceFont> fonts_of(const kit::Page& page) {
  std::set<kit::DeviceFont> fonts;
  for (const kit::Primitive& item : page.items) {
    if (const auto* text = std::get_if<kit::TextRun>(&item)) fonts.insert(text->font);
  }
  return fonts;
}

// Whether the page begins with a fill of the whole page.
bool filled(const kit::Page& page) {
  if (page.items.empty()) return false;
  const auto* fill = std::get_if<kit::FilledPolygon>(&page.items.front());
  return fill != nullptr && fill->points.size() == 4 && fill->points[0].x == 0.0 &&
         fill->points[0].y == 0.0 && fill->points[2].x == page.width &&
         fill->points[2].y == page.height;
}

class PlotFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    task_ = new fit_test::FitTask();
    RunContext& run = task_->run();
    run.settings.plot_window = {64, 51, 1152, 922};
    run.data.vm_min = run.data.vm_max = run.data.vm[0];
    run.data.em_min = run.data.em_max = run.data.em[0];
    for (int i = 0; i < run.data.n_data; ++i) {
      run.data.vm_min = std::min(run.data.vm_min, run.data.vm[i]);
      run.data.vm_max = std::max(run.data.vm_max, run.data.vm[i]);
      run.data.em_min = std::min(run.data.em_min, run.data.em[i]);
      run.data.em_max = std::max(run.data.em_max, run.data.em[i]);
    }
    // The first three data of curve 2 skipped by the user.
    for (int i = 41; i <= 43; ++i) {
      run.data.datum_flag[i - 1] = '0';
      run.data.we[i - 1] *= 1e-20;
      run.data.wd[i - 1] *= 1e-20;
    }
    run.curves.skip_start[1] = 3;
    run_fit(run);
  }
  static void TearDownTestSuite() {
    delete task_;
    task_ = nullptr;
  }

  RunContext& run() { return task_->run(); }

  // The screen plot, then one key in its command loop: the file written.
  std::string plot_with_key(PlotSession& session, char key) {
    ScriptedScreen screen;
    plot_results(run(), session, &screen);
    screen.script.push_back(plot_test::key(key));
    const LoopOutcome outcome = command_loop(run(), session, screen);
    EXPECT_EQ(outcome.end, LoopEnd::plot_file);
    return outcome.plot_file;
  }

  static fit_test::FitTask* task_;
};

fit_test::FitTask* PlotFilesTest::task_ = nullptr;

// Every format button's key acts at once, in either case, and writes the
// file of its format under the task's name.
TEST_F(PlotFilesTest, EachFormatKeyWritesItsFileUnderTheTaskName) {
  ASSERT_EQ(std::size(kFormatKeys), static_cast<std::size_t>(kFormatButtonCount));
  WorkingDirectory dir("every_format");
  auto session = std::make_unique<PlotSession>();
  for (const FormatKey& f : kFormatKeys) {
    SCOPED_TRACE(f.extension);
    const std::string expected = std::string("quorim") + f.extension;
    EXPECT_EQ(plot_with_key(*session, static_cast<char>(f.key + 32)), expected);
    ASSERT_TRUE(fs::exists(expected));
    EXPECT_GT(size_of(expected), 1000u);
    EXPECT_EQ(head_of(expected, f.magic.size()), f.magic);
    const std::set<kit::DeviceFont> fonts = fonts_of(session->plot.current_page());
    if (f.font) {
      EXPECT_EQ(fonts, std::set<kit::DeviceFont>{*f.font});
    } else {
      EXPECT_TRUE(fonts.empty());
    }
    // The result box stands in the panel area of every format.
    EXPECT_GT(items_in(session->plot.current_page(), session->layout.panel_area), 7);
    const std::int32_t page_height = session->layout.page_height;
    EXPECT_EQ(page_height,
              f.page_height != 0 ? f.page_height : page_height_for(1152 - 11, 922 - 36));
    // A file that exists is kept and the next one numbered.
    EXPECT_EQ(plot_with_key(*session, f.key), std::string("quorim_1") + f.extension);
  }
  if (const char* keep = std::getenv("QUORIM_KEEP_PLOT")) {
    fs::copy_file("quorim.png", keep, fs::copy_options::overwrite_existing);
  }
  // The kit had nothing to warn about.
  EXPECT_FALSE(fs::exists("quorim.log"));
}

// With a transparent background asked for, PNG and GIF alone leave the page
// without its background colour.
TEST_F(PlotFilesTest, OnlyTheTransparentFormatsLeaveTheBackgroundUnfilled) {
  WorkingDirectory dir("transparent");
  auto session = std::make_unique<PlotSession>();
  RunSettings& s = run().settings;
  const RunSettings before = s;
  s.transparent = true;
  s.background_colour = 3;
  for (const FormatKey& f : kFormatKeys) {
    SCOPED_TRACE(f.extension);
    plot_with_key(*session, f.key);
    EXPECT_EQ(filled(session->plot.current_page()), !f.transparent);
  }
  s = before;
  plot_with_key(*session, 'N');
  EXPECT_FALSE(filled(session->plot.current_page()));  // no background colour
}

TEST_F(PlotFilesTest, NoTwoTextsOfThePageOverlapInAnyFormat) {
  WorkingDirectory dir("texts_apart");
  auto session = std::make_unique<PlotSession>();
  for (const FormatKey& f : kFormatKeys) {
    SCOPED_TRACE(f.extension);
    plot_with_key(*session, f.key);
    const std::vector<kit::TextBox>& boxes = session->plot.text_boxes();
    // Labels of all three graphs, titles, legend and result box.
    EXPECT_GT(boxes.size(), 40u);
    for (std::size_t a = 0; a < boxes.size(); ++a) {
      for (std::size_t b = a + 1; b < boxes.size(); ++b) {
        const kit::TextBox& p = boxes[a];
        const kit::TextBox& q = boxes[b];
        const bool overlap =
            p.left < q.right && q.left < p.right && p.bottom < q.top && q.bottom < p.top;
        EXPECT_FALSE(overlap) << "\"" << p.text << "\" and \"" << q.text << "\"";
      }
    }
  }
}

TEST_F(PlotFilesTest, LeavesThePanelAreaEmptyWithoutTheResultBox) {
  WorkingDirectory dir("no_result_box");
  auto session = std::make_unique<PlotSession>();
  run().settings.result_box = false;
  EXPECT_EQ(plot_with_key(*session, 'N'), "quorim.png");
  run().settings.result_box = true;
  EXPECT_EQ(items_in(session->plot.current_page(), session->layout.panel_area), 0);
  EXPECT_GT(items_in(session->plot.current_page(), {0, 0, 2970, 2099}), 100);
}

TEST_F(PlotFilesTest, LeavesThePHOfEveryDatumAsTheModelLeftIt) {
  WorkingDirectory dir("lgh_point");
  const auto before = run().model.lgh_point;
  auto session = std::make_unique<PlotSession>();
  EXPECT_EQ(plot_with_key(*session, 'P'), "quorim.pdf");
  EXPECT_EQ(std::memcmp(before.data(), run().model.lgh_point.data(), sizeof before), 0);
}

}  // namespace
}  // namespace quorim::run::plot_test
