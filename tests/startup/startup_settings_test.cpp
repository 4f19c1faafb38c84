#include "startup/startup_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace quorim::startup {
namespace {

namespace fs = std::filesystem;

class StartupSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("quorim-startup-" + std::to_string(::getpid()) + ".cfg");
  }
  void TearDown() override { fs::remove(path_); }

  // Writes count lines, each being the mapped text for its 1-based number or a lone "/". The
  // stream is closed before reading so that all the text is on disk.
  int read(const std::map<int, std::string>& lines, int count = 40) {
    std::ofstream out(path_);
    for (int n = 1; n <= count; ++n) {
      auto it = lines.find(n);
      out << (it != lines.end() ? it->second : "/") << "\n";
    }
    out.close();
    return read_startup_settings(settings_, path_.c_str());
  }

  fs::path path_;
  StartupSettings settings_;
};

TEST_F(StartupSettingsTest, ReadsEditorGeometryAndSwitch) {
  ASSERT_EQ(read({{36, "'my editor' /"}, {37, "10 20 300 200"}, {39, "T"}}), 0);
  EXPECT_EQ(settings_.editor_command, "my editor");
  EXPECT_EQ(settings_.dialog_x, 10);
  EXPECT_EQ(settings_.dialog_height, 200);
  EXPECT_TRUE(settings_.skip_preselection);

  ASSERT_EQ(read({{36, "/ editor"}, {38, "anything at all"}}), 0);
  EXPECT_EQ(settings_.editor_command, "notepad.exe");
  EXPECT_FALSE(settings_.skip_preselection);

  ASSERT_EQ(read({{36, "vi,emacs"}}), 0);
  EXPECT_EQ(settings_.editor_command, "vi");
}

// A file that cannot be opened is not an error. The call returns 0 and leaves the defaults in
// place, with width 0.
TEST_F(StartupSettingsTest, MissingFileGivesDefaults) {
  ASSERT_EQ(read_startup_settings(settings_, "/nonexistent/quorim.cfg"), 0);
  EXPECT_EQ(settings_.editor_command, "notepad.exe");
  EXPECT_EQ(settings_.dialog_width, 0);
}

TEST_F(StartupSettingsTest, ShortOrFaultyFilesNameTheirLine) {
  EXPECT_EQ(read({}, 30), 36);
  EXPECT_EQ(read({}, 36), 37);
  EXPECT_EQ(read({}, 37), 39);
  EXPECT_EQ(read({}, 38), 39);
  EXPECT_EQ(read({}, 39), 0);
  EXPECT_EQ(read({{37, "1 2 three"}}), 37);
  EXPECT_EQ(read({{39, "maybe"}}), 39);
}

// A width of 2000 or a negative x gets the centred default, but width 1200 at x 100 is kept
// although it reaches past 1280. On 1280x1024 the default is 636x460 at ((1280-636)/2,
// (1024-460)/2) = (322, 282). A 600x400 screen is filled from the origin.
TEST(DialogGeometryTest, InvalidGeometryIsCentred) {
  struct Case {
    int sw, sh, x, y, w, h;
    int ex, ey, ew, eh;
  };
  for (const Case& c : {Case{1280, 1024, 0, 0, 0, 0, 322, 282, 636, 460},
                        Case{1280, 1024, 100, 50, 2000, 300, 322, 282, 636, 460},
                        Case{1280, 1024, 100, 50, 1200, 300, 100, 50, 1200, 300},
                        Case{1280, 1024, -1, 50, 100, 100, 322, 282, 636, 460},
                        Case{600, 400, 0, 0, 0, 0, 0, 0, 600, 400}}) {
    StartupSettings settings;
    settings.dialog_x = c.x;
    settings.dialog_y = c.y;
    settings.dialog_width = c.w;
    settings.dialog_height = c.h;
    // The dialog fields start at zero, so the checks see only what settle_dialog_geometry writes.
    run::WindowGeometry geometry{c.sw, c.sh, 0, 0, 0, 0};
    settle_dialog_geometry(settings, geometry);
    EXPECT_EQ(geometry.dialog_x, c.ex);
    EXPECT_EQ(geometry.dialog_y, c.ey);
    EXPECT_EQ(geometry.dialog_width, c.ew);
    EXPECT_EQ(geometry.dialog_height, c.eh);
  }
}

// Each name is the task name plus an extension, cut to 256 characters. A 254-character task name
// therefore gets only ".t". At 256 characters no extension fits, so the input and modified-input
// names become equal.
TEST(TaskFilesTest, NamesAndRunModes) {
  run::TaskFiles files;
  files.task_name = textio::TextField("dir/task");
  files.derive_names();
  EXPECT_EQ(files.input_name.trimmed(), "dir/task.tid");
  EXPECT_EQ(files.curves_name.trimmed(), "dir/task.crv");
  EXPECT_EQ(files.results_name.trimmed(), "dir/task.res");
  EXPECT_EQ(files.ph_values_name.trimmed(), "dir/task.phv");
  EXPECT_EQ(files.modified_input_name.trimmed(), "dir/task.cin");

  files.task_name = textio::TextField(std::string(254, 'a'));
  files.derive_names();
  EXPECT_EQ(files.input_name.trimmed(), std::string(254, 'a') + ".t");
  EXPECT_FALSE(files.input_name == files.modified_input_name);
  files.task_name = textio::TextField(std::string(256, 'a'));
  files.derive_names();
  EXPECT_TRUE(files.input_name == files.modified_input_name);

  using textio::TextField;
  // "-" alone means batch mode, and "-x" skips dialogs without batch mode. ":" skips the parameter
  // dialog but not every dialog, while "+" keeps the parameter dialog.
  EXPECT_TRUE(run::is_batch_mode(TextField("-")));
  EXPECT_FALSE(run::is_batch_mode(TextField("-x")));
  EXPECT_TRUE(run::skips_dialogs(TextField("-x")));
  EXPECT_FALSE(run::skips_dialogs(TextField(":")));
  EXPECT_TRUE(run::skips_parameter_dialog(TextField(":")));
  EXPECT_FALSE(run::skips_parameter_dialog(TextField("+")));
}

}  // namespace
}  // namespace quorim::startup
