/*
 * Starts the built test programs as child processes and collects their exit status, ending signal
 * and captured output, with helpers for the end-to-end tests' temporary directories, text and task
 * inputs. RunningProgram forks and executes the program with standard input from /dev/null and
 * standard output and error going to ".stdout" and ".stderr" in the working or capture directory.
 * wait() reaps the child, stopping it at a time limit when the display is kept, reads both files
 * into a ProgramRun and removes them. run_program joins the two and starts again, at most twice, a
 * program that kept the display but was turned away by it. Because the capture names are fixed,
 * two runs sharing a capture directory at the same time write the same files.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorim::testing {

namespace fs = std::filesystem;

// The path is not checked here; a missing program shows up as exit status 127 from the child's
// failed execve.
fs::path program_path(const std::string& name) {
  return fs::path(QUORIM_BINARY_DIR) / "programs" / name;
}

namespace {

// The program's environment: this process's, without DISPLAY unless kept,
// with the options' variables set.
std::vector<std::string> environment_for(const RunOptions& options) {
  std::vector<std::string> variables;
  // The text before the first '='; an entry without '=' yields its whole text, since substr with
  // npos takes the rest.
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    // Without keep_display no X server can be reached, which the tests of batch-only behaviour
    // rely on.
    if (!options.keep_display && name_of(variable) == "DISPLAY") continue;
    variables.push_back(variable);
  }
  for (const auto& [name, value] : options.environment) {
    // Any inherited variable of that name is erased first, so exactly one entry remains; a name
    // given twice in the options ends with its later value.
    std::erase_if(variables, [&](const std::string& v) { return name_of(v) == name; });
    variables.push_back(name + "=" + value);
  }
  return variables;
}

// A missing or unreadable file yields an empty string, since nothing is extracted from a filebuf
// that failed to open.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramRun run_program(const std::string& name, const std::vector<std::string>& args,
                       const fs::path& dir, bool keep_display) {
  // Every other option keeps its default: no limits, capture in dir, and a 120 s limit that
  // applies only with keep_display.
  RunOptions options;
  options.keep_display = keep_display;
  return run_program(name, args, dir, options);
}

// Now and then the shared X server turns a client away for a moment (seen as
// a window test whose program found no display although the server
// answers before and after).  Such a start is made again, at most twice, and
// said on standard error; a program that never gets the display still fails
// its test.
bool turned_away_by_display(const ProgramRun& run, const fs::path& dir) {
  const std::string message = "Windows cannot be shown";
  // A missing message file counts as empty; quorimw writes its messages there, quorimc to standard
  // output.
  const std::string msg_file = fs::exists(dir / "quorim.msg") ? slurp(dir / "quorim.msg") : "";
  return run.exit_status == 1 && (run.out.find(message) != std::string::npos ||
                                  msg_file.find(message) != std::string::npos);
}

ProgramRun run_program(const std::string& name, const std::vector<std::string>& args,
                       const fs::path& dir, const RunOptions& options) {
  ProgramRun run = RunningProgram(name, args, dir, options).wait();
  // Only runs that keep the display are retried, so at most three starts; without the display this
  // message is the expected outcome and must not be repeated.
  for (int again = 1; again <= 2 && options.keep_display && turned_away_by_display(run, dir);
       ++again) {
    std::fprintf(stderr, "[%s found no display; started again]\n", name.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    run = RunningProgram(name, args, dir, options).wait();
  }
  return run;
}

RunningProgram::RunningProgram(const std::string& name, const std::vector<std::string>& args,
                               const fs::path& dir, const RunOptions& options)
    : out_path_((options.capture_dir.empty() ? dir : options.capture_dir) / ".stdout"),
      err_path_((options.capture_dir.empty() ? dir : options.capture_dir) / ".stderr"),
      time_limit_seconds_(options.keep_display ? options.display_time_limit_seconds : 0) {
  const std::string binary = program_path(name).string();
  // Everything the child needs is made before the fork: a thread of this
  // process may hold the allocator's lock at that moment, so the child
  // calls nothing that allocates before it executes the program.
  const std::string out_path = out_path_.string(), err_path = err_path_.string();
  std::vector<char*> argv;
  // Wrapper arguments come first, so argv[0] is the wrapper's path; execve searches no PATH, so it
  // must be a path, as kStrace is.
  for (const auto& arg : options.wrapper) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> variables = environment_for(options);
  std::vector<char*> envp;
  for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  // Converted before the fork like everything else; 65536 KiB gives 67108864 bytes, used as both
  // soft and hard limit.
  const rlim_t bytes = static_cast<rlim_t>(options.address_space_kib) * 1024;
  const rlimit limit{bytes, bytes};
  const rlim_t file_bytes = static_cast<rlim_t>(options.file_size_kib) * 1024;
  const rlimit file_limit{file_bytes, file_bytes};
  sigset_t none;
  sigemptyset(&none);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Any setup failure in the child exits with 127, the same status as a failed execve, so
    // ProgramRun cannot tell them apart.
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Done after the dup2 calls so that the program really starts with those standard descriptors
    // closed.
    for (const int fd : options.closed_descriptors) close(fd);
    if (options.address_space_kib > 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    if (options.file_size_kib > 0) {
      if (setrlimit(RLIMIT_FSIZE, &file_limit) != 0) _exit(127);
      // An ignored disposition survives execve, so a write beyond the limit fails with EFBIG
      // instead of killing the program.
      signal(SIGXFSZ, SIG_IGN);
    }
    // As a user's shell starts it, whatever the test runner inherited.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored dispositions are inherited through execve, so each is reset to its default.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

namespace {

// Waits for the child's end; true when it ended before the deadline.
bool wait_until(pid_t pid, int& status, std::chrono::steady_clock::time_point deadline) {
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    // A waitpid error other than EINTR also ends the wait, so the caller does not poll for a child
    // it cannot reap.
    if (ended == pid || (ended < 0 && errno != EINTR)) return true;
    // Polls every 10 ms until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

ProgramRun RunningProgram::wait() {
  int status = 0;
  bool stopped = false, reaped = false;
  if (time_limit_seconds_ > 0) {
    const auto now = std::chrono::steady_clock::now();
    reaped = wait_until(pid_, status, now + std::chrono::seconds(time_limit_seconds_));
    if (!reaped) {
      stopped = true;
      // SIGTERM first, then 5 s of grace; a program still running gets SIGKILL and is reaped by
      // the blocking wait below.
      kill(pid_, SIGTERM);
      reaped = wait_until(pid_, status, std::chrono::steady_clock::now() + std::chrono::seconds(5));
      if (!reaped) kill(pid_, SIGKILL);
    }
  }
  // Reached when there is no limit or after SIGKILL; retried only when interrupted by a signal.
  while (!reaped && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  ProgramRun run;
  // exit_status is set only for a normal exit and end_signal only for a signal's end, so at most
  // one of them is meaningful.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.out = slurp(out_path_);
  run.err = slurp(err_path_);
  if (stopped) {
    // For example "[stopped after 120 s]", after whatever the program wrote itself.
    run.err += "\n[stopped after " + std::to_string(time_limit_seconds_) + " s]\n";
  }
  // The capture files are removed only after both have been read.
  fs::remove(out_path_);
  fs::remove(err_path_);
  return run;
}

std::vector<std::pair<std::string, std::string>> traced_environment(const fs::path& tmpdir) {
  return {{"TMPDIR", tmpdir.string()}, asan_options_with("detect_leaks=0")};
}

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, which the writable data() of a std::string
  // allows.
  std::string templ = (fs::temp_directory_path() / "quorim-test-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  write_file(path_ / name, content);
}

void TempDir::write_file(const fs::path& path, const std::string& content) {
  // Truncates any existing file; a failed open or write is not reported.
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string TempDir::read(const std::string& name) const { return slurp(path_ / name); }

bool TempDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each '\n'; a last line without one still counts, "a\n" gives one line and an
  // empty text none.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool is_progress_line(const std::string& line, const std::string& text) {
  // " at Wed Dec 16 02:05:51 2026" followed by the text.
  static const std::string days = "MonTueWedThuFriSatSun";
  static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // 28 is the 4 characters of " at " plus the 24 of the stamp, for example " at Wed Dec 16
  // 02:05:51 2026" then the text.
  if (line.size() != 28 + text.size() || line.compare(0, 4, " at ") != 0) return false;
  const std::string stamp = line.substr(4, 24);
  const auto digits = [&](std::size_t at, std::size_t count) {
    for (std::size_t k = at; k < at + count; ++k) {
      if (stamp[k] < '0' || stamp[k] > '9') return false;
    }
    return true;
  };
  const bool day_ok =
      days.find(stamp.substr(0, 3)) % 3 == 0 && days.find(stamp.substr(0, 3)) != std::string::npos;
  const bool month_ok = months.find(stamp.substr(4, 3)) % 3 == 0 &&
                        months.find(stamp.substr(4, 3)) != std::string::npos;
  return day_ok && month_ok && stamp[3] == ' ' && stamp[7] == ' ' && digits(8, 2) &&
         stamp[10] == ' ' && digits(11, 2) && stamp[13] == ':' && digits(14, 2) &&
         stamp[16] == ':' && digits(17, 2) && stamp[19] == ' ' && digits(20, 4) &&
         line.substr(28) == text;
}

std::string settings_with_line(int number, const std::string& line) {
  std::string settings;
  // Forty lines of "/", only line `number` replaced; a number outside 1 to 40 leaves every line at
  // its default.
  for (int n = 1; n <= 40; ++n) settings += n == number ? line + "\n" : "/\n";
  return settings;
}

std::string example_task(const std::string& name) {
  return slurp(fs::path(QUORIM_SOURCE_DIR) / "examples" / name);
}

std::string strong_acid_task(int n) {
  std::ostringstream task;
  task << "0.1 / s_e\n0.002 0.0005 / s_v\n13.78 1 / pKw\n400 1 / E0\n59.16 0 / slope\n"
          "0 1 / JH\n0 0 / JOH\n0.1 0 / C_base\n0 0 / C_CO3\n9.57 0\n15.6 0\n0 / no weak acid\n"
          "0 / H:A\n25 0 / V0\n0.01 1 / +TH0\n0 0 / TA0\n0 0 / shift\n";
  // The curve is simulated with pKw 13.77, while the task starts its fit at 13.78.
  const double kw = std::pow(10.0, -13.77);
  for (int i = 0; i < n; ++i) {
    // Titrant volume from 0 to 5 mL in n steps; n must be at least 2, since n of 1 divides 0 by 0.
    const double v = 5.0 * i / (n - 1);
    // Free proton excess: 0.01012 M acid in 25 mL less 0.1 M base added, over the total volume; at
    // v of 0 it is 0.01012.
    const double th = (0.01012 * 25.0 - 0.1 * v) / (25.0 + v);
    const double root = std::sqrt(th * th + 4.0 * kw);
    // The positive root of h squared minus th times h minus kw; the second form avoids
    // cancellation when th is zero or negative, past the equivalence point.
    const double h = th > 0.0 ? (th + root) / 2.0 : 2.0 * kw / (root - th);
    char line[64];
    std::snprintf(line, sizeof line, "%.4f %.3f 1\n", v,
                  398.6 + 59.16 * std::log10(h) + 380.0 * h + 0.1 * std::sin(7.0 * i));
    task << line;
  }
  return task.str();
}

std::pair<std::string, std::string> asan_options_with(const std::string& option) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // An unset ASAN_OPTIONS gives ":" followed by the option.
  return {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":" + option};
}

}  // namespace quorim::testing
