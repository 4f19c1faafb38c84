// Byte-exact layouts of the modified input, the results file and the curves
// file in both measurement modes, and their failure paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "run/result_files.h"
#include "tests/refused_allocations.h"
#include "tests/run/result_files_fixture.h"

namespace quorim::run::result_files_test {
namespace {

// Expected modified input of the fixture's two-curve task in mV mode. It holds two uncertainty
// records and nine model parameter records, then the count of formation constants and the one
// constant it counts. Each curve follows with an H:A record, four parameter records and its data
// records. Curve 1's data close with "-1.0 /", and curve 2's last data record ends the file. The
// data records are not in volume order (1.0, 0.0, 3.0, 2.0).
const char* const kModifiedInput = R"(1.000E-01       / uncertainty of Em
1.0E-03 1.0E-04 / uncertainty of Vm
 1.37800E+01 0  / pKw                                        parameter  1
 4.00500E+02 1  / E0                                         parameter  2
 5.91600E+01 0  / m(=ln(10)RT/(zF))                          parameter  3
 3.50000E+02 1  / JH                                         parameter  4
-2.00000E+02 0  / JOH                                        parameter  6
 1.00000E-01 0  / c0 in mol/dm3 for the base solution        parameter 18
 2.00000E-03 0  / c(CO32-) in mol/dm3 for the impuritites    parameter 19
 9.57000E+00 0  / log beta_1 for CO32-                       parameter 20
 1.56000E+01 0  / log beta_2 for CO32-                       parameter 21
 1              / number of given formation constants (<=9)
 4.56000E+00 0  / log beta_1 for the weak acid               parameter 22
 0.00000E+00    / H:A ratio in the weighted material (or 0) for curve  1
 2.50000E+01 0  / V0 in cm3 for curve 1                      parameter 31
 1.00000E-02 1  / +T(H)0 in mol/dm3 for curve 1              parameter 32
 0.00000E+00 0  / T(A)0 in mol/dm3 for curve 1               parameter 33
 0.00000E+00 0  / shift in the measured E/pH for curve 1     parameter 34
1.00000E+00  2.76350E+02  1.0E+00
0.00000E+00  2.82100E+02  1.0E+00
3.00000E+00 -1.50000E+02  1.0E-06
2.00000E+00  2.62500E+02  1.0E+00
-1.0 /
 1.00000E+00    / H:A ratio in the weighted material (or 0) for curve  2
 2.00000E+01 0  / V0 in cm3 for curve 2                      parameter 35
 5.00000E-03 0  / +T(H)0 in mol/dm3 for curve 2              parameter 36
 1.00000E-02 0  / T(A)0 in mol/dm3 for curve 2               parameter 37
 1.50000E+00 0  / shift in the measured E/pH for curve 2     parameter 38
5.00000E-01  2.50250E+02  1.0E-20
1.50000E+00  2.30000E+02  1.0E+00
2.50000E+00  2.10000E+02  5.0E-06
3.50000E+00  1.80000E+02  1.0E+00
)";

const char* const kResults = R"(***** Used version: Quorim v1.32a-20070323
***** Input file: task.tid
Curve(s):
 1:  3 fitted data (p[H]= 2.0- 2.3),  0/  1 omitted data from start/end.
 2:  3 fitted data (p[H]= 4.4- 5.0),  1/  0 omitted data from start/end.
***** Estimated parameter values:
     Name  Final value   Std. deviation  Initial value of the last calculation
      pKw  1.378000E+01  fixed
       E0  4.005000E+02  5.000000E-02    4.000000E+02
 ln10RTzF  5.916000E+01  fixed
       JH  3.500000E+02  1.250000E+01    3.000000E+02 (Fitting is not recommended!)
      JOH -2.000000E+02  fixed (Fitting is not recommended!)
   C_base  1.000000E-01  fixed
    C_CO3  2.000000E-03  fixed
 lgB1_CO3  9.570000E+00  fixed
 lgB2_CO3  1.560000E+01  fixed
   lgB1_A  4.560000E+00  fixed
    V0_c1  2.500000E+01  fixed
  +TH0_c1  1.000000E-02  2.000000E-05    1.010000E-02  (TH0_base= 0.000000E+00)
   TA0_c1  0.000000E+00  fixed
  Shft_c1  0.000000E+00  fixed
    V0_c2  2.000000E+01  fixed
  +TH0_c2  5.000000E-03  fixed                         (TH0_base= 1.000000E-02)
   TA0_c2  1.000000E-02  fixed
  Shft_c2  1.500000E+00  fixed
***** Experimental uncertainties:
 1.000E-03 or 1.000E-04*Vm cm3 for the volume, whichever is larger
 1.000E-01 mV for E
***** Goodness-of-Fit statistics:
                    Number of iterations:    12
          Number of function evaluations:    40
          Number of Jacobian evaluations:    13
                         Rank deficiency:     0
 Average of weighted deviation of volume:  2.622022E-03
                       only for curve  1:  1.903943E-03
                       only for curve  2:  2.549510E-03
      Average of weighted deviation of E:  1.097725E-01
                       only for curve  1:  9.721111E-02
                       only for curve  2:  7.211103E-02
)";

