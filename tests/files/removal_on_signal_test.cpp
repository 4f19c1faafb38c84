#include "files/removal_on_signal.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace quorim::files {
namespace {

namespace fs = std::filesystem;

// In a child process: a folder with a file held, and a second file held and
// released again before the signal; the folder's and the first file's
// holders overlap as a fit's folder and a result's temporary file would.
int end_child_by(int sig, const fs::path& folder) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  fs::create_directory(folder);
  const RemovedOnSignal held_folder(folder.string(), RemovedOnSignal::Kind::folder);
  std::ofstream(folder / "report") << "held\n";
  const RemovedOnSignal held_file((folder / "report").string(), RemovedOnSignal::Kind::file);
  std::ofstream(folder.string() + ".kept") << "released\n";
  std::optional<RemovedOnSignal> released;
  released.emplace(folder.string() + ".kept", RemovedOnSignal::Kind::file);
  released.reset();
  raise(sig);
  _exit(0);
}

// The signal that ended the child; 0 when it ended otherwise.
int signal_that_ended(pid_t child) {
  int status = 0;
  if (child <= 0 || waitpid(child, &status, 0) != child) return 0;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(RemovalOnSignal, TheSignalRemovesWhatIsHeldAndEndsTheProcessAsItWould) {
  char base[] = "/tmp/quorim-cleanup-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const fs::path folder = fs::path(base) / ("held" + std::to_string(sig));
    EXPECT_EQ(signal_that_ended(end_child_by(sig, folder)), sig);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(folder.string() + ".kept"));
  }
  fs::remove_all(base);
}

TEST(RemovalOnSignal, AnIgnoredSignalStaysIgnoredAndTheLastHolderRestoresTheDefault) {
  struct sigaction ignore {
  }, previous{}, now{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &previous), 0);
  {
    const RemovedOnSignal first("/nonexistent/a", RemovedOnSignal::Kind::file);
    const RemovedOnSignal second("/nonexistent/b", RemovedOnSignal::Kind::file);
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_NE(now.sa_handler, SIG_DFL);
  }
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigaction(SIGHUP, &previous, nullptr);
}

// In a child process: another thread, started without the signals blocked,
// gets SIGTERM while the main thread holds them back to make a folder.  The
// process ends only once the folder is held, and the folder is removed.
// The handler is there from an earlier holder, or for the whole program.
int end_child_while_making(const fs::path& folder, bool whole_program) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::optional<RemovedOnSignal> earlier;
  if (whole_program) {
    take_ending_signals_on_main_thread();
  } else {
    earlier.emplace(folder.string() + ".earlier", RemovedOnSignal::Kind::folder);
  }
  std::atomic<bool> taken{false};
  std::thread other([&] {
    while (!taken.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  std::optional<RemovedOnSignal> held;
  {
    const EndingSignalsBlocked blocked;
    fs::create_directory(folder);
    pthread_kill(other.native_handle(), SIGTERM);
    // Time for the other thread to take it; the process must outlive this.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.emplace(folder.string(), RemovedOnSignal::Kind::folder);
    std::ofstream(folder.string() + ".held") << "the folder was held\n";
    taken = true;
  }
  other.join();
  _exit(0);
}

TEST(RemovalOnSignal, ASignalOnAnotherThreadWaitsForTheMainThread) {
  char base[] = "/tmp/quorim-cleanup-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  for (const bool whole_program : {false, true}) {
    SCOPED_TRACE(whole_program ? "for the whole program" : "from an earlier holder");
    const fs::path folder = fs::path(base) / (whole_program ? "program" : "holder");
    EXPECT_EQ(signal_that_ended(end_child_while_making(folder, whole_program)), SIGTERM);
    EXPECT_TRUE(fs::exists(folder.string() + ".held"));
    EXPECT_FALSE(fs::exists(folder));
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace quorim::files
