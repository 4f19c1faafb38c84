/*
 * Upper-cases keyword arguments after trimming trailing spaces, and writes byte vectors as whole
 * files, replacing any earlier contents.
 */
#include "kit/kit_util.h"

#include <cctype>
#include <fstream>

namespace quorim::kit {

std::string normalised_keyword(std::string_view text) {
  std::string out(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

bool write_file_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Reads the stream state after close so that a failed flush also returns false.
  return static_cast<bool>(file);
}

}  // namespace quorim::kit
