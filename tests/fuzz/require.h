// The promise checks of the fuzz targets: a broken one names itself on
// standard error and aborts, which the fuzzer reports with its input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quorim::fuzz {

inline void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

}  // namespace quorim::fuzz
