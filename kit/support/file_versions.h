// The kit never overwrites a file: a taken name gets the smallest free
// number from 1 to 9999 between its base and its extension.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorim::kit {

// "name.ext" when it is free, else the first free of "name_1.ext" to
// "name_9999.ext"; none when all are taken.  The extension starts at the last
// '.' of the file's own name; a name without one is numbered at its end.
std::optional<std::string> free_file_name(const std::string& path);

// The version of `path` that `free_file_name` tries for number n (0: path
// itself).
std::string numbered_file_name(const std::string& path, int n);

inline constexpr const char* kNoFreeFileNameMessage = "More than 9999 file versions!";

// Called when no free name is left, with kNoFreeFileNameMessage; it must not
// return.  The default writes the text to standard
// error and ends the process with status 1.
using FatalHandler = std::function<void(const std::string& message)>;
FatalHandler default_fatal_handler();

// free_file_name, or the fatal handler when every name is taken.
std::string free_file_name_or_fail(const std::string& path, const FatalHandler& fail);

}  // namespace quorim::kit
