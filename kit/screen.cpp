/*
 * Reports whether the DISPLAY variable names a display, gives a fixed screen size of 1280 × 1024,
 * and upper-cases ASCII letters in place.
 */
#include "kit/screen.h"

#include <cstdlib>

namespace quorim::kit {

bool display_available() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

void get_screen_size(std::int32_t& width, std::int32_t& height) {
  width = 1280;
  height = 1024;
}

void upper_case(std::string& text) {
  for (char& ch : text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
}

}  // namespace quorim::kit
