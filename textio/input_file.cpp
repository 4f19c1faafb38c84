#include "textio/input_file.h"

#include <filesystem>
#include <system_error>

namespace quorim::textio {

namespace {

// Editors may begin a UTF-8 file with the byte-order mark EF BB BF; the
// readers start after it.
void skip_byte_order_mark(std::ifstream& file) {
  char head[3] = {};
  file.read(head, sizeof head);
  if (file.gcount() == 3 && head[0] == '\xEF' && head[1] == '\xBB' && head[2] == '\xBF') return;
  file.clear();
  file.seekg(0);
}

}  // namespace

bool open_input_file(std::ifstream& file, const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  file.open(path, std::ios::binary);
  if (!file.is_open()) return false;
  skip_byte_order_mark(file);
  return true;
}

}  // namespace quorim::textio
