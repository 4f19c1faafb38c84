#include "textio/time_stamp.h"

#include <cstdio>

namespace quorim::textio {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int wrapped(int value, int count) { return ((value % count) + count) % count; }

}  // namespace

// Built by hand rather than with strftime so that the names stay English
// whatever locale a window toolkit has set.
std::string format_time_stamp(const std::tm& local_time) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d",
                kWeekdays[wrapped(local_time.tm_wday, 7)], kMonths[wrapped(local_time.tm_mon, 12)],
                local_time.tm_mday, local_time.tm_hour, local_time.tm_min, local_time.tm_sec,
                local_time.tm_year + 1900);
  return text;
}

std::string time_stamp_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return format_time_stamp(local);
}

}  // namespace quorim::textio
