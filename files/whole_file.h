// Files written whole or not at all, and the temporary files beside their
// names that they are made in.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_versions.h"
#include "files/removal_on_signal.h"

namespace quorim::files {

// Writes all the bytes through the descriptor; false when they cannot be
// written.
bool write_file_bytes(int file, std::string_view bytes);
bool write_file_bytes(int file, const std::vector<std::uint8_t>& bytes);

// A new, empty file beside `path` under a name that no one else holds,
// opened for writing; -1 when none can be made.
int create_temporary_beside(const std::string& path, std::string& temporary);

// As create_temporary_beside, and `held` removes the file when a signal
// (SIGINT, SIGTERM, SIGHUP) ends the process: the signals wait while the file
// is made and held, so that none finds it unknown to the handler (on this
// thread; the others of the process do not make files).  A file that cannot
// be held (every place for a path to remove taken, or a path too long) is
// removed again: -1.
int create_held_temporary_beside(const std::string& path, std::string& temporary,
                                 std::optional<RemovedOnSignal>& held);

// Whether a new file may take `path`'s name by a rename: nothing stands
// there, a symbolic link (replaced, not followed), or a regular file that
// this process may write, whose permission bits `kept_mode` then receives
// (none otherwise).  A name held by anything else (a directory, a FIFO, a
// device) is refused; nothing at the name is opened.
bool may_take_name(const std::string& path, std::optional<mode_t>& kept_mode);

// The permission bits that a file made beside a name takes with the name:
// `kept_mode`, those of the regular file it replaces, or else those it was
// made with (0666 less the umask); none when `file` cannot be examined.
std::optional<mode_t> final_mode(int file, const std::optional<mode_t>& kept_mode);

// Writes a file whole or not at all.  `write` fills a new temporary file in
// the directory of `path` through `file`, a descriptor open for reading and
// writing (it is closed afterwards); when it returns true the file is
// flushed to disk and renamed over `path`.  A signal (SIGINT, SIGTERM,
// SIGHUP) that ends the process meanwhile removes the temporary file.  On any failure the
// temporary file is removed and what stood at `path` stays as it was; so it
// is when `write` throws, whose exception then passes on.  A
// symbolic link at `path` is replaced, not written through; a name held by
// anything but a regular file or a link (a directory, a device), or by a
// regular file that this process may not write, is refused.
// The file keeps the permission bits of the regular file it replaces; a new
// one gets those of any file created under the process's umask (0666 less
// it), also when the umask takes the owner's write access.
bool write_whole_file(const std::string& path, const std::function<bool(int file)>& write);

// As write_whole_file, under the first free version of `path`
// (free_file_name) and never over anything: when that version is taken
// before the file is complete, the next free one is tried.  The file gets
// the mode of any new file (0666 less the umask).
Placement write_whole_new_version(const std::string& path,
                                  const std::function<bool(int file)>& write);

}  // namespace quorim::files
