// The library's documented meaning of its completion code INFO: the digits
// I1 I2 I3 I4 I5 of INFO >= 5 name the problems found, INFO < 5 (and the
// last digit when I1 is 0) the reason why the iterations stopped.
#include <array>
#include <string>
#include <vector>

#include "odrpack/odrpack.h"

namespace quorim::odrpack {

// The text is built from the decimal digits of INFO. For example, 1213 has d1 0, so it reads
// "derivatives possibly not correct; the model rejected a parameter vector; problem is not full
// rank at solution; both sum of squares and parameter convergence".
std::string describe_info(std::int32_t info) {
  static constexpr std::array<const char*, 5> stop_reason{
      "no stopping condition", "sum of squares convergence", "parameter convergence",
      "both sum of squares and parameter convergence", "iteration limit reached"};
  if (info < 0) return "unknown completion code";
  // Codes 0 to 4 index the reasons directly.
  if (info < 5) return stop_reason[info];

  const int d1 = info / 10000 % 10, d2 = info / 1000 % 10, d3 = info / 100 % 10,
            d4 = info / 10 % 10, d5 = info % 10;
  std::vector<const char*> problems;
  auto add_if = [&](int digit, const char* text) {
    if (digit != 0) problems.push_back(text);
  };
  // Codes of six digits or more take the default branch. They and codes with d1 from 7 to 9 add
  // nothing, so they end as unknown.
  switch (info >= 100000 ? -1 : d1) {
    case 0:
      add_if(d2, "derivatives possibly not correct");
      add_if(d3, "the model rejected a parameter vector");
      add_if(d4, "problem is not full rank at solution");
      // The modulo keeps the index in 0..4, so a last digit of 7 reads as "parameter convergence".
      problems.push_back(stop_reason[d5 % 5]);
      break;
    case 1:
      add_if(d2, "N < 1");
      add_if(d3, "M < 1");
      add_if(d4, "NP < 1 or NP > N");
      add_if(d5, "NQ < 1");
      break;
    case 2:
      add_if(d2, "LDY and/or LDX incorrect");
      add_if(d3, "LDWE, LD2WE, LDWD and/or LD2WD incorrect");
      add_if(d4, "LDIFX, LDSTPD and/or LDSCLD incorrect");
      add_if(d5, "LWORK and/or LIWORK too small");
      break;
    case 3:
      add_if(d2, "STPB and/or STPD incorrect");
      add_if(d3, "SCLB and/or SCLD incorrect");
      add_if(d4, "WE incorrect");
      add_if(d5, "WD incorrect");
      break;
    case 4:
      problems.push_back("error in derivatives");
      break;
    case 5:
      problems.push_back("the model rejected a parameter vector the library needed");
      break;
    case 6:
      problems.push_back("numerical error detected");
      break;
    default:
      break;
  }
  // This also covers 10000, where d1 is 1 and every flag digit is 0.
  if (problems.empty()) return "unknown completion code";
  std::string text = problems.front();
  for (std::size_t k = 1; k < problems.size(); ++k) text += std::string("; ") + problems[k];
  return text;
}

// True only for five-digit codes whose first digit is 1 to 5, that is 10000 to 59999.
bool made_no_estimate(std::int32_t info) { return info >= 10000 && info < 60000; }

}  // namespace quorim::odrpack
