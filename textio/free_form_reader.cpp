#include "textio/free_form_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace quorim::textio {

namespace {

constexpr int kEnd = -1;    // no line left in the input
constexpr int kEol = '\n';  // the end of the current line

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_separator(int c) { return is_blank(c) || c == ',' || c == '/' || c == kEol || c == kEnd; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// One line of the input into `line`, without its LF and a CR before it;
// false when no line is left.  A line longer than kMaxLineLength is passed
// over to its end and leaves `line` empty, with `overlong` set.
bool read_line(std::istream& input, std::string& line, bool& overlong) {
  line.clear();
  std::streambuf* buffer = input.rdbuf();
  if (!input.good() || buffer == nullptr) return false;
  bool any = false;
  for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
    any = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > kMaxLineLength) overlong = true;
      if (overlong) line.clear();
      return true;
    }
    // One character beyond the limit may be the CR of a CR LF.
    if (line.size() <= kMaxLineLength) {
      line.push_back(static_cast<char>(c));
    } else {
      overlong = true;
    }
  }
  input.setstate(std::ios::eofbit);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineLength) overlong = true;
  if (overlong) line.clear();
  return any;
}

// Walks the input character by character across lines.  A line, once taken,
// shows its characters and then one end-of-line mark; taking that mark closes
// the line, and the next look fetches the following line.
class Cursor {
 public:
  Cursor(std::istream& input, std::string& line, std::size_t& pos, bool& open, int& taken,
         bool& overlong)
      : input_(input), line_(line), pos_(pos), open_(open), taken_(taken), overlong_(overlong) {}

  // Takes the next line.  An over-long line is taken (to its end) but shows
  // nothing: the input looks ended until the READ is over.
  bool fetch() {
    pos_ = 0;
    open_ = false;
    if (overlong_ || !read_line(input_, line_, overlong_)) {
      line_.clear();
      return false;
    }
    ++taken_;
    if (overlong_) return false;
    open_ = true;
    return true;
  }

  int peek() {
    if (!open_ && !fetch()) return kEnd;
    return pos_ < line_.size() ? static_cast<unsigned char>(line_[pos_]) : kEol;
  }

  int get() {
    const int c = peek();
    if (c == kEol) {
      open_ = false;
    } else if (c != kEnd) {
      ++pos_;
    }
    return c;
  }

  // Blanks within the current line (a closed line is first replaced by the
  // next one).
  void eat_blanks() {
    while (is_blank(peek())) ++pos_;
  }

  void close_line() { open_ = false; }

  // The characters from here up to the next separator of the line.
  std::string_view token() {
    const std::size_t start = pos_;
    while (!is_separator(peek())) ++pos_;
    return std::string_view(line_).substr(start, pos_ - start);
  }

  // Digits from here immediately followed by '*': a repeat count.  Returns
  // the digits (without the '*') and moves past the '*', or leaves the
  // position and returns nothing.
  std::optional<std::string_view> repeat_digits() {
    if (!open_) return std::nullopt;
    std::size_t end = pos_;
    while (end < line_.size() && is_digit(line_[end])) ++end;
    if (end == pos_ || end >= line_.size() || line_[end] != '*') return std::nullopt;
    std::string_view digits = std::string_view(line_).substr(pos_, end - pos_);
    pos_ = end + 1;
    return digits;
  }

 private:
  std::istream& input_;
  std::string& line_;
  std::size_t& pos_;
  bool& open_;
  int& taken_;
  bool& overlong_;
};

// A value read, of the type of its item (alternatives in the order of ReadItem).
using Value = std::variant<double, std::int32_t, bool, std::string>;
enum ItemType : std::size_t { kReal, kInteger, kLogical, kText };
static_assert(std::is_same_v<std::variant_alternative_t<kReal, ReadItem>, double*> &&
              std::is_same_v<std::variant_alternative_t<kInteger, ReadItem>, std::int32_t*> &&
              std::is_same_v<std::variant_alternative_t<kLogical, ReadItem>, bool*> &&
              std::is_same_v<std::variant_alternative_t<kText, ReadItem>, std::string*>);

std::optional<std::int64_t> parse_digits(std::string_view digits, std::int64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

std::optional<std::int32_t> parse_integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const std::int64_t limit =
      std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
  const auto magnitude = parse_digits(text, limit);
  if (!magnitude) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -*magnitude : *magnitude);
}

