// The texts of the result box of a plot file.
#include <gtest/gtest.h>

#include "run/window/result_box.h"
#include "textio/text_field.h"

namespace quorim::run {
namespace {

using model::MeasurementMode;
namespace slot = model::slot;

// The version text keeps at most 234 characters of the version after its 22-character prefix, so
// the whole text is at most 256 characters. The time text gets a leading " at ", and the trailing
// blanks of the task name are dropped.
TEST(ResultBox, NamesTheVersionTheMomentAndTheTask) {
  EXPECT_EQ(result_box_version_text(textio::TextField("Quorim v1.32a-20070323").full()),
            "Results calculated by Quorim v1.32a-20070323");
  // Only the first 234 characters of the version field fit the text.
  const std::string long_version(300, 'v');
  EXPECT_EQ(result_box_version_text(long_version),
            "Results calculated by " + std::string(234, 'v'));
  EXPECT_EQ(result_box_time_text("Fri Mar 23 10:15:00 2007"), " at Fri Mar 23 10:15:00 2007");
  EXPECT_EQ(result_box_task_text("acetic   "), "TASKNAME: acetic");
}

// Each uncertainty is split into a mantissa and a signed two-digit exponent. The last term depends
// on the mode: mv gives E with two decimals in mV, and ph gives pH with four decimals. A value
// that does not fit turns both the mantissa and the exponent into asterisks.
TEST(ResultBox, WritesTheUncertaintiesAsMantissaAndExponent) {
  EXPECT_EQ(result_box_uncertainties_text(0.001, 0.002, 0.1, MeasurementMode::mv),
            "Uncertainties: V/cm[3$=1.0[.$10[-03$ or 2.0[.$10[-03.$V]m$; E= 0.10 mV");
  EXPECT_EQ(result_box_uncertainties_text(2.5, 0.001, 0.005, MeasurementMode::ph),
            "Uncertainties: V/cm[3$=2.5[.$10[+00$ or 1.0[.$10[-03.$V]m$; pH=0.0050");
  // A negative value does not fit E7.1.
  EXPECT_EQ(result_box_uncertainties_text(-0.001, 0.001, 0.1, MeasurementMode::mv),
            "Uncertainties: V/cm[3$=***[.$10[***$ or 1.0[.$10[-03.$V]m$; E= 0.10 mV");
}

// The same four slots are written with labels and precision that depend on the mode. In mv, E0 has
// two decimals, the slope three and the J terms one. In ph, the first value has four decimals, the
// slope five and the J terms three.
TEST(ResultBox, WritesTheCellParametersOfEitherMode) {
  model::ParameterTable p;
  p.value(slot::E0) = 401.23;
  p.value(slot::slope) = 59.16;
  p.value(slot::JH) = -12.34;
  p.value(slot::JOH) = 45.6;
  EXPECT_EQ(result_box_cell_text(p, MeasurementMode::mv),
            "E'=  401.23 mV, m]E$= 59.160, (J]H$,J]OH$)=( -12.3,  45.6) mV/M");
  p.value(slot::E0) = 0.0123;
  p.value(slot::slope) = -1.0;
  p.value(slot::JH) = 0.5;
  p.value(slot::JOH) = -0.25;
  EXPECT_EQ(result_box_cell_text(p, MeasurementMode::ph),
            "I]d$= 0.0123, m]p$=-1.00000, (J[p$]H$,J[p$]OH$)=( 0.500,-0.250) M[-1$");
}

// pKw 13.78672 rounds to three decimals, but 100.0 is too wide for its six columns and becomes six
// asterisks. A zero carbonate concentration is written with the exponent +00.
TEST(ResultBox, CutsTheBaseAndCarbonateFieldsIntoMantissaAndExponent) {
  model::ParameterTable p;
  p.value(slot::pKw) = 13.78672;
  p.value(slot::C_base) = 0.1;
  p.value(slot::C_CO3) = 0.002;
  EXPECT_EQ(result_box_titrant_text(p),
            "pK]w$=13.787, c]b$= 1.0000[.$10[-01$ M, c]CO]3$][2-$= 2.000[.$10[-03$ M");
  p.value(slot::pKw) = 100.0;
  p.value(slot::C_base) = 0.09876;
  p.value(slot::C_CO3) = 0.0;
  EXPECT_EQ(result_box_titrant_text(p),
            "pK]w$=******, c]b$= 9.8760[.$10[-02$ M, c]CO]3$][2-$= 0.000[.$10[+00$ M");
}

// The acid constants 1 to 9 are set to 9.5 down to 1.5. Only the first four are written: the first
// without a leading comma (29 characters) and the others with one (31 each). A count above four
// appends ", ...", giving 29 + 3*31 + 5 = 127 characters.
TEST(ResultBox, ListsAtMostFourAcidConstants) {
  model::ParameterTable p;
  for (int j = 1; j <= 9; ++j) p.value(slot::acid(j)) = 10.5 - j;
  const std::string b1 = "lg]]] $#b#]1$^C-3^[A$=  9.500";
  const std::string b2 = ", lg]]] $#b#]2$^C-3^[A$=  8.500";
  const std::string b3 = ", lg]]] $#b#]3$^C-3^[A$=  7.500";
  const std::string b4 = ", lg]]] $#b#]4$^C-3^[A$=  6.500";
  EXPECT_EQ(result_box_acid_text(p, 0), "");
  EXPECT_EQ(result_box_acid_text(p, 1), b1);
  EXPECT_EQ(b1.size(), 29u);
  EXPECT_EQ(b2.size(), 31u);
  EXPECT_EQ(result_box_acid_text(p, 4), b1 + b2 + b3 + b4);
  EXPECT_EQ(result_box_acid_text(p, 9), b1 + b2 + b3 + b4 + ", ...");
  EXPECT_EQ(result_box_acid_text(p, 9).size(), 127u);
}

}  // namespace
}  // namespace quorim::run
