// The measurement mode from the span of the measured values, its parameter
// names, and the check of the fitted shifts.
#include <string>
#include <vector>

#include "model/parameter_table.h"
#include "task_input_fixture.h"

namespace quorim::run::task_input_test {
namespace {

namespace slot = model::slot;

struct ModeCase {
  const char* low;
  const char* high;
  model::MeasurementMode mode;
};

TEST_F(TaskInputTest, SpanOfAtMost30IsPhMode) {
  // The span is taken over the measured values of both curves together. 34.0 - 4.0 = 30 still
  // gives pH, while 30.01 gives mV. Signs do not matter: -20 to 10 also spans 30.
  const std::vector<ModeCase> cases = {
      {"4.0", "34.0", model::MeasurementMode::ph},
      {"4.0", "34.01", model::MeasurementMode::mv},
      {"-20", "10", model::MeasurementMode::ph},
      {"-320", "-20", model::MeasurementMode::mv},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string(c.low) + " to " + c.high);
    Task t;
    t.curve()
        .lines({std::string("1.0 ") + c.high + " /", "-1.0 /"})
        .curve()
        .lines({std::string("2.0 ") + c.low + " /", "-0.5 /"});
    ASSERT_TRUE(read_and_detect(t));
    EXPECT_EQ(run().mode, c.mode);
    const model::ParameterTable& p = run().parameters;
    // The names are padded to eight characters and change with the mode; pKw keeps its name in
    // both.
    if (c.mode == model::MeasurementMode::ph) {
      EXPECT_EQ(p.name(slot::E0), "      Id");
      EXPECT_EQ(p.name(slot::slope), "       m");
      EXPECT_EQ(p.name(slot::JH), "    JH^p");
      EXPECT_EQ(p.name(slot::JOH), "   JOH^p");
    } else {
      EXPECT_EQ(p.name(slot::E0), "      E0");
      EXPECT_EQ(p.name(slot::slope), "ln10RTzF");
      EXPECT_EQ(p.name(slot::JH), "      JH");
      EXPECT_EQ(p.name(slot::JOH), "     JOH");
    }
    EXPECT_EQ(p.name(slot::pKw), "     pKw");
    EXPECT_TRUE(messages().empty());
  }
}

struct ShiftCase {
  const char* e0_flag;
  std::vector<const char*> shift_flags;
  bool ph;
  const char* message;  // nullptr: accepted
};

TEST_F(TaskInputTest, RefusesE0FittedWithEveryShift) {
  const char* const kMv = " The E0 and all the shift parameters cannot be fitted together!";
  const char* const kPh = " The Id and all the shift parameters cannot be fitted together!";
  // A refusal needs the E0 flag positive and every curve's shift flag positive, whatever their
  // values, as with 2 against 5, 3 and 1. A 0 or -1 in any shift flag, or in the E0 flag, lets the
  // task pass. The pH message names Id.
  const std::vector<ShiftCase> cases = {
      {"1", {"1", "1", "1"}, false, kMv},      {"2", {"5", "3", "1"}, false, kMv},
      {"1", {"1", "1", "1"}, true, kPh},       {"1", {"1", "0", "1"}, false, nullptr},
      {"0", {"1", "1", "1"}, false, nullptr},  {"-1", {"1", "1", "1"}, false, nullptr},
      {"1", {"1", "1", "-1"}, false, nullptr},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(std::string("E0 ") + c.e0_flag + (c.message ? "" : ", accepted"));
    Task t;
    t.head[Task::kE0] = std::string("400 ") + c.e0_flag + " /";
    for (std::size_t k = 0; k < c.shift_flags.size(); ++k) {
      t.curve("0", std::string("0 ") + c.shift_flags[k] + " /");
      if (c.ph) {
        t.lines({"1.0 7.0 /", "2.0 8.0 /", "-1.0 /"});
      } else {
        t.lines({"1.0 -100 /", "2.0 -200 /", "-1.0 /"});
      }
    }
    // The last curve ends with -0.5 instead of -1.0, so no further curve is expected.
    t.body.back() = "-0.5 /";
    ASSERT_TRUE(read(t));
    // read_task_input accepts these flags; only detect_measurement_mode refuses them.
    EXPECT_EQ(detect_measurement_mode(run()), c.message == nullptr);
    EXPECT_EQ(messages(),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace quorim::run::task_input_test
