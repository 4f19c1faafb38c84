/*
 * Upper-cases a keyword and strips only trailing blanks, so " png" becomes " PNG".
 */
#include "kit/support/keywords.h"

#include <cctype>

namespace quorim::kit {

std::string normalised_keyword(std::string_view text) {
  std::string out(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace quorim::kit
