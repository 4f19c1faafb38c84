// Starts the fit library before a benchmark's timing, as the first fit of a
// run does.
#pragma once

#include <stdexcept>
#include <string>

#include "odrpack/odrpack.h"

namespace quorim::bench {

inline void start_library() {
  std::string why;
  if (!odrpack::library_available(why)) throw std::runtime_error(why);
}

}  // namespace quorim::bench
