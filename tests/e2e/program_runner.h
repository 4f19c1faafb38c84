// Runs a built program in a working directory and captures what it wrote.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorim::testing {

struct ProgramRun {
  int exit_status = -1;  // -1 when the program did not end normally
  int end_signal = 0;    // the signal that ended it, or 0
  std::string out;       // standard output
  std::string err;       // standard error
};

std::filesystem::path program_path(const std::string& name);  // "quorimc" or "quorimw"

struct RunOptions {
  bool keep_display = false;
  // A program that keeps the display and has not ended after this many
  // seconds is stopped (SIGTERM, then SIGKILL), so that a window test whose
  // input went astray fails instead of hanging with the display's lock.
  int display_time_limit_seconds = 120;
  // The limit of the program's address space in KiB, as `ulimit -v` sets it;
  // 0 for none.
  long address_space_kib = 0;
  // The largest file the program may write in KiB, as `ulimit -f` sets it,
  // with SIGXFSZ ignored so that a write beyond it fails; 0 for none.
  long file_size_kib = 0;
  // Where standard output and error are caught; empty for the working
  // directory.
  std::filesystem::path capture_dir;
  // Variables set in the program's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // Standard descriptors (0, 1, 2) closed when the program starts, as a
  // shell's ">&-" leaves them.
  std::vector<int> closed_descriptors;
  // A program that starts the program with its arguments (its path and
  // options, such as {"/usr/bin/strace", "-o", "trace"}); empty for none.
  std::vector<std::string> wrapper;
};

// The program started with the arguments in dir, standard input closed, the
// environment without DISPLAY unless keep_display, and the default actions
// of SIGINT, SIGTERM and SIGHUP.
class RunningProgram {
 public:
  RunningProgram(const std::string& name, const std::vector<std::string>& args,
                 const std::filesystem::path& dir, const RunOptions& options);
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  pid_t pid() const { return pid_; }
  // Waits for its end, or stops it at its time limit (said at the end of
  // `err`).
  ProgramRun wait();

 private:
  std::filesystem::path out_path_, err_path_;
  pid_t pid_;
  int time_limit_seconds_;  // 0 for none
};

// Starts the program as RunningProgram does and waits for its end.
ProgramRun run_program(const std::string& name, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const RunOptions& options);
ProgramRun run_program(const std::string& name, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, bool keep_display = false);

constexpr const char* kStrace = "/usr/bin/strace";

// The variable ASAN_OPTIONS of the test's environment with `option` added,
// for a program whose sanitizer's runtime must be told how it runs.
std::pair<std::string, std::string> asan_options_with(const std::string& option);

// The program's environment for a run under strace: TMPDIR, and no leak
// check of a sanitizer's runtime, which cannot work under ptrace.
std::vector<std::pair<std::string, std::string>> traced_environment(
    const std::filesystem::path& tmpdir);

// A fresh temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const;
  static void write_file(const std::filesystem::path& path, const std::string& content);
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// Whether a line is a progress line " at <24-character time stamp><text>".
bool is_progress_line(const std::string& line, const std::string& text);

// A settings file "quorim.cfg" whose line `number` is `line`, every other
// line at its default.
std::string settings_with_line(int number, const std::string& line);

// The text of examples/NAME of the source tree.
std::string example_task(const std::string& name);

// One strong-acid curve of n data, simulated from the closed form of its
// proton balance with a little noise; pKw, E0, JH and +TH0 are fitted.
std::string strong_acid_task(int n);

}  // namespace quorim::testing
