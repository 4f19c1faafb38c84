/*
 * Builds numbered variants of a path, picks the first that nothing on disk holds, and turns
 * exhaustion into a fatal handler call.
 */
#include "kit/support/file_versions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quorim::kit {
namespace {

constexpr int kMaxVersion = 9999;

bool taken(const std::string& path) {
  std::error_code error;
  // `symlink_status` makes a dangling link count as taken.
  const auto status = std::filesystem::symlink_status(path, error);
  // A name that cannot be examined counts as taken: it cannot be written safely.
  if (error && error != std::errc::no_such_file_or_directory) return true;
  return status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::string numbered_file_name(const std::string& path, int n) {
  if (n == 0) return path;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.find_last_of('.');
  // A dot inside a directory name is no extension: "a.d/name" with n 3 gives "a.d/name_3", and
  // "out/plot.ps" gives "out/plot_3.ps".
  if (dot == std::string::npos || dot < name_start) dot = path.size();
  return path.substr(0, dot) + "_" + std::to_string(n) + path.substr(dot);
}

std::optional<std::string> free_file_name(const std::string& path) {
  // The unnumbered path comes first, then up to 9999 numbered ones.
  for (int n = 0; n <= kMaxVersion; ++n) {
    std::string candidate = numbered_file_name(path, n);
    if (!taken(candidate)) return candidate;
  }
  return std::nullopt;
}

FatalHandler default_fatal_handler() {
  return [](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
  };
}

std::string free_file_name_or_fail(const std::string& path, const FatalHandler& fail) {
  if (auto name = free_file_name(path)) return *name;
  fail(kNoFreeFileNameMessage);
  // If the handler returns, the process aborts.
  std::abort();  // a fatal handler must not return
}

}  // namespace quorim::kit
