// A task as the independent NumPy fit (tests/run/fit_reference.py) reads it:
// numbers as C hexadecimal floats.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "run/run_context.h"

namespace quorim::run {

// Layout: the datum count, acid count and fd_step, then a line of nh values. After that come 70
// lines of value and flag, then one line per datum with curve, vm, em, we, wd and ifixx.
inline void write_reference_task(const RunContext& r, const std::filesystem::path& path) {
  std::ofstream out(path);
  auto hex = [](double v) {
    char text[64];
    // %a writes the exact binary value, for example 0.1 as 0x1.999999999999ap-4, so both programs
    // start from identical doubles.
    std::snprintf(text, sizeof text, "%a", v);
    return std::string(text);
  };
  out << r.data.n_data << ' ' << r.model.n_acid << ' ' << hex(r.model.fd_step) << '\n';
  for (double nh : r.model.nh) out << hex(nh) << ' ';
  out << '\n';
  for (int k = 1; k <= 70; ++k) {
    out << hex(r.parameters.value(k)) << ' ' << r.parameters.flag(k) << '\n';
  }
  for (int i = 0; i < r.data.n_data; ++i) {
    out << r.curve_of[i] << ' ' << hex(r.data.vm[i]) << ' ' << hex(r.data.em[i]) << ' '
        << hex(r.data.we[i]) << ' ' << hex(r.data.wd[i]) << ' ' << r.data.ifixx[i] << '\n';
  }
}

}  // namespace quorim::run
