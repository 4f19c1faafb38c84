// An interactive run on a real X server: the fitting window, the plot window
// with its command loop driven by xdotool, and a plot file.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.h"
#include "tests/machine_needs.h"
#include "window_close.h"

namespace quorim::testing {
namespace {

namespace fs = std::filesystem;

// Whether the display answers; it is then held for this process.
bool display_locked() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return false;
  // A busy server may refuse a client for a moment: ask again before skipping.
  bool reachable = false;
  for (int tries = 0; tries < 10 && !reachable; ++tries) {
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    reachable = std::system("xdpyinfo >/dev/null 2>&1") == 0;
  }
  if (!reachable) return false;
  machine_needs::hold_display_lock();
  return true;
}

void xdotool(const std::string& arguments) {
  std::system(("timeout 60 xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

constexpr const char* kPlotWindow = "use keyboard or mouse button";
constexpr const char* kDialogTitle = "^Quorim v1.32a-20070323$";

// The id of a visible window whose title matches and that is not `other`,
// once one is mapped; empty after `seconds`.  xdotool's search ends with an
// X error when a window is destroyed while it walks the tree, so it is asked
// again until it answers.
std::string find_window(const std::string& title, const std::string& other = "", int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  do {
    FILE* pipe = popen(
        ("timeout 10 xdotool search --onlyvisible --name '" + title + "' 2>/dev/null").c_str(),
        "r");
    char line[64];
    std::string found;
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string id(line);
      while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
      if (!id.empty() && id != other) found = id;
    }
    if (pipe != nullptr) pclose(pipe);
    if (!found.empty()) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return "";
}

// As find_window, and the keyboard goes to the window found.
std::string focused_window(const std::string& title, const std::string& other = "") {
  const std::string id = find_window(title, other);
  if (!id.empty()) xdotool("windowfocus --sync " + id);
  return id;
}

// The example task with the weight of its last datum (the last of curve 3)
// changed.
void write_acetic_acid(const TempDir& dir, const std::string& last_weight = "1") {
  std::ifstream in(fs::path(QUORIM_SOURCE_DIR) / "examples" / "acetic_acid.tid");
  std::string tid((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string last = "  8.003  -290.49 1";
  const std::size_t at = tid.rfind(last);
  ASSERT_NE(at, std::string::npos);
  tid.replace(at, last.size(), "  8.003  -290.49 " + last_weight);
  dir.write("acetic_acid.tid", tid);
}

// The keys go to the plot window in the order typed: a key typed while the
// program is busy waits for the command loop.
TEST(InteractiveRun, PlotWindowSkipsRefitsAndWritesAPlotFile) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  TempDir dir;
  write_acetic_acid(dir);
  // Three more data skipped at the start of curve 1, Calculate, then the
  // PNG file, which ends the interactive phase.
  std::thread driver([] {
    focused_window(kPlotWindow);
    xdotool("type --delay 20 -- -s3");
    xdotool("key Return");
    xdotool("type --delay 20 cn");
  });
  const ProgramRun run = run_program("quorimc", {"acetic_acid", ":"}, dir.path(), true);
  driver.join();
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_TRUE(is_progress_line(lines[3], ": Creating plot ...")) << lines[3];
  EXPECT_TRUE(is_progress_line(lines[4], ": Writing the results ...")) << lines[4];
  EXPECT_TRUE(dir.exists("acetic_acid.png"));
  EXPECT_TRUE(dir.exists("acetic_acid.res"));
  // The skipped data carry their weights times 1e-20 in the modified input,
  // and the results count them as omitted at the start of curve 1.
  const std::string cin = dir.read("acetic_acid.cin");
  std::size_t skipped = 0;
  for (std::size_t at = 0; (at = cin.find("1.0E-20", at)) != std::string::npos; ++at) ++skipped;
  EXPECT_EQ(skipped, 3u);
  EXPECT_NE(dir.read("acetic_acid.res").find("),  3/  0 omitted data from start/end."),
            std::string::npos)
      << dir.read("acetic_acid.res");
}

// A datum of weight 100 or more is never taken back once skipped, exactly
// 100 included.
TEST(InteractiveRun, DatumOfWeightHundredStaysSkipped) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  for (const char* weight : {"100", "99"}) {
    TempDir dir;
    write_acetic_acid(dir, weight);
    std::thread driver([] {
      focused_window(kPlotWindow);
      xdotool("type 3");  // the curve of the datum
      xdotool("type --delay 20 -- -e");
      xdotool("key Return");
      xdotool("type --delay 20 -- +e");
      xdotool("key Return");
      xdotool("type q");
    });
    const ProgramRun run = run_program("quorimc", {"acetic_acid", ":"}, dir.path(), true);
    driver.join();
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const auto cin = lines_of(dir.read("acetic_acid.cin"));
    const auto last = std::find_if(cin.rbegin(), cin.rend(), [](const std::string& line) {
      return line.rfind("8.00300E+00", 0) == 0;
    });
    ASSERT_NE(last, cin.rend()) << weight;
    // 99 is taken back (the keys did reach the window), 100 is not.
    EXPECT_EQ(last->substr(last->size() - 9),
              std::string(weight) == "99" ? "  9.9E+01" : "  1.0E-18")
        << "weight " << weight;
  }
}

// A file that cannot be written: a plot file whose every name is taken, or
// refused when the file is put in place (every rename and link onto a name
// answered EEXIST, as if other runs took each name meanwhile), or that the
// file-size limit stops, or the kit's message file "quorim.log" without a
// free name at its first warning (a colour that is none, settings line 3;
// every name taken, or refused when the file is put in place),
// whose warnings then go to standard error while the session goes on.  The
// run says so, still writes its result files with the skips, and ends with
// exit status 1.
TEST(InteractiveRun, UnwritableFileKeepsTheSkipsAndEndsWithStatusOne) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  REQUIRE_OR_SKIP(access(kStrace, X_OK) == 0, "strace is not installed");
  struct Case {
    const char* taken;    // a file of the folder that must stay as it was
    bool versions_taken;  // its numbered versions are taken too
    bool placing_refused;
    const char* line_3;  // of quorim.cfg; null for no settings file
    long file_size_kib;  // 0 for no limit
    const char* run_mode;
    const char* last_key;  // after the skips: a plot file or save&Quit
    const char* message;
    const char* on_error;  // on standard error
  };
  const Case cases[] = {
      {"acetic_acid.png", true, false, nullptr, 0, ":", "n", " More than 9999 file versions!", ""},
      {"acetic_acid.ps", false, true, nullptr, 0, ":", "s", " More than 9999 file versions!", ""},
      {"acetic_acid.ps", false, false, nullptr, 100, ":", "s",
       " Cannot write the file \"acetic_acid_1.ps\".", ""},
      {"quorim.log", true, false, "999 -1 -1 -1 / axis colour", 0, "-x", "q",
       " More than 9999 file versions!", "Warning: setclr: colour 999 is not a colour"},
      {"quorim.log", false, true, "999 -1 -1 -1 / axis colour", 0, ":", "q",
       " More than 9999 file versions!", "Warning: setclr: colour 999 is not a colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    TempDir dir;
    write_acetic_acid(dir);
    if (c.line_3 != nullptr) dir.write("quorim.cfg", settings_with_line(3, c.line_3));
    const std::string taken = c.taken;
    const std::size_t dot = taken.rfind('.');
    const std::string last_version = taken.substr(0, dot) + "_9999" + taken.substr(dot);
    dir.write(taken, "taken");
    if (c.versions_taken) {
      for (int n = 1; n <= 9999; ++n) {
        dir.write(taken.substr(0, dot) + "_" + std::to_string(n) + taken.substr(dot), "taken");
      }
    }
    const std::string last_key = c.last_key;
    std::thread driver([last_key] {
      focused_window(kPlotWindow);
      xdotool("type --delay 20 -- -s3");
      xdotool("key Return");
      xdotool("type " + last_key);
    });
    RunOptions options;
    options.keep_display = true;
    options.file_size_kib = c.file_size_kib;
    if (c.placing_refused) {
      options.wrapper = {kStrace,
                         "-o",
                         "/dev/null",
                         "-e",
                         "trace=renameat2,link",
                         "-e",
                         "inject=renameat2,link:error=EEXIST"};
      // A sanitizer's leak check cannot work under ptrace.
      options.environment = {asan_options_with("detect_leaks=0")};
    }
    const ProgramRun run = run_program("quorimc", {"acetic_acid", c.run_mode}, dir.path(), options);
    driver.join();
    EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
    const auto lines = lines_of(run.out);
    EXPECT_EQ(lines.size(), 8u) << run.out << run.err;
    if (lines.size() != 8u) continue;
    EXPECT_TRUE(is_progress_line(lines[3], ": Creating plot ...")) << lines[3];
    EXPECT_EQ(lines[4], c.message);
    // The skips were not refitted.
    EXPECT_EQ(lines[5].rfind(" Warning: data skipped", 0), 0u) << lines[5];
    EXPECT_TRUE(is_progress_line(lines[6], ": Writing the results ...")) << lines[6];
    EXPECT_TRUE(is_progress_line(lines[7], ": Task has been finished.")) << lines[7];
    EXPECT_NE(dir.read("acetic_acid.res").find("),  3/  0 omitted data from start/end."),
              std::string::npos);
    for (const char* name : {"acetic_acid.crv", "acetic_acid.cin"}) {
      EXPECT_TRUE(dir.exists(name)) << name;
    }
    EXPECT_NE(run.err.find(c.on_error), std::string::npos) << run.err;
    EXPECT_EQ(dir.read(taken), "taken");
    if (c.versions_taken) {
      EXPECT_EQ(dir.read(last_version), "taken");
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
  }
}

// The program's environment with the shim that lets another file take
// `name` just before the program renames or links a file onto it.
std::vector<std::pair<std::string, std::string>> taking_name(const std::string& name) {
  // A sanitizer's runtime would refuse to come after the preloaded shim.
  return {{"LD_PRELOAD", QUORIM_TAKE_NAME_SHIM},
          {"QUORIM_TAKE_NAME", name},
          asan_options_with("verify_asan_link_order=0")};
}

// A numbered name that another run takes between the kit's check and its
// rename is never replaced: that file stays byte for byte, and the plot file
// or the kit's message file (its first warning: a colour that is none,
// settings line 3) goes under the next free number.
TEST(InteractiveRun, ANumberedNameTakenMeanwhileIsKeptAndTheNextOneIsUsed) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  struct Case {
    const char* earlier;  // the name the kit finds taken
    const char* raced;    // the name it chooses, taken meanwhile
    const char* used;     // where its file goes
    const char* line_3;   // of quorim.cfg; null for no settings file
    const char* key;
    const char* content;  // in the file written
  };
  const Case cases[] = {
      {"acetic_acid.ps", "acetic_acid_1.ps", "acetic_acid_2.ps", nullptr, "s", "%!PS"},
      {"quorim.log", "quorim_1.log", "quorim_2.log", "999 -1 -1 -1 / axis colour", "q",
       "setclr: colour 999 is not a colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raced);
    TempDir dir;
    write_acetic_acid(dir);
    if (c.line_3 != nullptr) dir.write("quorim.cfg", settings_with_line(3, c.line_3));
    dir.write(c.earlier, "earlier\n");
    const std::string key = c.key;
    std::thread driver([key] {
      focused_window(kPlotWindow);
      xdotool("type " + key);
    });
    RunOptions options;
    options.keep_display = true;
    options.environment = taking_name(c.raced);
    const ProgramRun run = run_program("quorimc", {"acetic_acid", ":"}, dir.path(), options);
    driver.join();
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    EXPECT_EQ(dir.read(c.earlier), "earlier\n");
    EXPECT_TRUE(dir.read(c.raced) == "taken meanwhile\n") << c.raced << " was replaced";
    EXPECT_NE(dir.read(c.used).find(c.content), std::string::npos) << c.used;
    EXPECT_TRUE(dir.exists("acetic_acid.res"));
  }
}

// A numbered name that the file system refuses (longer than a file name may
// be) is a plot file that cannot be written, not a sign that every number is
// taken: the message names it, the results are written, the exit status is 1.
TEST(InteractiveRun, ANumberedNameTooLongForTheFileSystemCannotBeWritten) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  TempDir dir;
  const std::string task(251, 'a');  // "<task>.jav" is 255 characters, "<task>_1.jav" 257
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "hcl_naoh.tid",
                dir.path() / (task + ".tid"));
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    fs::remove(dir.path() / (task + ".res"));
    std::thread driver([] {
      focused_window(kPlotWindow);
      xdotool("type j");
    });
    const ProgramRun run = run_program("quorimc", {task, ":"}, dir.path(), true);
    driver.join();
    const std::vector<std::string> lines = lines_of(run.out);
    EXPECT_TRUE(dir.exists(task + ".res"));
    EXPECT_EQ(run.out.find("versions"), std::string::npos) << run.out;
    if (pass == 1) {
      EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
      EXPECT_NE(dir.read(task + ".jav").find("class"), std::string::npos);
      continue;
    }
    EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
    ASSERT_EQ(lines.size(), 8u) << run.out;
    EXPECT_TRUE(is_progress_line(lines[3], ": Creating plot ...")) << lines[3];
    EXPECT_EQ(lines[4], " Cannot write the file ");
    EXPECT_EQ(lines[5], " \"" + task + "_1.jav\".");
    EXPECT_TRUE(is_progress_line(lines[6], ": Writing the results ...")) << lines[6];
  }
}

// The plot window's close box acts as save&Quit: the results are written and
// the run ends as usual.
TEST(InteractiveRun, ClosingThePlotWindowSavesTheResults) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  TempDir dir;
  write_acetic_acid(dir);
  bool sent = false;
  std::thread driver([&sent] { sent = request_window_close(find_window(kPlotWindow)); });
  const ProgramRun run = run_program("quorimw", {"acetic_acid", ":"}, dir.path(), true);
  driver.join();
  ASSERT_TRUE(sent);
  EXPECT_EQ(run.exit_status, 0);
  for (const char* name : {"acetic_acid.res", "acetic_acid.crv", "acetic_acid.cin"}) {
    EXPECT_TRUE(dir.exists(name)) << name;
  }
  EXPECT_FALSE(dir.exists("acetic_acid.png"));
  const auto lines = lines_of(dir.read("quorim.msg"));
  ASSERT_EQ(lines.size(), 6u) << dir.read("quorim.msg");
  EXPECT_TRUE(is_progress_line(lines[4], ": Writing the results ...")) << lines[4];
  EXPECT_TRUE(is_progress_line(lines[5], ": Task has been finished.")) << lines[5];
}

// A run mode such as "-x" shows the plot window with the dialogs' menu; its
// File > Quit acts as the close box: the results are written.
TEST(InteractiveRun, QuitInThePlotWindowsMenuSavesTheResults) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  TempDir dir;
  write_acetic_acid(dir);
  std::thread driver([] {
    const std::string window = focused_window(kPlotWindow);
    xdotool("mousemove --sync --window " + window + " 20 10 click 1");  // File
    xdotool("key --delay 50 Down Down Return");                         // its Quit
  });
  const ProgramRun run = run_program("quorimc", {"acetic_acid", "-x"}, dir.path(), true);
  driver.join();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  for (const char* name : {"acetic_acid.res", "acetic_acid.crv", "acetic_acid.cin"}) {
    EXPECT_TRUE(dir.exists(name)) << name;
  }
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_TRUE(is_progress_line(lines[4], ": Writing the results ...")) << lines[4];
}

