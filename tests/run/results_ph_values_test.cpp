// Sample readings: their copies in the modified input, their conversion by
// interpolation on the blank curve or through the junction terms, and the
// error path of a faulty reading.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "run/calibration_run.h"
#include "run/run_context.h"
#include "tests/refused_allocations.h"
#include "tests/run/result_files_fixture.h"
#include "textio/free_form_reader.h"

namespace quorim::run::result_files_test {
namespace {

// Readings that test the blank curve below: equal values, equal errors, a
// plain interpolation, one beyond the blank curve's range (but inside the
// next curve's), a reading split over two lines that lies within 1e-10 of a
// blank datum, and a negative volume.
const char* const kReadings =
    "0.0 280.0 /\n"
    "1.0 265.0 /\n"
    "2.0 225.0 / comment 7 8\n"
    "3.0 175.0 /\n"
    "4.0\n"
    "280.00000000005 /\n"
    "-1.5 300.0 /\n";

// Each test starts from pKw 13.78, E0 400, slope 59.16 and both junction terms at 0, all flagged
// 0, so p[H] is (400 - Em) / 59.16: Em 280 gives 2.0284. Data 1 to 4 form the blank curve, and
// -1000 is the terminator value.
class PhValuesTest : public ResultFilesTest {
 protected:
  void SetUp() override {
    set_up_two_curve_task();
    set_parameter(1, 13.78, 0);
    set_parameter(2, 400.0, 0);
    set_parameter(3, 59.16, 0);
    set_parameter(4, 0.0, 0);
    set_parameter(6, 0.0, 0);
    // Blank curve: data 1 to 4; datum 5 belongs to curve 2.
    store_data({
        {1, 0.0, 280.0, 100.0, 1e6, '1', 1, -2.0, 0.0, 0.4},
        {1, 1.0, 280.0, 100.0, 1e6, '1', 2, -2.1, 0.0, 0.6},
        {1, 2.0, 250.0, 100.0, 1e6, '1', 3, -2.5, 0.0, 0.6},
        {1, 3.0, 200.0, 100.0, 1e6, '1', 4, -3.4, 0.0, -0.1},
        {2, 1.0, 150.0, 100.0, 1e6, '1', 5, -4.2, 0.0, 5.0},
    });
    run().curves.blank_first = 1;
    run().curves.blank_last = 4;
    run().data.terminator_value = -1000.0;
  }

  // The sample readings as the rest of an open task input.
  void give_readings(const std::string& text) {
    const fs::path path = dir() / "task.tid";
    // The temporary stream writes and closes the file at the end of this statement, before it is
    // reopened for reading.
    std::ofstream(path, std::ios::binary) << text;
    run().task_input = std::make_unique<std::ifstream>(path, std::ios::binary);
    // The reader reads from the stream held in task_input, so both are set together; the tests
    // expect the step to reset both.
    run().task_reader = std::make_unique<textio::FreeFormReader>(*run().task_input);
  }

  bool write_both() { return ph_values_step(run()); }

  // The modified input from its "-1000.0 /" record on.
  std::vector<std::string> modified_input_tail() {
    const std::vector<std::string> all = lines_of(files().modified_input_name);
    std::vector<std::string> tail;
    bool found = false;
    for (const std::string& line : all) {
      // Once the terminator record is seen, it and every later line are kept.
      found = found || line == "-1000.0 /";
      if (found) tail.push_back(line);
    }
    return tail;
  }

