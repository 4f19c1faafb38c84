// The plot of a fitted synthetic task drawn into files of every format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "run/fit_driver.h"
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

  static fit_test::FitTask* task_;
};

fit_test::FitTask* PlotFilesTest::task_ = nullptr;

TEST_F(PlotFilesTest, DrawsTheFitIntoEveryFormatWithoutAScreen) {
  WorkingDirectory dir("every_format");
  auto session = std::make_unique<PlotSession>();
  for (int k = 1; k <= 12; ++k) {
    const PlotFileFormat& row = kPlotFileFormats[k - 1];
    SCOPED_TRACE(row.keyword);
    const std::string expected = std::string("quorim") + row.extension;
    EXPECT_EQ(plot_into_file(run(), *session, nullptr, k), expected);
    ASSERT_TRUE(fs::exists(expected));
    EXPECT_GT(size_of(expected), 1000u);
    EXPECT_EQ(session->plot_format, row.keyword);
    // The result box stands in the panel area of every format.
    EXPECT_GT(items_in(session->plot.current_page(), session->layout.panel_area), 7);
    const std::int32_t page_height = session->layout.page_height;
    if (k == 1) {
      EXPECT_EQ(page_height, 1950);
    } else if (row.raster_sized) {
      EXPECT_EQ(page_height, 2099);
    } else {
      EXPECT_EQ(page_height, page_height_for(1152 - 11, 922 - 36));
    }
    // A file that exists is kept and the next one numbered.
    EXPECT_EQ(plot_into_file(run(), *session, nullptr, k), std::string("quorim_1") + row.extension);
  }
  if (const char* keep = std::getenv("QUORIM_KEEP_PLOT")) {
    fs::copy_file("quorim.png", keep, fs::copy_options::overwrite_existing);
  }
  // The kit had nothing to warn about.
  EXPECT_FALSE(fs::exists("quorim.log"));
}

TEST_F(PlotFilesTest, NoTwoTextsOfThePageOverlapInAnyFormat) {
  WorkingDirectory dir("texts_apart");
  auto session = std::make_unique<PlotSession>();
  for (int k = 1; k <= 12; ++k) {
    SCOPED_TRACE(kPlotFileFormats[k - 1].keyword);
    plot_into_file(run(), *session, nullptr, k);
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
  EXPECT_EQ(plot_into_file(run(), *session, nullptr, 9), "quorim.png");
  run().settings.result_box = true;
  EXPECT_EQ(items_in(session->plot.current_page(), session->layout.panel_area), 0);
  EXPECT_GT(items_in(session->plot.current_page(), {0, 0, 2970, 2099}), 100);
}

TEST_F(PlotFilesTest, LeavesThePHOfEveryDatumAsTheModelLeftIt) {
  WorkingDirectory dir("lgh_point");
  const auto before = run().model.lgh_point;
  auto session = std::make_unique<PlotSession>();
  plot_into_file(run(), *session, nullptr, 3);
  EXPECT_EQ(std::memcmp(before.data(), run().model.lgh_point.data(), sizeof before), 0);
}

}  // namespace
}  // namespace quorim::run::plot_test