// A click on a row of the parameter list leaves the keyboard focus on OK, as
// a selection by key does: Return then closes the dialog.
TEST(InteractiveRun, ReturnAfterAClickInTheParameterListIsOk) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  TempDir dir;
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "phosphoric_acid.tid",
                dir.path() / "phosphoric_acid.tid");
  bool plot_shown = false;
  std::thread driver([&plot_shown] {
    const std::string task_window = focused_window(kDialogTitle);
    xdotool("key Return");
    const std::string dialog = focused_window(kDialogTitle, task_window);
    // The rows are laid out once the mapped window has its size.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool("mousemove --sync --window " + dialog + " 100 83 click 1");  // the E0 row
    xdotool("key Return");
    const std::string plot = find_window(kPlotWindow, "", 20);
    plot_shown = !plot.empty();
    if (plot_shown) {
      xdotool("windowfocus --sync " + plot);
      xdotool("type q");
    } else {
      request_window_close(dialog);  // the dialog stayed: end the run
    }
  });
  const ProgramRun run = run_program("quorimc", {"phosphoric_acid"}, dir.path(), true);
  driver.join();
  EXPECT_TRUE(plot_shown) << "Return left the parameter dialog open";
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(dir.exists("phosphoric_acid.res"));
}

// The settings file with the repeat of the run.
std::string settings_with_repeat() { return settings_with_line(35, "T / repeat"); }

