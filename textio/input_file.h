// Opening the program's input files.
#pragma once

#include <fstream>
#include <string>

namespace quorim::textio {

// Opens the file for binary reading when it is a regular file (a link is
// followed): a directory, a device or a pipe counts as a file that cannot be
// opened.  A UTF-8 byte-order mark at its start is skipped.  False when it is
// not open.
bool open_input_file(std::ifstream& file, const std::string& path);

}  // namespace quorim::textio
