// p[H] of a measured potential (or pH reading) by inverting the electrode
// equation with both junction terms.
#pragma once

namespace quorim::model {

// Returns -log10[H+] at which E = E0 + S log10 h + JH h^a + JOH (Kw/h)^b is
// met best (pattern search on log10 h); e_out receives E0 + S log10 h, the
// potential without junction terms.
double ph_from_potential(double e, double kw, double e0, double s, double jh, double a, double joh,
                         double b, double& e_out);

}  // namespace quorim::model