// Keys only, in the dialogs' Tab order: OK, Quit, Help, then the list (one
// stop, the arrow keys within it), the value field and the check box.
TEST(InteractiveRun, DialogsChooseTheTaskAndTheFittedParametersAndTheRunRepeats) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  TempDir dir;
  fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "phosphoric_acid.tid",
                dir.path() / "phosphoric_acid.tid");
  dir.write("quorim.cfg", settings_with_repeat());
  std::thread driver([] {
    // Task selection: the focus is on OK.
    const std::string task_window = focused_window(kDialogTitle);
    xdotool("key Return");
    // Parameter dialog: Down in the list twice to ln10RTzF (each selection
    // puts the focus back on OK), past the value field to the check box,
    // switch it on, and OK.
    const std::string dialog = focused_window(kDialogTitle, task_window);
    xdotool("key --delay 20 Tab Tab Tab Down Tab Tab Tab Down");
    xdotool("key --delay 20 Tab Tab Tab Tab Tab space Return");
    // Plot window: save&Quit.
    focused_window(kPlotWindow);
    xdotool("type q");
    // The repeat shows the parameter dialog again: Quit ends the process.
    focused_window(kDialogTitle, dialog);
    xdotool("key --delay 20 Tab Return");
  });
  const ProgramRun run = run_program("quorimc", {"phosphoric_acid"}, dir.path(), true);
  driver.join();
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Quit in the repeated pass ends the process without the stop line.
  EXPECT_EQ(run.err.find("STOP"), std::string::npos) << run.err;
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_TRUE(is_progress_line(lines[3], ": Creating plot ...")) << lines[3];
  EXPECT_TRUE(is_progress_line(lines[5], ": Task has been finished.")) << lines[5];
  // The slope was fitted: it has a standard deviation and its flag is 1.
  const std::string res = dir.read("phosphoric_acid.res");
  const std::size_t slope = res.find(" ln10RTzF ");
  ASSERT_NE(slope, std::string::npos) << res;
  EXPECT_EQ(res.substr(slope, res.find('\n', slope) - slope).find("fixed"), std::string::npos)
      << res;
  EXPECT_NE(dir.read("phosphoric_acid.cin").find(" 1  / m(=ln(10)RT/(zF))"), std::string::npos);
  EXPECT_FALSE(dir.exists("phosphoric_acid.png"));
}

