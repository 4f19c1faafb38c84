/*
 * Checks the names, starting contents and storage layout of ParameterTable. expected_name gives
 * the padded name each 1-based slot should carry: slots 1 to 30 come from the global list, later
 * slots from four names per curve, and in ph mode slots 2, 3, 4 and 6 are renamed. expect_names
 * compares every slot up to kParameterCount. The tests switch the mode there and back, then show
 * that slot accessors write straight into the arrays that values() and flags() return.
 */
#include "model/parameter_table.h"

#include <gtest/gtest.h>

#include <string>

namespace quorim::model {
namespace {

// Names are compared exactly, padding included, so each entry is eight characters wide; k = 35,
// for example, gives curves[4], the first name of curve 2.
std::string expected_name(int k, MeasurementMode mode) {
  static const char* const globals[] = {"     pKw", "      E0", "ln10RTzF", "      JH", "    x_JH",
                                        "     JOH", "   y_JOH", "RESERVED", "RESERVED", "RESERVED",
                                        "RESERVED", "RESERVED", "RESERVED", "RESERVED", "RESERVED",
                                        "RESERVED", "RESERVED", "  C_base", "   C_CO3", "lgB1_CO3",
                                        "lgB2_CO3", "  lgB1_A", "  lgB2_A", "  lgB3_A", "  lgB4_A",
                                        "  lgB5_A", "  lgB6_A", "  lgB7_A", "  lgB8_A", "  lgB9_A"};
  static const char* const curves[] = {
      "   V0_c1", " +TH0_c1", "  TA0_c1", " Shft_c1", "   V0_c2", " +TH0_c2", "  TA0_c2",
      " Shft_c2", "   V0_c3", " +TH0_c3", "  TA0_c3", " Shft_c3", "   V0_c4", " +TH0_c4",
      "  TA0_c4", " Shft_c4", "   V0_c5", " +TH0_c5", "  TA0_c5", " Shft_c5", "   V0_c6",
      " +TH0_c6", "  TA0_c6", " Shft_c6", "   V0_c7", " +TH0_c7", "  TA0_c7", " Shft_c7",
      "   V0_c8", " +TH0_c8", "  TA0_c8", " Shft_c8", "   V0_c9", " +TH0_c9", "  TA0_c9",
      " Shft_c9", "  V0_c10", "+TH0_c10", " TA0_c10", "Shft_c10"};
  if (mode == MeasurementMode::ph) {
    if (k == 2) return "      Id";
    if (k == 3) return "       m";
    if (k == 4) return "    JH^p";
    if (k == 6) return "   JOH^p";
  }
  // Slot k maps to index k-1 of the global list or k-31 of the curve list, so k = 31 is curves[0]
  // and k = 70 is curves[39].
  return k <= 30 ? globals[k - 1] : curves[k - 31];
}

void expect_names(const ParameterTable& table, MeasurementMode mode) {
  for (int k = 1; k <= kParameterCount; ++k) {
    EXPECT_EQ(table.name(k), expected_name(k, mode)) << "slot " << k;
  }
}

TEST(ParameterTable, NamesOfAllSlotsInBothModesAndBack) {
  ParameterTable table;
  expect_names(table, MeasurementMode::mv);
  table.set_mode_names(MeasurementMode::ph);
  expect_names(table, MeasurementMode::ph);
  table.set_mode_names(MeasurementMode::mv);
  expect_names(table, MeasurementMode::mv);
}

TEST(ParameterTable, StartsWithZeroValuesAndFlagsInContiguousArrays) {
  ParameterTable table;
  for (int k = 1; k <= kParameterCount; ++k) {
    EXPECT_EQ(table.value(k), 0.0);
    EXPECT_EQ(table.flag(k), 0);
  }
  // A curve's four slots start at 31 + 4(c-1), so curve 10 starts at slot 67, stored at index 66,
  // and its Shft is slot 70 at index 69.
  table.value(slot::V0(10)) = 25.0;
  table.flag(slot::Shft(10)) = 1;
  EXPECT_EQ(table.values()[66], 25.0);
  EXPECT_EQ(table.flags()[69], 1);
}

}  // namespace
}  // namespace quorim::model
