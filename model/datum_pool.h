// Threads that share the data of one model call.  Each datum's results
// depend on that datum alone and go to its own slots, so how the data are
// shared out changes no result.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorim::model {

// Threads for the data of a fit: QUORIM_FIT_THREADS when it holds a positive
// number, else the number of cores.
int fit_thread_count();

class DatumPool {
 public:
  // Work on data [begin, end) of a call.
  using Block = std::function<void(std::int32_t begin, std::int32_t end)>;
  // Runs on a worker each time it wakes for a round, before it takes a
  // piece (a test holds a worker back with it).
  using WakeHook = std::function<void()>;

  // threads - 1 workers; the calling thread is the last one.
  explicit DatumPool(int threads, WakeHook on_wake = {});
  ~DatumPool();
  DatumPool(const DatumPool&) = delete;
  DatumPool& operator=(const DatumPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Runs block over [0, count) in pieces of block_size data, shared between
  // the calling thread and up to threads - 1 workers.  Returns as soon as
  // every piece is done; a worker that wakes later finds nothing left.  One
  // caller at a time.
  void run(std::int32_t count, std::int32_t block_size, int threads, const Block& block);

 private:
  struct Round {
    std::uint64_t number = 0;
    const Block* block = nullptr;
    std::int32_t count = 0;
    std::int32_t block_size = 1;
    std::uint32_t pieces = 0;
  };

  void serve();
  // Claims and works pieces of the round until none is left or a later
  // round has begun; true when this thread finished the round's last piece.
  bool take_pieces(const Round& round);

  std::vector<std::thread> workers_;
  WakeHook on_wake_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  // Guarded by mutex_.
  Round round_;
  int helpers_wanted_ = 0;
  bool stopping_ = false;

  // The round's number above kPieceBits, its next unclaimed piece below.
  std::atomic<std::uint64_t> ticket_{0};
  // Pieces of the current round finished.
  std::atomic<std::uint32_t> done_{0};
};

}  // namespace quorim::model