struct SkipSequence {
  const char* what;
  std::vector<std::string> commands;  // xdotool commands for the plot window
  bool warned;
  const char* curve_line_end;  // of curve 1 in the results
};

// Result files written with data skipped or taken back after the last fit
// say that those data are not refitted; data as at the last fit say nothing.
TEST(InteractiveRun, ResultsAfterSkipsWithoutCalculateCarryAWarning) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  const std::string warning =
      " Warning: data skipped or taken back after the last calculation are not refitted.";
  const std::vector<SkipSequence> sequences = {
      {"skipped, then save&Quit",
       {"type --delay 20 -- -s3", "key Return", "type q"},
       true,
       "),  3/  0 omitted data from start/end."},
      {"skipped and taken back",
       {"type --delay 20 -- -s3", "key Return", "type --delay 20 -- +s3", "key Return", "type q"},
       false,
       "),  0/  0 omitted data from start/end."},
      {"skipped and refitted",
       {"type --delay 20 -- -s3", "key Return", "type c", "type q"},
       false,
       "),  3/  0 omitted data from start/end."},
  };
  for (const SkipSequence& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    TempDir dir;
    fs::copy_file(fs::path(QUORIM_SOURCE_DIR) / "examples" / "hcl_naoh.tid",
                  dir.path() / "hcl_naoh.tid");
    std::thread driver([&sequence] {
      focused_window(kPlotWindow);
      for (const std::string& command : sequence.commands) xdotool(command);
    });
    const ProgramRun run = run_program("quorimc", {"hcl_naoh", ":"}, dir.path(), true);
    driver.join();
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), sequence.warned ? 7u : 6u) << run.out;
    EXPECT_TRUE(is_progress_line(lines[3], ": Creating plot ...")) << lines[3];
    if (sequence.warned) {
      EXPECT_EQ(lines[4], warning);
    }
    EXPECT_TRUE(is_progress_line(lines[lines.size() - 2], ": Writing the results ..."));
    EXPECT_NE(dir.read("hcl_naoh.res").find(sequence.curve_line_end), std::string::npos)
        << dir.read("hcl_naoh.res");
  }
}

