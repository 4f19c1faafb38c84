#include "odrpack/internal/fit_process.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorim::odrpack::detail {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the signal handler reads: the child of the fit in flight and the
// paths to remove, in fixed storage.  Fits do not nest, so there is one.
struct Cleanup {
  volatile sig_atomic_t child = 0;
  char paths[3][PATH_MAX] = {};  // errors, report, folder: removed in this order
  bool handled[kSignalCount] = {};
  struct sigaction previous[kSignalCount] = {};
};

Cleanup cleanup;

void kill_and_reap(pid_t child) {
  kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void remove_paths() {
  unlink(cleanup.paths[0]);
  unlink(cleanup.paths[1]);
  rmdir(cleanup.paths[2]);
}

sigset_t the_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kSignals) sigaddset(&set, sig);
  return set;
}

// Async-signal-safe calls only.  It may run on any thread of the process.
void end_by_signal(int sig) {
  const pid_t child = cleanup.child;
  if (child > 0) kill_and_reap(child);
  remove_paths();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  raise(sig);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // delivered now, with the default action
}

bool copy_path(char* to, const std::string& from) {
  if (from.size() >= PATH_MAX) return false;
  std::memcpy(to, from.c_str(), from.size() + 1);
  return true;
}

}  // namespace

FitProcess::FitProcess() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorim-odr-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  errors_ = folder_ + "/errors";
  report_ = folder_ + "/report";
  if (!copy_path(cleanup.paths[0], errors_) || !copy_path(cleanup.paths[1], report_) ||
      !copy_path(cleanup.paths[2], folder_)) {
    rmdir(folder_.c_str());
    return;
  }
  cleanup.child = 0;
  struct sigaction action {};
  action.sa_handler = end_by_signal;
  action.sa_mask = the_signals();
  for (int k = 0; k < kSignalCount; ++k) {
    struct sigaction& previous = cleanup.previous[k];
    cleanup.handled[k] = sigaction(kSignals[k], nullptr, &previous) == 0 &&
                         (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL &&
                         sigaction(kSignals[k], &action, nullptr) == 0;
  }
  ready_ = true;
}

FitProcess::~FitProcess() {
  if (!ready_) return;
  if (child_ > 0) {
    cleanup.child = 0;
    kill_and_reap(child_);
  }
  remove_paths();
  for (int k = 0; k < kSignalCount; ++k) {
    if (cleanup.handled[k]) sigaction(kSignals[k], &cleanup.previous[k], nullptr);
    cleanup.handled[k] = false;
  }
}

pid_t FitProcess::start() {
  // Blocked across the fork, so that the child cannot run the handler before
  // it has its own default actions back.
  const sigset_t signals = the_signals();
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, &signals, &mask);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    for (int k = 0; k < kSignalCount; ++k) {
      if (cleanup.handled[k]) sigaction(kSignals[k], &cleanup.previous[k], nullptr);
    }
    // Killed with its parent; a parent that ended before this line was
    // reached is seen through the new parent id.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    return 0;
  }
  if (pid > 0) {
    child_ = pid;
    cleanup.child = pid;
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  return pid;
}

int FitProcess::wait() {
  // The child stays a zombie until the handler no longer names it, so that
  // its id cannot be reused under the handler's kill.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  cleanup.child = 0;
  int status = 0;
  pid_t ended;
  do {
    ended = waitpid(child_, &status, 0);
  } while (ended < 0 && errno == EINTR);
  child_ = -1;
  return ended > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace quorim::odrpack::detail
