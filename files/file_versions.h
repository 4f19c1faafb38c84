// Numbered files (the plot files, the kit's log) never overwrite anything: a
// taken name gets the smallest free number from 1 to 9999 between its base
// and its extension, and a file takes its name only where nothing stands.
#pragma once

#include <optional>
#include <string>

namespace quorim::files {

// "name.ext" when it is free, else the first free of "name_1.ext" to
// "name_9999.ext"; none when all are taken.  The extension starts at the last
// '.' of the file's own name; a name without one is numbered at its end.
// Only a name that something holds (a file of any kind, a link) is taken: one
// that the file system refuses to look up (too long, say) is free, and a
// file made under it fails as any file that cannot be made.
std::optional<std::string> free_file_name(const std::string& path);

// The version of `path` that `free_file_name` tries for number n (0: path
// itself).
std::string numbered_file_name(const std::string& path, int n);

// Where a new file of a numbered name went.
struct Placement {
  enum class Outcome { placed, no_free_name, failed };
  Outcome outcome = Outcome::failed;
  // The version it took; when it failed, the version it could not be made
  // under.
  std::string name;
};

// The version that a new file of `path` would take now, as a placement not
// yet made (outcome failed), or no_free_name.
Placement planned_placement(const std::string& path);

// Moves the file `temporary` to the first free version of `path` without
// replacing anything: a version taken after it was found free makes it try
// the next free one.
Placement place_under_free_name(const std::string& temporary, const std::string& path);

// What a caller tells when no free name is left.
inline constexpr const char* kNoFreeFileNameMessage = "More than 9999 file versions!";

}  // namespace quorim::files
