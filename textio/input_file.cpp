#include "textio/input_file.h"

#include <filesystem>
#include <system_error>

namespace quorim::textio {

bool open_input_file(std::ifstream& file, const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  file.open(path, std::ios::binary);
  return file.is_open();
}

}  // namespace quorim::textio
