// Which of the 70 parameter slots a user sees, for tasks of several shapes:
// a task input is read, fitted and written as the run does it, and the
// results file, the modified input and the parameter dialog's list are
// compared slot by slot with the layout of the task's parameters: always
// pKw, E0, the slope, JH, JOH, the base and the carbonate (slots 1-4, 6,
// 18-21), then the acid's constants (22 on), then V0, +TH0, TA0 and Shft of
// each curve (31 on).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/fit_driver.h"
#include "run/result_files.h"
#include "run/run_context.h"
#include "run/task_input.h"
#include "run/window/parameter_dialog.h"
#include "textio/free_form_reader.h"
#include "textio/message_stream.h"

namespace quorim::run {
namespace {

namespace fs = std::filesystem;

// Shapes tested have 0 to 9 acid constants (slots 22-30) and 1 to 10 curves (slots 31-70), and
// either a pH reading or a mV one.
struct Shape {
  int n_acid;
  int n_curves;
  bool ph;
};

// What the task has: the parameters of records 3-11, its acid constants and
// the four parameters of each of its curves.
bool task_parameter(int k, const Shape& shape) {
  // These nine slots belong to every task, whatever its shape.
  for (const int global : {1, 2, 3, 4, 6, 18, 19, 20, 21}) {
    if (k == global) return true;
  }
  // Acid constant j sits in slot 21 + j, so slot 24 is present only when n_acid is at least 3.
  if (k >= 22 && k <= 30) return k - 21 <= shape.n_acid;
  // Curve c owns the four slots from 31 + 4(c - 1). For example, slot 38 gives 7 / 4 + 1 = 2, so
  // it is present when there are at least two curves. Slots 5 and 7-17 reach the final false.
  if (k >= 31 && k <= 70) return (k - 31) / 4 + 1 <= shape.n_curves;
  return false;
}

// Builds the name that the results file and the dialog both show. For k up to 21, mv is indexed by
// k - 1, and slots that no task has are left empty.
std::string name_of(int k, bool ph) {
  static const char* const mv[] = {
      "pKw", "E0", "ln10RTzF", "JH", "x_JH", "JOH", "y_JOH",  "",      "",         "",        "",
      "",    "",   "",         "",   "",     "",    "C_base", "C_CO3", "lgB1_CO3", "lgB2_CO3"};
  // In pH mode, four of the global slots carry other names.
  if (ph && k == 2) return "Id";
  if (ph && k == 3) return "m";
  if (ph && k == 4) return "JH^p";
  if (ph && k == 6) return "JOH^p";
  if (k <= 21) return mv[k - 1];
  // For example, k = 23 gives "lgB2_A".
  if (k <= 30) return "lgB" + std::to_string(k - 21) + "_A";
  static const char* const heads[] = {"V0_c", "+TH0_c", "TA0_c", "Shft_c"};
  // For k = 38, heads[7 % 4 = 3] is "Shft_c", and (7 / 4 + 1) gives "2", so the name is "Shft_c2".
  return heads[(k - 31) % 4] + std::to_string((k - 31) / 4 + 1);
}

// Value and flag the task gives slot k (E0 and every +TH0 fitted).  In pH
// mode the reading is nearly p[H]: intercept 0, slope -1.
double given_value(int k, bool ph) {
  if (ph && k == 2) return 0.0;
  if (ph && k == 3) return -1.0;
  // The table is indexed by k itself, so entry 0 is never read. Its 22 entries cover k from 0 to
  // 21.
  static const std::array<double, 22> globals = {0, 13.78, 400.0, 59.16, 12.5, 0,   -3.5, 0,
                                                 0, 0,     0,     0,     0,    0,   0,    0,
                                                 0, 0,     0.1,   2e-3,  9.57, 15.6};
  if (k <= 21) return globals[k];
  // Acid constant j is given 4j, so slot 22 gives 4 and slot 30 gives 36.
  if (k <= 30) return 4.0 * (k - 21);
  const int c = (k - 31) / 4 + 1;
  // The values scale with the curve number so that the curves differ. Curve 2 gives V0 22, +TH0
  // 0.02, TA0 0.008 and Shft 0.5.
  const double per_curve[] = {20.0 + c, 0.01 * c, 0.004 * c, 0.25 * c};
  return per_curve[(k - 31) % 4];
}
// Marks E0 (slot 2) and the +TH0 slot of each curve (32, 36, ..., 68) as fitted. Slot 36 is 31 + 4
// + 1, the second slot of curve 2.
bool fitted(int k) { return k == 2 || (k >= 32 && k % 4 == 0); }

// Writes one free-form record, "value flag /". A precision of 17 lets the value read back exactly,
// which the EXPECT_DOUBLE_EQ on given values needs.
std::string record(int k, bool ph) {
  std::ostringstream line;
  line.precision(17);
  line << given_value(k, ph) << ' ' << (fitted(k) ? 1 : 0) << " /";
  return line.str();
}

// Writes the records in the order read_task_input takes them: two header records (the first
// depends on the mode), the nine global records, the acid count and its constants, then for each
// curve its ratio, four parameter records and six data.
std::string task_text(const Shape& shape) {
  std::ostringstream t;
  t << (shape.ph ? "0.01 /\n" : "0.1 /\n") << "0.001 0.001 /\n";
  for (const int k : {1, 2, 3, 4, 6, 18, 19, 20, 21}) t << record(k, shape.ph) << '\n';
  t << shape.n_acid << " /\n";
  for (int j = 1; j <= shape.n_acid; ++j) t << record(21 + j, shape.ph) << '\n';
  for (int c = 1; c <= shape.n_curves; ++c) {
    t << c << " /\n";  // H:A ratio
    // For curve c, k runs from 31 + 4(c - 1) to 30 + 4c; curve 1 gives 31 to 34.
    for (int k = 27 + 4 * c; k <= 30 + 4 * c; ++k) t << record(k, shape.ph) << '\n';
    for (int i = 1; i <= 6; ++i) {
      const double v = 0.5 * i;
      // Volumes run from 0.5 to 3.0. The reading rises from 2.75 to 6.5 in pH mode and falls from
      // 330 to 230 in mV mode.
      t << v << ' ' << (shape.ph ? 2.0 + 1.5 * v : 350.0 - 40.0 * v) << " 1 /\n";
    }
    // A -1.0 record separates curves and is not written after the last one.
    if (c < shape.n_curves) t << "-1.0 /\n";
  }
  return t.str();
}

// A file that cannot be opened yields an empty vector.
std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Strips only spaces. A line that is empty or all spaces gives an empty string.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class ParameterSlots : public ::testing::TestWithParam<Shape> {
 protected:
  // The directory name joins the pid, gtest's random seed and a per-process counter, so concurrent
  // processes and successive tests each get their own directory.
  ParameterSlots()
      : dir_(fs::temp_directory_path() /
             ("quorim_slots_" + std::to_string(getpid()) + "_" +
              std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              std::to_string(counter()++))) {
    // Removes any leftover directory of the same name, so every test starts empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The input is given a bare name because its text comes from a string stream; only the output
    // files point into the directory.
    files_.input_name = textio::TextField("task.tid");
    files_.results_name = textio::TextField((dir_ / "task.res").string());
    files_.curves_name = textio::TextField((dir_ / "task.crv").string());
    files_.ph_values_name = textio::TextField((dir_ / "task.phv").string());
    files_.modified_input_name = textio::TextField((dir_ / "task.cin").string());
    files_.run_mode = textio::TextField("-");
  }
  // Uses the error_code overload so that a failed removal cannot throw from the destructor.
  ~ParameterSlots() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static int& counter() {
    static int next = 0;
    return next;
  }

  fs::path dir_;
  TaskFiles files_;
  WindowGeometry geometry_;
};

TEST_P(ParameterSlots, ResultsModifiedInputAndDialogShowTheTasksParameters) {
  const Shape shape = GetParam();
  textio::MessageStream messages = textio::MessageStream::file((dir_ / "messages").string());
  RunContext run(files_, geometry_, messages);
  std::istringstream input(task_text(shape));
  run.task_reader = std::make_unique<textio::FreeFormReader>(input);
  // The detected mode must agree with the shape's ph flag before anything else is compared.
  ASSERT_TRUE(read_task_input(run));
  ASSERT_TRUE(detect_measurement_mode(run));
  ASSERT_EQ(run.mode == model::MeasurementMode::ph, shape.ph);

  // Builds the dialog from the counts the reader found, before the fit runs.
  // rebuild_parameter_list fills list_text, list_map and shown_count.
  ParameterDialogState dialog;
  dialog.acid_count = run.model.n_acid;
  dialog.curve_count = run.curves.n_curves;
  rebuild_parameter_list(dialog, run.parameters);

  run_fit(run);
  fetch_fit_results(run);
  ASSERT_TRUE(write_modified_input(run, nullptr));
  ASSERT_TRUE(write_results(run));

  // The parameter lines of the results file and the slots they show.
  std::vector<std::string> result_lines;
  // Keeps the lines strictly between the header starting "     Name" and the line starting "*****
  // Experimental". The flag is cleared before the push and set after it, so neither boundary line
  // is kept.
  bool in_list = false;
  for (const std::string& line : lines_of(dir_ / "task.res")) {
    if (line.rfind("***** Experimental", 0) == 0) in_list = false;
    if (in_list) result_lines.push_back(line);
    if (line.rfind("     Name", 0) == 0) in_list = true;
  }
  // The slot numbers that close the parameter records of the modified input.
  std::vector<int> input_slots;
  for (const std::string& line : lines_of(dir_ / "task.cin")) {
    // Takes the number after the last "parameter " on the line; 10 is the length of that word plus
    // its space.
    const auto at = line.rfind("parameter ");
    if (at != std::string::npos) input_slots.push_back(std::stoi(line.substr(at + 10)));
  }

  std::vector<std::string> items;
  std::istringstream list(dialog.list_text);
  // Dialog items are separated by '|'.
  for (std::string item; std::getline(list, item, '|');) items.push_back(item);

  // listed indexes the result lines, the dialog items and list_map in step, since all three are
  // expected to list the task's slots in ascending order.
  std::size_t listed = 0;
  for (int k = 1; k <= model::kParameterCount; ++k) {
    SCOPED_TRACE("slot " + std::to_string(k));
    const bool expected = task_parameter(k, shape);
    const auto in_input = std::find(input_slots.begin(), input_slots.end(), k);
    EXPECT_EQ(in_input != input_slots.end(), expected) << "modified input";
    // Only the first shown_count entries of list_map are visible.
    const auto shown =
        std::find(dialog.list_map.begin(), dialog.list_map.begin() + dialog.shown_count, k);
    EXPECT_EQ(shown != dialog.list_map.begin() + dialog.shown_count, expected) << "dialog";
    // A slot the task lacks only needs to be absent from the lists.
    if (!expected) continue;

    const std::string name = name_of(k, shape.ph);
    ASSERT_LT(listed, result_lines.size());
    const std::string& line = result_lines[listed];
    // The name sits in columns 1-8 and the value in the 14 characters from column 9. Fitted values
    // change, so only unfitted ones are compared.
    EXPECT_EQ(trimmed(line.substr(1, 8)), name) << line;
    if (!fitted(k)) {
      EXPECT_DOUBLE_EQ(std::stod(line.substr(9, 14)), given_value(k, shape.ph)) << line;
    }
    const bool th0 = k >= 32 && k % 4 == 0;
    EXPECT_EQ(line.find("(TH0_base=") != std::string::npos, th0) << line;
    if (th0) {
      // TA0 times the H:A ratio of the curve, which the task sets to c.
      const int c = (k - 31) / 4 + 1;
      EXPECT_DOUBLE_EQ(std::stod(line.substr(line.find("(TH0_base=") + 10, 13)),
                       given_value(k + 1, shape.ph) * c)
          << line;
    }
    // The warning appears only on the lines of slots 4 and 6.
    EXPECT_EQ(line.find("(Fitting is not recommended!)") != std::string::npos, k == 4 || k == 6)
        << line;

    EXPECT_EQ(dialog.list_map[listed], k);
    ASSERT_LT(listed, items.size());
    const std::string& item = items[listed];  // "Parameter nn: name=value ..."
    // The slot number is padded to two digits, so "Parameter  7: " and "Parameter 31: " are both
    // 14 characters long.
    EXPECT_EQ(item.substr(0, 14),
              "Parameter " + std::string(k < 10 ? " " : "") + std::to_string(k) + ": ")
        << item;
    EXPECT_EQ(item.substr(14, item.find('=') - 14), name) << item;
    ++listed;
  }
  // Equal counts show that no list has extra entries beyond the expected slots.
  EXPECT_EQ(listed, result_lines.size());
  EXPECT_EQ(static_cast<std::size_t>(dialog.shown_count), listed);
  EXPECT_EQ(items.size(), listed);
  messages.close();
}

// Shape{9, 10, false} fills all 70 slots. The other shapes cover no acids, a single curve and both
// modes.
INSTANTIATE_TEST_SUITE_P(Shapes, ParameterSlots,
                         ::testing::Values(Shape{0, 1, false}, Shape{9, 10, false},
                                           Shape{2, 3, true}, Shape{9, 1, true}, Shape{0, 10, true},
                                           Shape{4, 6, false}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           // Produces names such as "9Acid10CurvesMv".
                           const Shape& s = info.param;
                           return std::to_string(s.n_acid) + "Acid" + std::to_string(s.n_curves) +
                                  "Curves" + (s.ph ? "Ph" : "Mv");
                         });

}  // namespace
}  // namespace quorim::run
