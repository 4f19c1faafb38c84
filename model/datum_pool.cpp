#include "model/datum_pool.h"

#include <algorithm>
#include <cstdlib>

namespace quorim::model {

namespace {

constexpr int kMaxThreads = 256;

}  // namespace

int fit_thread_count() {
  if (const char* text = std::getenv("QUORIM_FIT_THREADS"); text != nullptr) {
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && count > 0)
      return static_cast<int>(std::min<long>(count, kMaxThreads));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxThreads));
}

DatumPool::DatumPool(int threads) {
  const int workers = std::clamp(threads, 1, kMaxThreads) - 1;
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int w = 0; w < workers; ++w) workers_.emplace_back([this] { serve(); });
}

DatumPool::~DatumPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void DatumPool::run(std::int32_t count, std::int32_t block_size, const Block& block) {
  if (count <= 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    block_ = &block;
    count_ = count;
    block_size_ = std::max<std::int32_t>(block_size, 1);
    next_.store(0, std::memory_order_relaxed);
    busy_ = static_cast<int>(workers_.size());
    ++round_;
  }
  wake_.notify_all();
  take_pieces();
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this] { return busy_ == 0; });
  block_ = nullptr;
}

void DatumPool::take_pieces() {
  for (;;) {
    const std::int32_t begin = next_.fetch_add(block_size_, std::memory_order_relaxed);
    if (begin >= count_) return;
    (*block_)(begin, std::min(count_, begin + block_size_));
  }
}

void DatumPool::serve() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    take_pieces();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) finished_.notify_one();
  }
}

}  // namespace quorim::model
