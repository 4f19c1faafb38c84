/*
 * Builds blank-padded fixed fields from text and trims them back to their meaningful characters.
 */
#include "textio/text_field.h"

#include <algorithm>

namespace quorim::textio {

TextField::TextField() { chars_.fill(' '); }

TextField::TextField(std::string_view text) {
  chars_.fill(' ');
  const std::size_t n = std::min(text.size(), kLength);
  std::copy_n(text.begin(), n, chars_.begin());
}

std::string_view TextField::trimmed() const { return trim_right(full()); }

std::string_view trim_right(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  // npos means the text is empty or all blanks, which gives an empty view.
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace quorim::textio
