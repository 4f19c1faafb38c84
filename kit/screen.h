// The screen as the run sees it.
#pragma once

#include <cstdint>
#include <string>

namespace quorim::kit {

// Screen width and height in pixels (of the primary monitor); without a
// display 1280 x 1024, so that batch runs need no X server.
void get_screen_size(std::int32_t& width, std::int32_t& height);

// Whether windows can be shown: a display is named and can be opened.
bool display_available();

// a-z become A-Z in place.
void upper_case(std::string& text);

}  // namespace quorim::kit