// A refit from estimates that are not finite starts from them: the modified
// input still carries the finite values the first fit started from, and
// reads back as a task input.
TEST(InteractiveRun, ARefitFromNonFiniteEstimatesLeavesAModifiedInputThatReadsBack) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  TempDir dir;
  std::ifstream in(fs::path(QUORIM_SOURCE_DIR) / "examples" / "acetic_acid.tid");
  std::string tid((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string th0 = "\n0.01 1 ";
  ASSERT_NE(tid.find(th0), std::string::npos);
  tid.replace(tid.find(th0), th0.size(), "\n1e-300 1");
  dir.write("acetic_acid.tid", tid);
  std::thread driver([] {
    focused_window(kPlotWindow);
    xdotool("type --delay 20 cq");
  });
  const ProgramRun run = run_program("quorimc", {"acetic_acid", ":"}, dir.path(), true);
  driver.join();
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  const std::string res = dir.read("acetic_acid.res");
  ASSERT_NE(res.find("      pKw           NaN"), std::string::npos) << res;
  const std::string cin = dir.read("acetic_acid.cin");
  EXPECT_EQ(cin.find("NaN"), std::string::npos) << cin;
  EXPECT_NE(cin.find("\n 1.37800E+01 1  / pKw "), std::string::npos) << cin;
  dir.write("again.tid", cin);
  const ProgramRun again = run_program("quorimc", {"again", "-"}, dir.path());
  EXPECT_EQ(again.exit_status, 0) << again.out;
  EXPECT_EQ(again.out.find("Incorrect syntax"), std::string::npos) << again.out;
}

// Whether a name that begins with `prefix` is created in the folder that
// `watch` watches within `seconds`.
bool name_created(int watch, const std::string& prefix, int seconds) {
  alignas(inotify_event) char events[4096];
  pollfd ready{watch, POLLIN, 0};
  while (poll(&ready, 1, seconds * 1000) == 1) {
    const ssize_t length = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

// A SIGTERM that comes while the fit's folder is being made (its mkdir held
// by strace), after the dialogs have started the window system's threads:
// the run ends by the signal and leaves nothing in TMPDIR.
TEST(InteractiveRun, ASignalWhileTheFitsFolderIsMadeLeavesNothingInTmpdir) {
  REQUIRE_DISPLAY_OR_SKIP(display_locked());
  REQUIRE_OR_SKIP(access(kStrace, X_OK) == 0, "strace is not installed");
  TempDir dir, tmp, capture;
  dir.write("t.tid", strong_acid_task(50));
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, tmp.path().c_str(), IN_CREATE), 0);
  RunOptions options;
  options.keep_display = true;
  options.capture_dir = capture.path();
  options.environment = traced_environment(tmp.path());
  options.wrapper = {kStrace,       "-o", (capture.path() / "trace").string(), "-e",
                     "trace=mkdir", "-e", "inject=mkdir:delay_exit=2000000"};
  RunningProgram program("quorimc", {"t"}, dir.path(), options);
  std::thread driver([] {
    // Task selection and parameter dialog: OK, where the focus starts.
    const std::string task_window = focused_window(kDialogTitle);
    xdotool("key Return");
    focused_window(kDialogTitle, task_window);
    xdotool("key Return");
  });
  const bool made = name_created(watch, "quorim-odr-", 60);
  close(watch);
  // The program is strace's child.
  std::ifstream children("/proc/" + std::to_string(program.pid()) + "/task/" +
                         std::to_string(program.pid()) + "/children");
  pid_t quorimc = 0;
  children >> quorimc;
  const bool signalled = made && quorimc > 0 && kill(quorimc, SIGTERM) == 0;
  driver.join();
  const ProgramRun run = program.wait();
  ASSERT_TRUE(signalled) << run.out << run.err;
  EXPECT_EQ(run.end_signal, SIGTERM) << run.out << run.err;
  EXPECT_TRUE(fs::is_empty(tmp.path())) << capture.read("trace");
}

}  // namespace
}  // namespace quorim::testing