  void expect_task_input_closed() {
    // The step releases the task input whether it succeeds or fails.
    EXPECT_EQ(run().task_reader, nullptr);
    EXPECT_EQ(run().task_input, nullptr);
  }
};

TEST_F(PhValuesTest, InterpolationOnTheBlankCurve) {
  give_readings(kReadings);
  // Conversion goes by Em, not Vm. (4.0, 280.0) gets the same value as (0.0, 280.0), and (3.0,
  // 175.0) is outside because 175 lies below the blank's lowest Em of 200, though its Vm is within
  // 0 to 3.
  ASSERT_TRUE(write_both());
  // Reading 225 lies halfway between blank Em 250 and 200, whose last fields are 0.6 and -0.1,
  // giving 225 + (0.6 - 0.1) / 2 = 225.25. The volume -1.5 overflows to asterisks, yet its p[H]
  // (400 - 300) / 59.16 = 1.6903 still prints.
  EXPECT_EQ(lines_of(files().ph_values_name),
            (std::vector<std::string>{
                " Vm            p[H]    Em           Ec,Nernstian (from interpolation)",
                "0.0000E+00    2.0284  2.80000E+02  2.80500E+02",
                "1.0000E+00    2.2819  2.65000E+02  2.65600E+02",
                "2.0000E+00    2.9581  2.25000E+02  2.25250E+02",
                "3.0000E+00    3.8032  1.75000E+02  Outside of calibrated range.",
                "4.0000E+00    2.0284  2.80000E+02  2.80500E+02",
                "**********    1.6903  3.00000E+02  Outside of calibrated range.",
            }));
  // Each reading is copied after the terminator record as a volume and an Em, in the order read.
  EXPECT_EQ(modified_input_tail(), (std::vector<std::string>{
                                       "-1000.0 /",
                                       "0.00000E+00  2.80000E+02",
                                       "1.00000E+00  2.65000E+02",
                                       "2.00000E+00  2.25000E+02",
                                       "3.00000E+00  1.75000E+02",
                                       "4.00000E+00  2.80000E+02",
                                       "***********  3.00000E+02",
                                   }));
  // The records of the curves come before the readings, unchanged.
  const std::vector<std::string> cin = lines_of(files().modified_input_name);
  // Eight lines from the end is the line before the terminator record: curve 2's only datum.
  EXPECT_EQ(cin[cin.size() - 8], "1.00000E+00  1.50000E+02  1.0E+00");
  expect_task_input_closed();
  EXPECT_TRUE(messages().empty());
}

// Root of E - E0 = S lg h + JH h + JOH Kw / h by bisection on lg h, for an
// independent look at the Nernstian value.
double nernstian_value(double e, double e0, double s, double jh, double joh, double kw) {
  // Zero where E - E0 splits exactly into the Nernstian term S lg h and the two junction terms.
  const auto residual = [&](double lg) {
    const double h = std::pow(10.0, lg);
    return (e - e0) - s * lg - jh * h - joh * kw / h;
  };
  // The interval assumes the residual changes sign between lg h of -14 and 1.
  double low = -14.0;
  double high = 1.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (low + high);
    // Keeps the half whose ends have residuals of opposite sign; 200 halvings of a width of 15 go
    // well past double precision.
    if ((residual(low) < 0) == (residual(mid) < 0)) {
      low = mid;
    } else {
      high = mid;
    }
  }
  // E0 + S lg h is E with both junction terms taken off.
  return e0 + s * 0.5 * (low + high);
}

TEST_F(PhValuesTest, JunctionTermsWhenOneOfThemWasFitted) {
  // With JH fitted (flag 1), the junction terms are used and the header names them.
  set_parameter(4, 350.0, 1);
  set_parameter(6, -200.0, 0);
  give_readings("0.0 280.0 /\n3.0 175.0 /\n5.0 -300.0 /\n");
  ASSERT_TRUE(write_both());
  const std::vector<std::string> out = lines_of(files().ph_values_name);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], " Vm            p[H]    Em           Ec,Nernstian (from JH & JOH)");
  const double kw = std::pow(10.0, -13.78);
  const double readings[] = {280.0, 175.0, -300.0};
  // The first three columns match the interpolation test; -300 gives (400 + 300) / 59.16 =
  // 11.8323, one digit wider before the point.
  const char* const fronts[] = {"0.0000E+00    2.0284  2.80000E+02",
                                "3.0000E+00    3.8032  1.75000E+02",
                                "5.0000E+00   11.8323 -3.00000E+02"};
  for (int r = 0; r < 3; ++r) {
    const std::string& line = out[r + 1];
    // 33 characters for Vm, p[H] and Em, then the Nernstian value, 46 in all.
    ASSERT_EQ(line.size(), 46u) << line;
    // The p[H] column is the one without junction terms in either method.
    EXPECT_EQ(line.substr(0, 33), fronts[r]);
    // The search works in steps of 3.125e-5 in lg h.
    const double expected = nernstian_value(readings[r], 400.0, 59.16, 350.0, -200.0, kw);
    // The tolerance is the slope times 4e-5, a little above one search step in lg h.
    EXPECT_NEAR(std::stod(line.substr(33)), expected, 59.16 * 4e-5) << line;
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(PhValuesTest, HeaderNamesTheModeAndTheMethod) {
  struct Case {
    model::MeasurementMode mode;
    std::int32_t jh_flag, joh_flag;
    const char* header;
  };
  // JH flagged 0 with JOH 1, or JH 1 with JOH 0, selects the junction terms; JH at -1 with JOH at
  // 1, and both at 0, give interpolation. pH mode renames Em and the junction terms.
  const Case cases[] = {
      {model::MeasurementMode::mv, 0, 1,
       " Vm            p[H]    Em           Ec,Nernstian (from JH & JOH)"},
      {model::MeasurementMode::mv, -1, 1,
       " Vm            p[H]    Em           Ec,Nernstian (from interpolation)"},
      {model::MeasurementMode::ph, 1, 0,
       " Vm            p[H]    pHm          pHc,Nernstian (from JH^p & JOH^p)"},
      {model::MeasurementMode::ph, 0, 0,
       " Vm            p[H]    pHm          pHc,Nernstian (from interpolation)"},
  };
  for (const Case& c : cases) {
    set_mode(c.mode);
    run().parameters.flag(4) = c.jh_flag;
    run().parameters.flag(6) = c.joh_flag;
    // With no readings only the header is written, each case overwriting the files of the one
    // before.
    give_readings("");
    ASSERT_TRUE(write_both());
    EXPECT_EQ(lines_of(files().ph_values_name), (std::vector<std::string>{c.header}));
  }
}

TEST_F(PhValuesTest, BlankCurveWithOneDatumHasNoPair) {
  // With one blank datum, even a reading equal to it has no pair of blank data around it, so it is
  // outside the range.
  run().curves.blank_last = 1;
  give_readings("0.0 280.0 /\n");
  ASSERT_TRUE(write_both());
  EXPECT_EQ(lines_of(files().ph_values_name)[1],
            "0.0000E+00    2.0284  2.80000E+02  Outside of calibrated range.");
}

TEST_F(PhValuesTest, AFaultyReadingEndsTheRunWithWhatWasWrittenBeforeIt) {
  // The second reading's Em is not a number.
  give_readings("0.0 280.0 /\n1.0 abc /\n2.0 225.0 /\n");
  EXPECT_FALSE(write_both());
  // The reading before the faulty one stays in both files, and nothing after it is written.
  EXPECT_EQ(messages(), (std::vector<std::string>{" Incorrect syntax for an experimental value."}));
  EXPECT_EQ(lines_of(files().ph_values_name),
            (std::vector<std::string>{
                " Vm            p[H]    Em           Ec,Nernstian (from interpolation)",
                "0.0000E+00    2.0284  2.80000E+02  2.80500E+02",
            }));
  EXPECT_EQ(modified_input_tail(),
            (std::vector<std::string>{"-1000.0 /", "0.00000E+00  2.80000E+02"}));
  // The task input is closed on this failure too.
  expect_task_input_closed();
}

// The readings go into both files one at a time: 100,000 of them (1.2 MB
// of task input) need no block larger than 256 kB, and both files are whole.
TEST_F(PhValuesTest, ManyReadingsAreWrittenWholeWithoutLargeBlocks) {
  constexpr int kReadingCount = 100000;
  std::string readings;
  for (int r = 0; r < kReadingCount; ++r) readings += "0.0 265.0 /\n";
  readings += "1.0 225.0 /\n";
  give_readings(readings);
  {
    const quorim::testing::LargeAllocationsRefused refused(256 * 1024);
    // Each file gets well over 256 kB from 100,001 readings, so this passes only if neither is
    // built in one block.
    ASSERT_TRUE(write_both());
  }
  const std::vector<std::string> ph_values = lines_of(files().ph_values_name);
  // Header plus 100,001 rows; index kReadingCount holds the last repeated reading and the final
  // row the distinct one.
  ASSERT_EQ(ph_values.size(), kReadingCount + 2u);
  EXPECT_EQ(ph_values[kReadingCount], "0.0000E+00    2.2819  2.65000E+02  2.65600E+02");
  EXPECT_EQ(ph_values.back(), "1.0000E+00    2.9581  2.25000E+02  2.25250E+02");
  const std::vector<std::string> copies = modified_input_tail();
  // The terminator record plus one copy per reading.
  ASSERT_EQ(copies.size(), kReadingCount + 2u);
  EXPECT_EQ(copies[kReadingCount], "0.00000E+00  2.65000E+02");
  EXPECT_EQ(copies.back(), "1.00000E+00  2.25000E+02");
  expect_task_input_closed();
  EXPECT_TRUE(messages().empty());
}

TEST_F(PhValuesTest, NoConversionLeavesAnEarlierFileAndEndsTheModifiedInputWithTheData) {
  struct Case {
    const char* what;
    double terminator;
    std::int32_t blank_first, blank_last;
    bool first_pass;
  };
  // Each case lacks one condition for converting: a terminator other than -1000 (here -10 or
  // -999), no blank curve (-1, -1), or a pass that is not the first.
  const Case cases[] = {
      {"curves ended by the end of the input", -10.0, 1, 4, true},
      {"curves ended by -999", -999.0, 1, 4, true},
      {"no blank curve", -1000.0, -1, -1, true},
      {"a repeated pass", -1000.0, 1, 4, false},
  };
  for (const Case& c : cases) {
    // A marker file shows whether the step leaves the pH-values file untouched.
    std::ofstream(files().ph_values_name.trimmed_string()) << "earlier run\n";
    run().data.terminator_value = c.terminator;
    run().curves.blank_first = c.blank_first;
    run().curves.blank_last = c.blank_last;
    run().first_pass = c.first_pass;
    give_readings(kReadings);
    // Skipping the conversion is not a failure.
    ASSERT_TRUE(write_both()) << c.what;
    EXPECT_EQ(lines_of(files().ph_values_name), (std::vector<std::string>{"earlier run"}))
        << c.what;
    // The modified input stops at curve 2's datum, with no terminator record and no readings.
    EXPECT_EQ(lines_of(files().modified_input_name).back(), "1.00000E+00  1.50000E+02  1.0E+00")
        << c.what;
    expect_task_input_closed();
  }
}

// Either file may be the one that cannot be made; the other still gets
// every reading.
TEST_F(PhValuesTest, AnUnwritableFileIsNamedAndFailsAndTheOtherIsWhole) {
  give_readings(kReadings);
  // A first, complete run gives the reference text of each file.
  ASSERT_TRUE(write_both());
  const std::string ph_values = text_of(files().ph_values_name);
  const std::string modified_input = text_of(files().modified_input_name);

  struct Case {
    textio::TextField TaskFiles::*unwritable;
    textio::TextField TaskFiles::*whole;
    const std::string& text;
  };
  const Case cases[] = {
      {&TaskFiles::ph_values_name, &TaskFiles::modified_input_name, modified_input},
      {&TaskFiles::modified_input_name, &TaskFiles::ph_values_name, ph_values},
  };
  for (const Case& c : cases) {
    // The name is restored after each case, so the second case starts from the usual names.
    const textio::TextField name = files().*c.unwritable;
    const std::string missing = "/quorim-missing-directory/task";
    files().*c.unwritable = textio::TextField(missing);
    // Removing the other file ensures its text comes from this failing run.
    fs::remove((files().*c.whole).trimmed_string());
    give_readings(kReadings);
    EXPECT_FALSE(write_both());
    // Every reading still reaches the writable file.
    EXPECT_EQ(text_of(files().*c.whole), c.text);
    expect_task_input_closed();
    files().*c.unwritable = name;
  }
  // One message per case, naming the unwritable path.
  EXPECT_EQ(messages(), (std::vector<std::string>(
                            2, " Cannot write the file \"/quorim-missing-directory/task\".")));
}

}  // namespace
}  // namespace quorim::run::result_files_test
