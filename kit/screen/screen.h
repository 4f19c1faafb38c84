// The screen as the run sees it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quorim::kit {

// Opens the display named by DISPLAY for the windows of the process; called
// once at start-up, later calls answer what the first found.
bool open_display();

// Whether windows can be shown: `open_display` opened the display.
bool display_available();

// Called when the connection to the opened display is lost (the X server
// ended, say), from inside the window call that found it out: it must touch
// no window and must not return.  Without one, or when it returns, the
// process ends with status 1.
void on_display_lost(std::function<void()> handler);

// Screen width and height in pixels (of the primary monitor); without a
// display 1280 x 1024, so that batch runs need no X server.
void get_screen_size(std::int32_t& width, std::int32_t& height);

// a-z become A-Z in place.
void upper_case(std::string& text);

}  // namespace quorim::kit
