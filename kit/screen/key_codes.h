// The key codes that the cursor call of the screen plot reports.
#pragma once

#include <cstdint>

namespace quorim::kit {

// Key codes of `csrpos` besides typed characters (32 and above).
inline constexpr std::int32_t kKeyNone = 0;  // a key or button without a code of its own
inline constexpr std::int32_t kKeyButton2 = 2;
inline constexpr std::int32_t kKeyButton3 = 3;
inline constexpr std::int32_t kKeyButton1 = 5;
inline constexpr std::int32_t kKeyBackspace = 8;
inline constexpr std::int32_t kKeyTab = 9;
inline constexpr std::int32_t kKeyReturn = 13;
inline constexpr std::int32_t kKeyEscape = 27;
inline constexpr std::int32_t kKeyLeft = 28;
inline constexpr std::int32_t kKeyRight = 29;
inline constexpr std::int32_t kKeyUp = 30;
inline constexpr std::int32_t kKeyDown = 31;
// The close box of the plot window was pressed (the window stays).
inline constexpr std::int32_t kKeyCloseRequest = -1;

}  // namespace quorim::kit
