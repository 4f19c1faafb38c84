// What must not outlive the process when SIGINT, SIGTERM or SIGHUP ends it:
// temporary files and folders, and a child process working in them.  One
// handler serves every holder.  It is installed over the default action of
// each of the three signals while anything is held, or for the whole life of
// a program that asks for it (a signal that is ignored or handled elsewhere
// keeps its action).  It runs its work on the main thread alone, where it
// kills and reaps the child, removes the files and then the folders, and
// ends the process as the signal would have; on any other thread it passes
// the signal on to the main thread.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace quorim::files {

// A path removed if one of the signals ends the process while this lives.
class RemovedOnSignal {
 public:
  enum class Kind { file, folder };
  // Holds nothing when the path is too long or every slot is taken.
  RemovedOnSignal(const std::string& path, Kind kind);
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

  // False when the path is not held.
  bool held() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// For a program, called on its main thread before any other thread exists:
// the handler stays installed until the process ends, so that a signal that
// reaches another thread (one the window system starts at any time, which
// does not hold the signals back) waits for the main thread instead of
// ending the process while the main thread makes a path not yet held.
void take_ending_signals_on_main_thread();

// The child that the handler kills and reaps before it removes the paths;
// 0 for none.  At most one child is named at a time.
void name_child(pid_t child);

// Kills the child and waits for its end (async-signal-safe).
void kill_and_reap(pid_t child);

// The three signals.
sigset_t ending_signals();

// The three signals held back on this thread while this lives, so that a
// path made in that time is held before any of them can find it unknown to
// the handler; the thread's mask as it was comes back at the end.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// In a child just forked: the default actions of the three signals back, so
// that the child never removes what its parent holds.
void leave_to_parent();

}  // namespace quorim::files
