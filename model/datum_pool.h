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

  // threads - 1 workers; the calling thread is the last one.
  explicit DatumPool(int threads);
  ~DatumPool();
  DatumPool(const DatumPool&) = delete;
  DatumPool& operator=(const DatumPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Runs block over [0, count) in pieces of block_size data, shared among
  // all threads; returns when every piece is done.
  void run(std::int32_t count, std::int32_t block_size, const Block& block);

 private:
  void serve();
  void take_pieces();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::uint64_t round_ = 0;
  int busy_ = 0;
  bool stopping_ = false;
  const Block* block_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t block_size_ = 1;
  std::atomic<std::int32_t> next_{0};
};

}  // namespace quorim::model
