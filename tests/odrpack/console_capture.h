// What a piece of code writes to the process's standard output and error.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quorim::testing {

// Runs f with the process's stdout and stderr sent to a temporary file named by the pid, then
// returns what was written there.
template <typename F>
std::string console_output_of(F&& f) {
  // Flushing before and after f keeps earlier buffered output out of the file and puts all of f's
  // output in it.
  std::fflush(nullptr);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("console-" + std::to_string(getpid()));
  const int capture = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  dup2(capture, STDOUT_FILENO);
  dup2(capture, STDERR_FILENO);
  f();
  std::fflush(nullptr);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  close(capture);
  std::stringstream text;
  // The file is read only after its descriptors are restored and closed.
  text << std::ifstream(path).rdbuf();
  std::filesystem::remove(path);
  return text.str();
}

}  // namespace quorim::testing