// A finite real in any Fortran form: sign, digits with an optional point (at
// least one digit), then an exponent introduced by E, D or Q and an optional
// sign, or by a sign alone ("1.5-3" is 1.5e-3).  Inf, Infinity, NaN and
// numbers beyond the range of a double are no value.
std::optional<double> parse_real(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;

  std::string normal;
  std::size_t i = 0;
  int mantissa_digits = 0;
  int integer_digits = 0;      // digits before the point
  int first_significant = -1;  // index of the first non-zero digit among all
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      if (c != '0' && first_significant < 0) first_significant = mantissa_digits;
      ++mantissa_digits;
      if (!seen_point) ++integer_digits;
      normal += c;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
      normal += c;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < text.size()) {
    const char c = lower(text[i]);
    if (c == 'e' || c == 'd' || c == 'q')
      ++i;
    else if (c != '+' && c != '-')
      return std::nullopt;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    std::string_view exponent_digits = text.substr(i);
    if (exponent_digits.empty()) return std::nullopt;
    for (char d : exponent_digits) {
      if (!is_digit(d)) return std::nullopt;
      if (exponent < 100000) exponent = exponent * 10 + (d - '0');  // saturates harmlessly
    }
    if (exponent_negative) exponent = -exponent;
    normal += 'e';
    normal += std::to_string(exponent);
  }
  double value = 0.0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: no value when too large, zero when too
    // small.
    const std::int64_t order = exponent + integer_digits - first_significant;
    if (order > 0) return std::nullopt;
    value = 0.0;
  } else if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) {
    return std::nullopt;
  }
  return sign * value;
}

// T or F, optionally after a point, and whatever follows up to the separator
// (".TRUE.", "true", "Fx").
std::optional<bool> parse_logical(std::string_view text) {
  if (!text.empty() && text[0] == '.') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const char c = lower(text[0]);
  if (c == 't') return true;
  if (c == 'f') return false;
  return std::nullopt;
}

enum class Outcome { value, null, bad, end };

// One list-directed READ over the cursor.
class ListRead {
 public:
  explicit ListRead(Cursor& cursor) : cursor_(cursor) {}

  ReadStatus run(std::initializer_list<ReadItem> items, int* values_taken) {
    bool first = true;
    for (const ReadItem& item : items) {
      if (repeats_left_ > 0) {
        --repeats_left_;
        if (repeated_ && !store(item, *repeated_)) return ReadStatus::bad_value;
        if (repeated_ && values_taken) ++*values_taken;
        continue;
      }
      if (complete_) break;
      if (first) {
        first = false;
        cursor_.eat_blanks();
        const int c = cursor_.peek();
        if (c == kEnd) return ReadStatus::end_of_input;
        if (c == ',' || c == '/') {  // a null first value, or the record ends at once
          eat_separator();
          continue;
        }
        if (c == kEol) {  // leading empty or blank lines
          eat_separator();
          if (!finish_separator()) return ReadStatus::end_of_input;
        }
      } else if (at_eol_) {
        if (!finish_separator()) return ReadStatus::end_of_input;
      } else {
        cursor_.eat_blanks();
        if (cursor_.peek() == kEol && !finish_separator()) return ReadStatus::end_of_input;
      }
      if (complete_) break;

      Value value;
      switch (read_value(item.index(), value)) {
        case Outcome::null:
          break;
        case Outcome::bad:
          return ReadStatus::bad_value;
        case Outcome::end:
          return ReadStatus::end_of_input;
        case Outcome::value:
          store(item, value);
          if (values_taken) ++*values_taken;
          break;
      }
    }
    return ReadStatus::ok;
  }

 private:
  // The separator after a value: blanks, then at most one comma (with the
  // blanks after it), slash or line end.
  void eat_separator() {
    cursor_.eat_blanks();
    comma_seen_ = false;
    at_eol_ = false;
    switch (cursor_.peek()) {
      case ',':
        cursor_.get();
        comma_seen_ = true;
        cursor_.eat_blanks();
        break;
      case '/':
        cursor_.get();
        complete_ = true;
        break;
      case kEol:
        cursor_.get();
        at_eol_ = true;
        break;
      default:
        break;
    }
  }

  // After a line end: passes over blanks and empty lines up to the next
  // value.  A comma after a line end belongs to the separator unless a comma
  // came just before the line end.  Returns false at the end of the input.
  bool finish_separator() {
    for (;;) {
      cursor_.eat_blanks();
      const int c = cursor_.peek();
      if (c == kEnd) return false;
      if (c == kEol) {
        cursor_.get();
        continue;
      }
      if (c == '/') {
        cursor_.get();
        complete_ = true;
        return true;
      }
      if (c == ',' && !comma_seen_) {
        cursor_.get();
        cursor_.eat_blanks();
        if (cursor_.peek() == kEol) continue;
      }
      return true;
    }
  }

