// Free-form (list-directed) input with the semantics of a Fortran
// list-directed READ as gfortran has them.
//
// One read() is one READ statement: it starts at the beginning of the next
// line, takes values separated by blanks, commas or line ends (continuing onto
// following lines while values are still wanted, passing over empty lines),
// and when it is complete the rest of its last line is passed over.  A "/"
// ends the statement and leaves the items not yet read at their presets; a
// null value (",,", or "2*") leaves its item at its preset too.  Repeat counts
// ("3*1.0") are honoured.  A CR before the LF is ignored.  A real must be
// finite: NaN, Inf and numbers beyond the range of a double are values that
// cannot be read.  A line longer than kMaxLineLength (1 MiB) is a value that
// cannot be read for the READ that meets it; the reader keeps no more than
// that of any line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <string>
#include <variant>

namespace quorim::textio {

inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

enum class ReadStatus {
  ok,            // every item was read, or a "/" ended the record
  end_of_input,  // the input ended before the record was complete
  bad_value,     // a value could not be read as the type of its item
};

// One item of a READ: the variable that receives the value.  Its current
// value is the preset that a missing or null value keeps.
using ReadItem = std::variant<double*, std::int32_t*, bool*, std::string*>;

class FreeFormReader {
 public:
  explicit FreeFormReader(std::istream& input);

  // One READ statement over the given items.  Items read before an end of
  // input or a bad value keep what was read.
  ReadStatus read(std::initializer_list<ReadItem> items);

  // A READ without items: passes over one whole line of the input, whatever
  // it holds and however long.  Returns end_of_input when there was no line
  // left.
  ReadStatus skip_line();

  // Number of lines of the input taken so far (by reads and skips).
  int lines_taken() const { return lines_taken_; }

 private:
  bool next_line();

  std::istream& input_;
  std::string line_;
  std::size_t pos_ = 0;
  bool line_open_ = false;  // line_ holds the current line, its end not yet taken
  int lines_taken_ = 0;
  bool overlong_ = false;  // the current READ met a line longer than kMaxLineLength
};

// Reads one double from a text by the same rules (the whole text is one
// record).  Returns false when the text holds no readable double.
bool read_double_from_text(const std::string& text, double& value);

// Reads one integer from a text by the same rules.  Returns false when the
// text holds no readable integer.
bool read_integer_from_text(const std::string& text, std::int32_t& value);

}  // namespace quorim::textio
