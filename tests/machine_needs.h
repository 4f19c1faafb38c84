// What a test needs of the machine it runs on: an X display, root.  A test
// that finds it missing is skipped, but fails under CI (CI=true), so that a CI
// run cannot pass with such tests left out.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quorim::machine_needs {

inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Window tests run in parallel processes share one display, pointer and
// keyboard focus, so each process holds the display's lock file until it ends
// (its children inherit the lock).
inline void hold_display_lock() {
  if (std::getenv("QUORIM_X_LOCK_HELD")) return;
  std::string name = std::string("/tmp/quorim-x-display") + std::getenv("DISPLAY") + ".lock";
  std::replace(name.begin() + 5, name.end(), ':', '-');
  const int fd = open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) flock(fd, LOCK_EX);  // released when the process ends
  setenv("QUORIM_X_LOCK_HELD", "1", 1);
}

}  // namespace quorim::machine_needs

// Ends the test unless `available`: skipped with `reason`, or failed under CI.
#define REQUIRE_OR_SKIP(available, reason)                                          \
  do {                                                                              \
    if (!(available)) {                                                             \
      if (::quorim::machine_needs::in_ci()) GTEST_FAIL() << reason << " (CI=true)"; \
      GTEST_SKIP() << reason;                                                       \
    }                                                                               \
  } while (false)

#define REQUIRE_DISPLAY_OR_SKIP(available) \
  REQUIRE_OR_SKIP(available, "no X display (DISPLAY unset or unreachable)")