// Expected curves file: one header, then for each curve a separator line and its data in
// increasing Vm. The two data that the results count as omitted (curve 1's last, curve 2's first)
// show asterisks instead of their Vm and Em in the repeated columns.
const char* const kCurves =
    R"(            Vm            Em           Ec0            Vc            Ec          Verr          Eerr    p[H]            Vm            Em -JH*[H]-JOH*[OH]
 * * * * * * * * * * * Curve 1:
  0.000000E+00  2.821000E+02  2.826000E+02  1.000000E-03  2.821500E+02  1.000000E-03  5.000000E-02  2.0000  0.000000E+00  2.821000E+02 -3.500000E+00
  1.000000E+00  2.763500E+02  2.768500E+02  9.980000E-01  2.762500E+02 -2.000000E-03 -1.000000E-01  2.0500  1.000000E+00  2.763500E+02 -3.119378E+00
  2.000000E+00  2.625000E+02  2.630000E+02  2.001500E+00  2.625800E+02  1.500000E-03  8.000000E-02  2.3000  2.000000E+00  2.625000E+02 -1.754155E+00
  3.000000E+00 -1.500000E+02 -1.495000E+02  3.010000E+00 -1.480000E+02  1.000000E-02  2.000000E+00 10.5000             *             *  1.049615E-01
 * * * * * * * * * * * Curve 2:
  5.000000E-01  2.502500E+02  2.507500E+02  5.200000E-01  2.512500E+02  2.000000E-02  1.000000E+00  4.2000             *             * -2.208345E-02
  1.500000E+00  2.300000E+02  2.305000E+02  1.500500E+00  2.299600E+02  5.000000E-04 -4.000000E-02  4.4400  1.500000E+00  2.300000E+02 -1.270764E-02
  2.500000E+00  2.100000E+02  2.105000E+02  2.497000E+00  2.103000E+02 -3.000000E-03  3.000000E-01  4.7000  2.500000E+00  2.100000E+02 -6.983252E-03
  3.500000E+00  1.800000E+02  1.805000E+02  3.502500E+00  1.800600E+02  2.500000E-03  6.000000E-02  4.9600  3.500000E+00  1.800000E+02 -3.837371E-03
)";

// Splits an expected text into lines so it can be compared with the lines read back from a written
// file.
std::vector<std::string> lines(const char* text) { return lines_of_text(text); }

// The line numbers (from 0) at which two files differ.
std::vector<std::size_t> differing_lines(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  std::vector<std::size_t> at;
  // Runs to the longer length so that a line present in only one file counts as differing; a file
  // one line short shows up as one extra index at the end.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) at.push_back(i);
  }
  return at;
}

// Every test starts from the fixture's two-curve task; tests that change the mode, the counts or
// the data do so on top of it.
class ResultLayoutTest : public ResultFilesTest {
 protected:
  void SetUp() override { set_up_two_curve_task(); }

  bool write_modified_input_file() { return write_modified_input(run(), nullptr); }
};

