/*
 * Tests that format_time_stamp writes a fixed 24-character layout with zero-padded day, hour,
 * minute and second, and that time_stamp_now follows the same layout. It also tests that TextField
 * pads text with blanks to kLength, cuts longer text, trims trailing blanks and compares the
 * padded forms.
 */
#include <gtest/gtest.h>

#include <string>

#include "textio/text_field.h"
#include "textio/time_stamp.h"

namespace quorim::textio {
namespace {

// tm_year counts from 1900 and tm_mon from 0, so 2026 and 12 are stored as 126 and 11; the weekday
// is passed in rather than derived from the date.
std::tm local_time(int year, int month, int day, int hour, int minute, int second, int weekday) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  time.tm_wday = weekday;
  return time;
}

TEST(TimeStamp, HasTwentyFourCharactersWithZeroPaddedFields) {
  EXPECT_EQ(format_time_stamp(local_time(2026, 12, 16, 2, 5, 51, 3)), "Wed Dec 16 02:05:51 2026");
  EXPECT_EQ(format_time_stamp(local_time(2007, 3, 4, 23, 0, 9, 0)), "Sun Mar 04 23:00:09 2007");
  EXPECT_EQ(format_time_stamp(local_time(1999, 1, 1, 0, 0, 0, 5)), "Fri Jan 01 00:00:00 1999");
  EXPECT_EQ(format_time_stamp(local_time(2030, 6, 30, 12, 59, 59, 6)), "Sat Jun 30 12:59:59 2030");

  // The current time: names from the tables, digits where digits belong.
  const std::string now = time_stamp_now();
  ASSERT_EQ(now.size(), 24u) << now;
  EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(now.substr(0, 3)), std::string::npos) << now;
  EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(now.substr(4, 3)),
            std::string::npos)
      << now;
  // A '9' position must hold a digit and a '_' position may hold any character; every other
  // position must match exactly.
  const std::string shape = "___ ___ 99 99:99:99 9999";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '9') {
      EXPECT_TRUE(now[i] >= '0' && now[i] <= '9') << now;
    } else if (shape[i] != '_') {
      EXPECT_EQ(now[i], shape[i]) << now;
    }
  }
}

TEST(TextField, PadsCutsTrimsAndComparesPadded) {
  const TextField empty;
  EXPECT_EQ(empty.full(), std::string(TextField::kLength, ' '));
  EXPECT_EQ(empty.trimmed(), "");

  const TextField task("task.tid");
  EXPECT_EQ(task.full().size(), TextField::kLength);
  EXPECT_EQ(task.trimmed(), "task.tid");
  EXPECT_EQ(TextField(" a b  ").trimmed_string(), " a b");
  // Padding makes trailing blanks irrelevant, while a leading blank changes the field.
  EXPECT_TRUE(TextField("-") == TextField("-   "));
  EXPECT_FALSE(TextField("-") == TextField(" -"));
  EXPECT_FALSE(TextField("task.tid") == TextField("task.cin"));

  const std::string long_text(300, 'n');
  // Text of 300 characters keeps only its first kLength.
  EXPECT_EQ(TextField(long_text).trimmed(), long_text.substr(0, TextField::kLength));

  EXPECT_EQ(trim_right("name   "), "name");
  EXPECT_EQ(trim_right("   "), "");
  EXPECT_EQ(trim_right(""), "");
}

}  // namespace
}  // namespace quorim::textio
