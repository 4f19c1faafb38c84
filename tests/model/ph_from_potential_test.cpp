#include "model/ph_from_potential.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/curve_potential.h"
#include "model_fixture.h"

namespace quorim::model {
namespace {

TEST(PhFromPotential, InvertsTheElectrodeEquationOfTheCurvePotentialWithJunctionTerms) {
  // Strong-acid solutions from p[H] 1.3 to 12.7, whose potentials carry
  // large junction terms of both kinds.
  testing::Task task;
  testing::set_electrode(task);
  task.table.value(slot::JH) = 400.0;
  task.table.value(slot::JOH) = -900.0;
  task.table.value(slot::V0(1)) = 1.0;
  for (double th = 0.05; th > -0.05; th -= 0.0013) {
    task.table.value(slot::TH0(1)) = th;
    task.derive();
    const double e = curve_potential(task.state, 0.0, 1, 1);
    const double ph = -task.state.lgh_point[0];
    double e_out = 0.0;
    const double found =
        ph_from_potential(e, task.state.kw, 400.0, 59.16, 400.0, 1.0, -900.0, 1.0, e_out);
    EXPECT_NEAR(found, ph, 1e-4) << "TH = " << th;
    EXPECT_NEAR(e_out, 400.0 - 59.16 * found, 1e-9);
    const double h = std::pow(10.0, -ph);
    EXPECT_NEAR(e_out, e - 400.0 * h + 900.0 * task.state.kw / h, 59.16 * 1e-4);
  }
}

TEST(PhFromPotential, WithoutJunctionTermsTheStartIsTheAnswer) {
  struct Case {
    double e, e0, s, ph;
  };
  const Case cases[] = {{-110.0, 400.0, 59.16, 510.0 / 59.16},
                        {400.0, 400.0, 59.16, 0.0},
                        {7.25, 0.0, -1.0, 7.25},  // a pH reading with intercept 0 and slope -1
                        {4.1, 0.05, -0.98, 4.05 / 0.98}};
  for (const Case& c : cases) {
    double e_out = 0.0;
    const double ph = ph_from_potential(c.e, 1e-14, c.e0, c.s, 0.0, 1.0, 0.0, 1.0, e_out);
    EXPECT_NEAR(ph, c.ph, 1e-12) << c.e;
    EXPECT_NEAR(e_out, c.e, 1e-11) << c.e;
  }
}

TEST(PhFromPotential, GivesUpAfterALongRunOfTriesAndReturnsWhatItHas) {
  // A slope of 0.002 per decade puts the start at h = 1e250 while the
  // acidic junction term puts the answer near h = 0.5; the downward run
  // stops after 100000 tries of 0.002 decades, at h = 1e50.
  double e_out = 0.0;
  const double ph = ph_from_potential(0.5, 1e-14, 0.0, 0.002, 1.0, 1.0, 0.0, 1.0, e_out);
  EXPECT_NEAR(ph, -50.0, 1e-6);
  EXPECT_NEAR(e_out, 0.1, 1e-6);
}

TEST(PhFromPotential, ReturnsForAZeroSlope) {
  double e_out = 0.0;
  const double ph = ph_from_potential(100.0, 1e-14, 400.0, 0.0, 30.0, 1.0, -20.0, 1.0, e_out);
  EXPECT_FALSE(std::isfinite(ph));
}

}  // namespace
}  // namespace quorim::model
