#include "odrpack/internal/fit_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/removal_on_signal.h"

namespace quorim::odrpack::detail {

FitProcess::FitProcess() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorim-odr-XXXXXX";
  using Kind = files::RemovedOnSignal::Kind;
  bool made = false;
  {
    // The ending signals wait while the folder is made and not yet held.
    const files::EndingSignalsBlocked blocked;
    made = mkdtemp(pattern.data()) != nullptr;
    if (made) held_folder_.emplace(pattern, Kind::folder);
  }
  if (!made) return;
  folder_ = pattern;
  // The library creates its files in the folder: the owner needs full access
  // whatever the umask left of mkdtemp's 0700.
  if (chmod(folder_.c_str(), 0700) != 0 || !held_folder_->held()) {
    rmdir(folder_.c_str());
    held_folder_.reset();
    return;
  }
  errors_ = folder_ + "/errors";
  report_ = folder_ + "/report";
  held_errors_.emplace(errors_, Kind::file);
  held_report_.emplace(report_, Kind::file);
  files::name_child(0);
  ready_ = held_errors_->held() && held_report_->held();
  if (!ready_) rmdir(folder_.c_str());
}

FitProcess::~FitProcess() {
  if (!ready_) return;
  if (child_ > 0) {
    files::name_child(0);
    files::kill_and_reap(child_);
  }
  unlink(errors_.c_str());
  unlink(report_.c_str());
  rmdir(folder_.c_str());
}

pid_t FitProcess::start() {
  // Blocked across the fork, so that the child cannot run the handler before
  // it has its own default actions back.
  const files::EndingSignalsBlocked blocked;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    files::leave_to_parent();
    // The library makes its error and report files in the folder with 0666
    // less the umask; this process must read them back and add to them.
    umask(S_IRWXG | S_IRWXO);
    // Killed with its parent; a parent that ended before this line was
    // reached is seen through the new parent id.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    return 0;
  }
  if (pid > 0) {
    child_ = pid;
    files::name_child(pid);
  }
  return pid;
}

int FitProcess::wait() {
  // The child stays a zombie until the handler no longer names it, so that
  // its id cannot be reused under the handler's kill.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  files::name_child(0);
  int status = 0;
  pid_t ended;
  do {
    ended = waitpid(child_, &status, 0);
  } while (ended < 0 && errno == EINTR);
  child_ = -1;
  return ended > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace quorim::odrpack::detail
