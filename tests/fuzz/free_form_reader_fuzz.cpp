// libFuzzer target for the free-form reader.  The first byte chooses the
// items of each read (two bits per item: real, integer, logical, text); the
// rest is the input.  Besides the sanitizers' checks it asserts what every
// read must keep: each read that is not at the end takes at least one line,
// no more lines than the input holds, and a number written as E24.16 reads
// back as the same double.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "textio/fixed_format.h"
#include "textio/free_form_reader.h"

namespace {

using quorim::textio::FreeFormReader;
using quorim::textio::ReadStatus;

void check(bool condition) {
  if (!condition) std::abort();
}

int count_lines(const std::string& text) {
  if (text.empty()) return 0;
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines + (text.back() != '\n');
}

void read_all(const std::string& text, unsigned pattern) {
  std::istringstream input(text);
  FreeFormReader reader(input);
  const int lines = count_lines(text);
  double real[2] = {-1, -1};
  std::int32_t integer[2] = {0, 0};
  bool logical[2] = {false, true};
  std::string word[2] = {"preset", "-"};
  for (int turn = 0; turn <= lines + 1; ++turn) {
    const int before = reader.lines_taken();
    ReadStatus status;
    switch (pattern % 8) {
      case 0:
        status = reader.read({&real[0], &real[1], &integer[0]});
        break;
      case 1:
        status = reader.read({&integer[0], &integer[1]});
        break;
      case 2:
        status = reader.read({&logical[0], &real[0], &logical[1]});
        break;
      case 3:
        status = reader.read({&word[0], &word[1]});
        break;
      case 4:
        status = reader.read({&real[0], &word[0], &integer[1], &logical[0]});
        break;
      case 5:
        status = reader.skip_line();
        break;
      case 6:
        status = reader.read({});
        break;
      default:
        status = reader.read({&real[0]});
        break;
    }
    pattern = pattern / 8 + (pattern % 8) * 32;  // rotate through the choices
    check(reader.lines_taken() <= lines);
    if (status == ReadStatus::end_of_input) {
      check(reader.lines_taken() == lines);
      return;
    }
    check(reader.lines_taken() > before);
  }
  check(false);  // every read takes a line: the input must have ended
}

void round_trip(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return;
  double value;
  std::memcpy(&value, data, sizeof value);
  if (!std::isfinite(value)) return;
  const std::string field = quorim::textio::format_exponent(value, 24, 16);
  check(field.size() == 24);
  double back = 0;
  check(quorim::textio::read_double_from_text(field, back));
  check(back == value);
  check(quorim::textio::format_fixed(value, 12, 4).size() == 12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  read_all(text, data[0]);
  double value = 0;
  quorim::textio::read_double_from_text(text, value);
  std::int32_t count = 0;
  quorim::textio::read_integer_from_text(text, count);
  round_trip(data, size);
  return 0;
}
