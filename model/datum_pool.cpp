#include "model/datum_pool.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quorim::model {

namespace {

constexpr int kMaxThreads = 256;

// The ticket: the round number in the high bits, the next piece in the low
// ones.  A round has fewer pieces than fit in the low bits, so claiming its
// last piece never carries into the round number; 2^40 rounds never wrap in
// the life of a process.
constexpr int kPieceBits = 24;
constexpr std::uint64_t kPieceMask = (std::uint64_t{1} << kPieceBits) - 1;
constexpr std::uint64_t kRoundMask = (std::uint64_t{1} << (64 - kPieceBits)) - 1;
constexpr std::int64_t kMaxPieces = static_cast<std::int64_t>(kPieceMask);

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

// Memory ordering.  The caller publishes a round (its block, sizes, a fresh
// ticket and done_ = 0) under mutex_, and a worker copies the round under
// mutex_ before it claims anything, so the block's inputs, written before
// run(), happen before any piece is worked; the ticket may then be relaxed,
// since a worker's claim comes after it saw that round and so reads its
// ticket or a later one.  The round number in the ticket makes a worker that
// comes late fail its claim once a later round has begun.  Every finished
// piece adds to done_ with release, and the caller returns only after an
// acquire load sees all pieces done, so every result is written before
// run() returns; a round's last addition precedes the next round's reset.
DatumPool::DatumPool(int threads, WakeHook on_wake) : on_wake_(std::move(on_wake)) {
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

void DatumPool::run(std::int32_t count, std::int32_t block_size, int threads, const Block& block) {
  if (count <= 0) return;
  Round round;
  round.block = &block;
  round.count = count;
  const std::int64_t fewest_per_piece = (std::int64_t{count} + kMaxPieces - 1) / kMaxPieces;
  round.block_size = static_cast<std::int32_t>(
      std::max<std::int64_t>(std::max<std::int32_t>(block_size, 1), fewest_per_piece));
  round.pieces =
      static_cast<std::uint32_t>((std::int64_t{count} + round.block_size - 1) / round.block_size);
  const int helpers =
      std::clamp(threads - 1, 0,
                 std::min(static_cast<int>(workers_.size()), static_cast<int>(round.pieces) - 1));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    round.number = (round_.number + 1) & kRoundMask;
    done_.store(0, std::memory_order_relaxed);
    ticket_.store(round.number << kPieceBits, std::memory_order_relaxed);
    round_ = round;
    helpers_wanted_ = helpers;
  }
  for (int h = 0; h < helpers; ++h) wake_.notify_one();
  take_pieces(round);
  if (done_.load(std::memory_order_acquire) == round.pieces) return;
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == round.pieces; });
}

bool DatumPool::take_pieces(const Round& round) {
  bool finished_last = false;
  std::uint64_t ticket = ticket_.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint64_t piece = ticket & kPieceMask;
    if (ticket >> kPieceBits != round.number || piece >= round.pieces) return finished_last;
    if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_relaxed)) continue;
    const std::int64_t begin = static_cast<std::int64_t>(piece) * round.block_size;
    const std::int64_t end = std::min<std::int64_t>(round.count, begin + round.block_size);
    (*round.block)(static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end));
    finished_last = done_.fetch_add(1, std::memory_order_release) + 1 == round.pieces;
    ticket = ticket_.load(std::memory_order_relaxed);
  }
}

void DatumPool::serve() {
  std::uint64_t seen = 0;
  for (;;) {
    Round round;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || (round_.number != seen && helpers_wanted_ > 0); });
      if (stopping_) return;
      seen = round_.number;
      --helpers_wanted_;
      round = round_;
    }
    if (on_wake_) on_wake_();
    if (take_pieces(round)) {
      // Under the mutex, so the caller cannot miss it between its check and
      // its wait.
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.notify_one();
    }
  }
}

}  // namespace quorim::model