TEST_F(ResultLayoutTest, ModifiedInputInMvMode) {
  ASSERT_TRUE(write_modified_input_file());
  // The byte comparison comes first; the loop below then pins column positions, so a width change
  // is reported record by record.
  EXPECT_EQ(text_of(files().modified_input_name), kModifiedInput);

  // Parameter records are 73 characters with "parameter nn" in columns 62-73;
  // the H:A records are 72.
  int parameter_records = 0;
  for (const std::string& line : lines_of(files().modified_input_name)) {
    if (line.find("parameter") != std::string::npos) {
      ++parameter_records;
      EXPECT_EQ(line.size(), 73u) << line;
      EXPECT_EQ(line.substr(61, 10), "parameter ") << line;
    }
    if (line.find("H:A ratio") != std::string::npos) {
      EXPECT_EQ(line.size(), 72u) << line;
    }
  }
  // Nine model records (parameters 1 to 21), one weak-acid constant (22) and four records for each
  // of the two curves (31 to 38).
  EXPECT_EQ(parameter_records, 9 + 1 + 2 * 4);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ResultLayoutTest, ModifiedInputInPhModeChangesOnlyTheWordingOfTheValueRecords) {
  set_mode(model::MeasurementMode::ph);
  ASSERT_TRUE(write_modified_input_file());
  const std::vector<std::string> ph = lines_of(files().modified_input_name);
  const std::vector<std::string> mv = lines(kModifiedInput);
  // In pH mode only the first uncertainty record and the records of parameters 2, 3, 4 and 6
  // change; values, flags and column positions stay as they are.
  EXPECT_EQ(differing_lines(mv, ph), (std::vector<std::size_t>{0, 3, 4, 5, 6}));
  // Guards the indexing below; the difference list above already shows which lines a length change
  // would shift.
  ASSERT_EQ(ph.size(), mv.size());
  EXPECT_EQ(ph[0], "1.000E-01       / uncertainty of pHm");
  EXPECT_EQ(ph[3], " 4.00500E+02 1  / Id                                         parameter  2");
  EXPECT_EQ(ph[4], " 5.91600E+01 0  / m(=-1)                                     parameter  3");
  EXPECT_EQ(ph[5], " 3.50000E+02 1  / JH^p                                       parameter  4");
  EXPECT_EQ(ph[6], "-2.00000E+02 0  / JOH^p                                      parameter  6");
}

TEST_F(ResultLayoutTest, ModifiedInputOfATaskWithoutAcidAndOneCurve) {
  // No acid sets the count to 0 and drops the weak-acid constant record; one curve with four data
  // keeps only curve 1's records.
  run().model.n_acid = 0;
  run().curves.n_curves = 1;
  run().data.n_data = 4;
  ASSERT_TRUE(write_modified_input_file());
  const std::vector<std::string> out = lines_of(files().modified_input_name);
  // Two uncertainty and nine parameter records, the count record, curve 1's H:A record and four
  // parameter records, then its four data records, with neither a weak-acid constant nor a "-1.0
  // /" record.
  ASSERT_EQ(out.size(), 11u + 1 + 5 + 4);
  EXPECT_EQ(out[11], " 0              / number of given formation constants (<=9)");
  // Record 12 is already curve 1's H:A ratio, so the constant record is gone rather than left
  // empty.
  EXPECT_EQ(out[12].substr(0, 18), " 0.00000E+00    / ");
  // The file ends with the last data record: no terminator.
  EXPECT_EQ(out.back(), "2.00000E+00  2.62500E+02  1.0E+00");
}

