// Small helpers of the kit's own code: keyword arguments and whole files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorim::kit {

// A keyword argument upper-cased, without trailing blanks ("png " -> "PNG").
std::string normalised_keyword(std::string_view text);

// Writes the bytes as the whole file; false when it cannot be written.
bool write_file_bytes(const std::string& path, std::string_view bytes);
bool write_file_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A new, empty file beside `path` under a name that no one else holds,
// opened for writing; -1 when none can be made.
int create_temporary_beside(const std::string& path, std::string& temporary);

// Writes a file whole or not at all.  `write` fills a new temporary file in
// the directory of `path`, whose name it receives; when it returns true the
// file is flushed to disk and renamed over `path`.  On any failure the
// temporary file is removed and what stood at `path` stays as it was.  A
// symbolic link at `path` is replaced, not written through; a name held by
// anything but a regular file or a link (a directory, a device), or by a
// regular file that this process may not write, is refused.
// The file keeps the permission bits of the regular file it replaces; a new
// one gets those of any file created under the process's umask.
bool write_whole_file(const std::string& path,
                      const std::function<bool(const std::string& temporary)>& write);

// The text as the whole file, by write_whole_file.
bool write_whole_text_file(const std::string& path, std::string_view text);

}  // namespace quorim::kit
