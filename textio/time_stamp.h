// The 24-character time stamp of progress lines and plot files:
// "Wed Dec 16 02:05:51 2026" (weekday, month, two-digit day, hh:mm:ss, year).
#pragma once

#include <ctime>
#include <string>

namespace quorim::textio {

std::string format_time_stamp(const std::tm& local_time);
std::string time_stamp_now();

}  // namespace quorim::textio