TEST_F(ResultLayoutTest, ResultsInMvMode) {
  ASSERT_TRUE(write_results(run()));
  EXPECT_EQ(text_of(files().results_name), kResults);

  for (const std::string& line : lines_of(files().results_name)) {
    if (line.find("fixed") != std::string::npos) {
      // Each "fixed" starts at index 25, whether or not a note follows it.
      EXPECT_EQ(line.substr(25, 5), "fixed") << line;
    }
    if (line.find("(TH0_base=") != std::string::npos) {
      // The TH0_base note starts at index 55 both after a full numeric row and after "fixed"
      // padded with spaces.
      EXPECT_EQ(line.substr(55, 10), "(TH0_base=") << line;
      EXPECT_EQ(line.size(), 79u) << line;
    }
    if (line.find("Number of") != std::string::npos || line.find("Rank") != std::string::npos ||
        line.find("Average") != std::string::npos || line.find("only for") != std::string::npos) {
      // Every count and average label is right-aligned, so its colon sits at index 40.
      EXPECT_EQ(line.find(':'), 40u) << line;
    }
    if (line.find("Average") != std::string::npos || line.find("only for") != std::string::npos) {
      // Averages take 14 characters after the colon, 55 in all.
      EXPECT_EQ(line.size(), 55u) << line;
    }
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(ResultLayoutTest, ResultsInPhMode) {
  set_mode(model::MeasurementMode::ph);
  ASSERT_TRUE(write_results(run()));
  const std::vector<std::string> ph = lines_of(files().results_name);
  const std::vector<std::string> mv = lines(kResults);
  EXPECT_EQ(differing_lines(mv, ph), (std::vector<std::size_t>{8, 9, 10, 11, 27, 36}));
  ASSERT_EQ(ph.size(), mv.size());
  EXPECT_EQ(ph[8], "       Id  4.005000E+02  5.000000E-02    4.000000E+02");
  EXPECT_EQ(ph[9], "        m  5.916000E+01  fixed");
  EXPECT_EQ(ph[10],
            "     JH^p  3.500000E+02  1.250000E+01    3.000000E+02 (Fitting is not recommended!)");
  EXPECT_EQ(ph[11], "    JOH^p -2.000000E+02  fixed (Fitting is not recommended!)");
  // The pH uncertainty keeps the number and format of the mV line; only its unit wording changes.
  EXPECT_EQ(ph[27], " 1.000E-01 unit for pH");
  EXPECT_EQ(ph[36], "     Average of weighted deviation of pH:  1.097725E-01");
}

TEST_F(ResultLayoutTest, StatisticsThatCannotBeComputedAreAsterisks) {
  // Five estimated parameters leave no degree of freedom overall (8 data, 3
  // flagged '0') nor for curve 2 (4 data, 2 flagged '0', 5 / 2 parameters),
  // one for curve 1.
  set_counts(5, 20, 6, 2, 5);
  ASSERT_TRUE(write_results(run()));
  std::vector<std::string> out = lines_of(files().results_name);
  ASSERT_EQ(out.size(), 39u);
  EXPECT_EQ(out[32], "                         Rank deficiency:     2");
  // An undefined overall average prints as a space and 13 asterisks, while a per-curve one fills
  // all 14 characters after the colon, so every average line stays 55 characters long.
  EXPECT_EQ(out[33], " Average of weighted deviation of volume: *************");
  // Curve 1 keeps a defined average, whose value differs from kResults' under these counts.
  EXPECT_EQ(out[34], "                       only for curve  1:  2.692582E-03");
  EXPECT_EQ(out[35], "                       only for curve  2:**************");
  EXPECT_EQ(out[36], "      Average of weighted deviation of E: *************");
  EXPECT_EQ(out[37], "                       only for curve  1:  1.374773E-01");
  EXPECT_EQ(out[38], "                       only for curve  2:**************");

  // Every volume exact: the volume averages are undefined, the value
  // averages are not.
  set_counts(12, 40, 13, 0, 3);
  for (int i = 0; i < run().data.n_data; ++i) run().data.wd[i] = 0.0;
  ASSERT_TRUE(write_results(run()));
  out = lines_of(files().results_name);
  const std::vector<std::string> expected = lines(kResults);
  ASSERT_EQ(out.size(), 39u);
  EXPECT_EQ(out[33], " Average of weighted deviation of volume: *************");
  EXPECT_EQ(out[34], "                       only for curve  1:**************");
  EXPECT_EQ(out[35], "                       only for curve  2:**************");
  // The E averages match kResults line for line.
  EXPECT_EQ(out[36], expected[36]);
  EXPECT_EQ(out[37], expected[37]);
  EXPECT_EQ(out[38], expected[38]);
}

TEST_F(ResultLayoutTest, CurveLineOfACurveWithoutFittedData) {
  // Curve 2 with every datum omitted, the one of curve 1 is then the only
  // curve with fitted data.
  for (int i = 5; i <= 8; ++i) run().data.datum_flag[i - 1] = '0';
  ASSERT_TRUE(write_results(run()));
  const std::vector<std::string> out = lines_of(files().results_name);
  EXPECT_EQ(out[3], " 1:  3 fitted data (p[H]= 2.0- 2.3),  0/  1 omitted data from start/end.");
  // With no fitted datum the p[H] range prints as asterisks, and all four omitted data are counted
  // both from the start and from the end.
  EXPECT_EQ(out[4], " 2:  0 fitted data (p[H]=****-****),  4/  4 omitted data from start/end.");
}

TEST_F(ResultLayoutTest, OneCurveHasNoPerCurveLines) {
  // One curve of four data, the one flagged '0' being omitted; p[H] fields of -2.0 to -2.3 appear
  // as the range 2.0- 2.3 on the curve line.
  store_data({
      {1, 0.0, 282.1, 100.0, 1e6, '1', 2, -2.0, 0.001, 0.05},
      {1, 1.0, 276.35, 100.0, 1e6, '1', 1, -2.05, -0.002, -0.1},
      {1, 2.0, 262.5, 100.0, 1e6, '1', 4, -2.3, 0.0015, 0.08},
      {1, 3.0, -150.0, 1e-4, 1.0, '0', 3, -10.5, 0.01, 2.0},
  });
  set_counts(12, 40, 13, 0, 2);
  ASSERT_TRUE(write_results(run()));
  const std::vector<std::string> out = lines_of(files().results_name);
  // The 39 lines lose curve 2's curve line, its four parameter lines and the four per-curve
  // average lines.
  ASSERT_EQ(out.size(), 30u);
  EXPECT_EQ(out[3], " 1:  3 fitted data (p[H]= 2.0- 2.3),  0/  1 omitted data from start/end.");
  EXPECT_EQ(out[4], "***** Estimated parameter values:");
  EXPECT_EQ(out[19], "  Shft_c1  0.000000E+00  fixed");
  // With one curve the averages have no per-curve lines below them.
  EXPECT_EQ(out[28], " Average of weighted deviation of volume:  2.692582E-03");
  EXPECT_EQ(out[29], "      Average of weighted deviation of E:  1.374773E-01");
}

TEST_F(ResultLayoutTest, CurvesInMvMode) {
  ASSERT_TRUE(write_curves(run()));
  EXPECT_EQ(text_of(files().curves_name), kCurves);
  const std::vector<std::string> out = lines_of(files().curves_name);
  // The header is 151 characters, three more than the 148 of each data row; separator lines, which
  // contain "Curve", are skipped.
  EXPECT_EQ(out[0].size(), 151u);
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i].find("Curve") == std::string::npos) {
      EXPECT_EQ(out[i].size(), 148u) << out[i];
    }
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(ResultLayoutTest, CurvesInPhModeChangeOnlyTheHeader) {
  set_mode(model::MeasurementMode::ph);
  ASSERT_TRUE(write_curves(run()));
  const std::vector<std::string> ph = lines_of(files().curves_name);
  const std::vector<std::string> mv = lines(kCurves);
  // Only the header changes in pH mode; the data rows and their widths stay.
  EXPECT_EQ(differing_lines(mv, ph), (std::vector<std::size_t>{0}));
  EXPECT_EQ(ph[0],
            "            Vm           pHm          pHc0            Vc           pHc          Verr"
            "         pHerr    p[H]            Vm           pHm -JH^p*[H]-JOH^p*[OH]");
}

TEST_F(ResultLayoutTest, CurvesOfCurvesWithOneDatum) {
  // Curve 1 of one datum, curve 2 of one datum.
  store_data({
      {1, 0.0, 282.1, 100.0, 1e6, '1', 1, -2.0, 0.001, 0.05},
      {2, 1.5, 230.0, 100.0, 1e6, '1', 2, -4.44, 0.0005, -0.04},
  });
  ASSERT_TRUE(write_curves(run()));
  const std::vector<std::string> out = lines_of(files().curves_name);
  // Header plus one separator and one row for each curve: a curve of a single datum still gets its
  // separator.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[1], " * * * * * * * * * * * Curve 1:");
  EXPECT_EQ(out[3], " * * * * * * * * * * * Curve 2:");
}

// A task at the capacity of 9,999 data, whose curves file (1.5 MB) and
// modified input (340 kB) are far larger than any block that the writers
// may take while large allocations are refused: each is still written whole.
TEST_F(ResultLayoutTest, FilesLargerThanAnyFreeBlockAreWrittenWhole) {
  std::vector<StoredDatum> data;
  // 9,998 data. The curve number 1 + (i - 1) / 1000 gives ten curves, the last of 998 data, and Vm
  // and Em change with i, so no two rows repeat.
  for (std::int32_t i = 1; i <= model::kDatumCapacity - 1; ++i) {
    data.push_back({1 + (i - 1) / 1000, 0.01 * i, 300.0 - 0.05 * i, 100.0, 1e6, '1', i,
                    -2.0 - 1e-3 * i, 1e-4, 0.01});
  }
  store_data(data);
  // Each case pairs a writer with the TaskFiles member holding its file name, so one loop covers
  // both files.
  struct Case {
    const char* what;
    bool (*write)(RunContext&);
    textio::TextField TaskFiles::*name;
  };
  // The captureless lambda converts to the function pointer and supplies write_modified_input's
  // second argument.
  const Case cases[] = {
      {"modified input", [](RunContext& r) { return write_modified_input(r, nullptr); },
       &TaskFiles::modified_input_name},
      {"curves", write_curves, &TaskFiles::curves_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An unrestricted write first gives the reference text.
    ASSERT_TRUE(c.write(run()));
    const std::string whole = text_of(files().*c.name);
    // Over 300,000 bytes is larger than the 256 kB limit below, so one block for the whole text
    // would be refused.
    ASSERT_GT(whole.size(), 300000u);
    // Removing the file makes the restricted write create it anew, so a leftover copy cannot pass
    // the comparison.
    fs::remove((files().*c.name).trimmed_string());
    {
      // Allocations above 256 KiB are refused only while this guard is alive.
      const quorim::testing::LargeAllocationsRefused refused(256 * 1024);
      ASSERT_TRUE(c.write(run()));
    }
    const std::string written = text_of(files().*c.name);
    // The size check gives a readable failure; content is compared with EXPECT_TRUE so that a
    // mismatch does not print megabytes of text.
    EXPECT_EQ(written.size(), whole.size());
    EXPECT_TRUE(written == whole);
  }
  EXPECT_TRUE(messages().empty());
}

// A name in a directory that does not exist cannot be created; a name that
// a device holds is refused and the device left alone.
TEST_F(ResultLayoutTest, AFileThatCannotBeWrittenIsNamedAndFails) {
  // The test first checks that this directory does not exist, so neither file in it can be
  // created.
  const std::string missing = "/quorim-missing-directory/task";
  ASSERT_FALSE(fs::exists("/quorim-missing-directory"));
  files().modified_input_name = textio::TextField(missing + ".cin");
  files().results_name = textio::TextField(missing + ".res");
  files().curves_name = textio::TextField("/dev/null");
  EXPECT_FALSE(write_modified_input(run(), nullptr));
  EXPECT_FALSE(write_results(run()));
  EXPECT_FALSE(write_curves(run()));
  // One message per failed call, in call order, each quoting the name as it was given.
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            " Cannot write the file \"" + missing + ".cin\".",
                            " Cannot write the file \"" + missing + ".res\".",
                            " Cannot write the file \"/dev/null\".",
                        }));
  // The refused write did not replace the device with a regular file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace quorim::run::result_files_test
