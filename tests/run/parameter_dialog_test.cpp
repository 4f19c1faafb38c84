/*
 * Tests two helpers of the parameter dialog. rebuild_parameter_list turns a parameter table and
 * the acid and curve counts into a '|'-separated list text, a map from list position to slot, and
 * the name and value texts of the selected entry. read_initial_value takes typed text and accepts
 * it only as a plain decimal number. The expected strings fix the item format: a two-wide slot
 * number, the slot's name, the value in exponent form with six decimals, and "(fitted)" or
 * "(fixed)" from the flag.
 */
#include "run/parameter_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorim::run {
namespace {

// Splits at every '|'. Text without a bar gives one item, so "a|b" gives {"a", "b"} and "" gives
// {""}.
std::vector<std::string> items_of(const std::string& list_text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = list_text.find('|', start);
    items.push_back(list_text.substr(start, bar - start));
    if (bar == std::string::npos) return items;
    start = bar + 1;
  }
}

// Sets values only; flags stay as a new table has them.
model::ParameterTable table_with(std::initializer_list<std::pair<int, double>> values) {
  model::ParameterTable table;
  for (const auto& [k, v] : values) table.value(k) = v;
  return table;
}

TEST(ParameterDialogList, ShowsTheTasksParametersInSlotOrder) {
  model::ParameterTable table = table_with({{1, 14.0}, {2, -401.5}});
  table.flag(2) = 1;
  ParameterDialogState state;
  state.acid_count = 0;
  state.curve_count = 1;
  rebuild_parameter_list(state, table);
  const auto items = items_of(state.list_text);
  // With no acids and one curve, 13 entries: slots 1 to 4, 6, 18 to 21 and 31 to 34. Each added
  // curve brings four slots and each acid one.
  ASSERT_EQ(items.size(), 13u);
  EXPECT_EQ(state.shown_count, 13);
  EXPECT_EQ(items[0], "Parameter  1: pKw=  1.400000E+01 (fixed)");
  EXPECT_EQ(items[1], "Parameter  2: E0= -4.015000E+02 (fitted)");
  EXPECT_EQ(items[12], "Parameter 34: Shft_c1=  0.000000E+00 (fixed)");
  const std::vector<int> slots = {1, 2, 3, 4, 6, 18, 19, 20, 21, 31, 32, 33, 34};
  for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(state.list_map[k], slots[k]);
  EXPECT_EQ(state.name_text, "pKw");
  EXPECT_EQ(state.value_text, "  1.400000E+01");

  // selected_position counts from 1: position 10 is list_map[9], slot 22, the first acid, named
  // lgB1_A.
  state.acid_count = 9;
  state.curve_count = 10;
  state.selected_position = 10;
  rebuild_parameter_list(state, table);
  // 9 general slots, 9 acids and 10 curves of 4 give 58 entries; the last curve's fourth slot is
  // 31 + 4 * 9 + 3 = 70.
  EXPECT_EQ(items_of(state.list_text).size(), 58u);
  EXPECT_EQ(state.list_map[9], 22);
  EXPECT_EQ(state.name_text, "lgB1_A");
  EXPECT_EQ(items_of(state.list_text)[57], "Parameter 70: Shft_c10=  0.000000E+00 (fixed)");

  // In pH mode, slot 2 shows as Id and slot 4 as JH^p.
  table.set_mode_names(model::MeasurementMode::ph);
  table.flag(4) = 2;  // any nonzero flag is fitted
  state.acid_count = 0;
  state.curve_count = 1;
  state.selected_position = 4;
  rebuild_parameter_list(state, table);
  EXPECT_EQ(items_of(state.list_text)[1], "Parameter  2: Id= -4.015000E+02 (fitted)");
  EXPECT_EQ(items_of(state.list_text)[3], "Parameter  4: JH^p=  0.000000E+00 (fitted)");
  EXPECT_EQ(state.name_text, "JH^p");
}

TEST(ParameterDialogEntry, AcceptsPlainNumbersOnly) {
  struct Case {
    std::string text;
    bool accepted;
    double value;
  };
  // Accepted: an optional sign, digits with at most one point, an optional e or E exponent with a
  // sign, and surrounding blanks. Rejected: commas, inner blanks, a second point or exponent, a
  // fractional exponent, doubled signs, a d exponent, and empty or blank text.
  for (const Case& c :
       {Case{"1.5e-3", true, 1.5e-3}, Case{" -2.5E+04 ", true, -2.5e4}, Case{"+.5", true, 0.5},
        Case{"12", true, 12.0}, Case{"1,5", false, 0}, Case{"1 5", false, 0},
        Case{"1.2.3", false, 0}, Case{"1e5e3", false, 0}, Case{"1e5.0", false, 0},
        Case{"--1", false, 0}, Case{"1e+-5", false, 0}, Case{"1d5", false, 0},
        Case{"abc", false, 0}, Case{"", false, 0}, Case{"   ", false, 0}}) {
    // The value is checked only for accepted text; what a rejected call leaves in it is not
    // tested.
    double value = -99.0;
    EXPECT_EQ(read_initial_value(c.text, value), c.accepted) << "'" << c.text << "'";
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace quorim::run