  Outcome read_value(std::size_t type, Value& value) {
    if (is_separator(cursor_.peek())) {  // a null value
      eat_separator();
      return Outcome::null;
    }
    if (const auto digits = cursor_.repeat_digits()) {
      const auto count = parse_digits(*digits, std::numeric_limits<std::int32_t>::max());
      if (!count || *count == 0) return Outcome::bad;
      if (is_separator(cursor_.peek())) {  // "r*": r null values
        eat_separator();
        repeated_.reset();
        repeats_left_ = *count - 1;
        return Outcome::null;
      }
      const Outcome outcome = read_single(type, value);
      if (outcome != Outcome::value) return outcome;
      repeated_ = value;
      repeats_left_ = *count - 1;
      return outcome;
    }
    return read_single(type, value);
  }

  Outcome read_single(std::size_t type, Value& value) {
    if (type == kText) {
      const int c = cursor_.peek();
      if (c == '\'' || c == '"') return read_quoted(static_cast<char>(c), value);
      value = std::string(cursor_.token());
      eat_separator();
      return Outcome::value;
    }
    const std::string_view text = cursor_.token();
    bool ok = false;
    if (type == kReal) {
      const auto number = parse_real(text);
      if ((ok = number.has_value())) value = *number;
    } else if (type == kInteger) {
      const auto number = parse_integer(text);
      if ((ok = number.has_value())) value = *number;
    } else {
      const auto truth = parse_logical(text);
      if ((ok = truth.has_value())) value = *truth;
    }
    if (!ok) return Outcome::bad;
    eat_separator();
    return Outcome::value;
  }

  // A quoted text keeps blanks, commas and slashes; a doubled quote stands
  // for one; it may go on over line ends, which it does not keep.  The
  // closing quote must be followed by a separator.
  Outcome read_quoted(char quote, Value& value) {
    cursor_.get();
    std::string text;
    for (;;) {
      const int c = cursor_.get();
      if (c == kEnd) return Outcome::end;
      if (c == kEol) continue;
      if (c == quote) {
        if (cursor_.peek() == quote) {
          cursor_.get();
          text += quote;
          continue;
        }
        break;
      }
      text += static_cast<char>(c);
    }
    if (!is_separator(cursor_.peek())) return Outcome::bad;
    value = std::move(text);
    eat_separator();
    return Outcome::value;
  }

  static bool store(const ReadItem& item, const Value& value) {
    if (item.index() != value.index()) return false;  // a repeated value of another type
    std::visit(
        [&value](auto* target) { *target = std::get<std::decay_t<decltype(*target)>>(value); },
        item);
    return true;
  }

  Cursor& cursor_;
  bool comma_seen_ = false;
  bool at_eol_ = false;
  bool complete_ = false;
  std::int64_t repeats_left_ = 0;
  std::optional<Value> repeated_;  // empty: the repeat is of null values
};

// The whole text as one record; true when a value was read into the item.
bool read_one_from_text(const std::string& text, const ReadItem& item) {
  std::istringstream input(text);
  std::string line;
  std::size_t pos = 0;
  bool open = false;
  int taken = 0;
  bool overlong = false;
  Cursor cursor(input, line, pos, open, taken, overlong);
  int values = 0;
  return ListRead(cursor).run({item}, &values) == ReadStatus::ok && values == 1 && !overlong;
}

}  // namespace

FreeFormReader::FreeFormReader(std::istream& input) : input_(input) {}

ReadStatus FreeFormReader::read(std::initializer_list<ReadItem> items) {
  if (items.size() == 0) return skip_line();
  Cursor cursor(input_, line_, pos_, line_open_, lines_taken_, overlong_);
  cursor.close_line();  // a READ starts on a new line
  const ReadStatus status = ListRead(cursor).run(items, nullptr);
  cursor.close_line();  // what is left of its last line is passed over
  if (overlong_) {
    overlong_ = false;
    return ReadStatus::bad_value;
  }
  return status;
}

ReadStatus FreeFormReader::skip_line() {
  line_open_ = false;
  const bool taken = next_line();
  const bool passed_over = overlong_;
  overlong_ = false;
  line_open_ = false;
  return taken || passed_over ? ReadStatus::ok : ReadStatus::end_of_input;
}

bool FreeFormReader::next_line() {
  return Cursor(input_, line_, pos_, line_open_, lines_taken_, overlong_).fetch();
}

bool read_double_from_text(const std::string& text, double& value) {
  double read = value;
  if (!read_one_from_text(text, &read)) return false;
  value = read;
  return true;
}

bool read_integer_from_text(const std::string& text, std::int32_t& value) {
  std::int32_t read = value;
  if (!read_one_from_text(text, &read)) return false;
  value = read;
  return true;
}

}  // namespace quorim::textio
