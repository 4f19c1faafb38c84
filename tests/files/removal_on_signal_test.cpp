#include "files/removal_on_signal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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

TEST(RemovalOnSignal, TheSignalRemovesWhatIsHeldAndEndsTheProcessAsItWould) {
  char base[] = "/tmp/quorim-cleanup-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const fs::path folder = fs::path(base) / ("held" + std::to_string(sig));
    const pid_t child = end_child_by(sig, folder);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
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

}  // namespace
}  // namespace quorim::files
