#include "files/removal_on_signal.h"

#include <limits.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace quorim::files {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kSlots = 16;

enum SlotState : int { kFree, kFilling, kFile, kFolder };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
};

// What the handler reads lives in fixed storage; the handler reads only
// lock-free atomics and the paths they guard.
struct Held {
  Slot slots[kSlots];
  std::atomic<pid_t> child{0};
  std::mutex mutex;  // over holders and the actions, never taken by the handler
  int holders = 0;
  bool handled[kSignalCount] = {};
  struct sigaction previous[kSignalCount] = {};
};

Held table;

void remove_held(SlotState kind) {
  for (Slot& slot : table.slots) {
    if (slot.state.load(std::memory_order_acquire) != kind) continue;
    if (kind == kFile) {
      unlink(slot.path);
    } else {
      rmdir(slot.path);
    }
  }
}

// Async-signal-safe calls only.  It may run on any thread of the process,
// but only the main thread (whose id is the process id) ends it: another
// thread passes the signal on and goes on with what it was doing.  The main
// thread takes it at once, or, while it holds the signals back to make a
// path, as soon as that path is held.
void end_by_signal(int sig) {
  const pid_t process = getpid();
  if (gettid() != process) {
    tgkill(process, process, sig);
    return;
  }
  const pid_t child = table.child.load();
  if (child > 0) kill_and_reap(child);
  remove_held(kFile);
  remove_held(kFolder);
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

void install_handler() {
  struct sigaction action {};
  action.sa_handler = end_by_signal;
  action.sa_mask = ending_signals();
  action.sa_flags = SA_RESTART;  // for a thread that passes the signal on
  for (int k = 0; k < kSignalCount; ++k) {
    struct sigaction& previous = table.previous[k];
    table.handled[k] = sigaction(kSignals[k], nullptr, &previous) == 0 &&
                       (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL &&
                       sigaction(kSignals[k], &action, nullptr) == 0;
  }
}

void restore_actions() {
  for (int k = 0; k < kSignalCount; ++k) {
    if (table.handled[k]) sigaction(kSignals[k], &table.previous[k], nullptr);
    table.handled[k] = false;
  }
}

}  // namespace

RemovedOnSignal::RemovedOnSignal(const std::string& path, Kind kind) {
  if (path.size() >= PATH_MAX) return;
  for (int k = 0; k < kSlots; ++k) {
    Slot& slot = table.slots[k];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kind == Kind::file ? kFile : kFolder, std::memory_order_release);
    slot_ = k;
    break;
  }
  if (slot_ < 0) return;
  const std::lock_guard<std::mutex> lock(table.mutex);
  if (table.holders++ == 0) install_handler();
}

RemovedOnSignal::~RemovedOnSignal() {
  if (slot_ < 0) return;
  table.slots[slot_].state.store(kFree, std::memory_order_release);
  const std::lock_guard<std::mutex> lock(table.mutex);
  if (--table.holders == 0) restore_actions();
}

void take_ending_signals_on_main_thread() {
  const std::lock_guard<std::mutex> lock(table.mutex);
  if (table.holders++ == 0) install_handler();
}

void name_child(pid_t child) { table.child.store(child); }

void kill_and_reap(pid_t child) {
  kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kSignals) sigaddset(&set, sig);
  return set;
}

EndingSignalsBlocked::EndingSignalsBlocked() {
  const sigset_t signals = ending_signals();
  pthread_sigmask(SIG_BLOCK, &signals, &previous_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void leave_to_parent() {
  // No lock: another thread of the parent may have held it at the fork.
  for (int k = 0; k < kSignalCount; ++k) {
    if (table.handled[k]) sigaction(kSignals[k], &table.previous[k], nullptr);
  }
}

}  // namespace quorim::files
