// A fixed 256-character text padded with blanks, as every name and title of a
// run is kept: file names are built from its trimmed form, and two fields are
// equal when they are equal after the shorter one is padded with blanks.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorim::textio {

class TextField {
 public:
  static constexpr std::size_t kLength = 256;

  TextField();
  // Longer texts are cut at kLength characters.
  TextField(std::string_view text);  // NOLINT(google-explicit-constructor)

  // The text without its trailing blanks.
  std::string_view trimmed() const;
  std::string trimmed_string() const { return std::string(trimmed()); }
  // All kLength characters, blanks included.
  std::string_view full() const { return {chars_.data(), chars_.size()}; }

  bool operator==(const TextField& other) const { return chars_ == other.chars_; }

 private:
  std::array<char, kLength> chars_;
};

// Trailing blanks removed.
std::string_view trim_right(std::string_view text);

}  // namespace quorim::textio
