// A file that is written as a stream while the program goes on (a report,
// a message file), made as safely as the files written whole: never written
// through a link, never opened where it exists.
#pragma once

#include <cstdio>
#include <string>

#include "files/file_versions.h"

namespace quorim::files {

// A new, empty file at `path`, open for writing.  It is made and opened
// beside the name and only then renamed over it, so a link at the name
// (symbolic or hard) is replaced and what it pointed to stays as it was, and
// a file that cannot be opened never takes the name.  A name held by anything
// but a regular file or a symbolic link (a directory, a FIFO, a device), or
// by a regular file that this process may not write, is refused; nothing at
// the name is ever opened.  The file keeps the permission bits of the
// regular file it replaces; a new one gets 0666 less the umask.  Null when
// refused or when the file cannot be made.
std::FILE* create_stream_file(const std::string& path);

// A new, empty file under the first free version of `path`
// (free_file_name), open for writing, made beside the name and moved to it
// without replacing anything: when that version is taken meanwhile, the
// next free one is tried.  `placement` tells where it went; null when it
// could not be made.
std::FILE* create_new_version_stream_file(const std::string& path, Placement& placement);

}  // namespace quorim::files
