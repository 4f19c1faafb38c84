// The child process that one fit runs in, and the private folder of the
// library's error and report files for that fit.  The child never outlives
// this process: it is killed when this process ends, also by SIGKILL.  While
// the folder exists, SIGINT, SIGTERM and SIGHUP (when their action is the
// default one) kill the child, remove the folder and then end this process
// as the signal would have.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "files/removal_on_signal.h"

namespace quorim::odrpack::detail {

class FitProcess {
 public:
  // Makes the folder under TMPDIR, or /tmp when TMPDIR is unset or empty.
  FitProcess();
  // Kills a child that still runs and removes the folder.
  ~FitProcess();
  FitProcess(const FitProcess&) = delete;
  FitProcess& operator=(const FitProcess&) = delete;

  // False when the folder could not be made.
  bool ready() const { return ready_; }
  // Two fresh paths in the folder: the library opens its files as new ones.
  const std::string& errors() const { return errors_; }
  const std::string& report() const { return report_; }

  // Forks: returns 0 in the child, the child's id in this process, and -1
  // when no child could be made.  The child starts with the default actions
  // of the three signals.
  pid_t start();
  // Waits until the child has ended; returns the number of the signal that
  // ended it, or 0.
  int wait();

 private:
  bool ready_ = false;
  pid_t child_ = -1;
  std::string folder_, errors_, report_;
  // Removed also when a signal ends this process; released after the
  // destructor has removed them.
  std::optional<files::RemovedOnSignal> held_folder_, held_errors_, held_report_;
};

}  // namespace quorim::odrpack::detail
