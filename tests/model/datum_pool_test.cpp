#include "model/datum_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace quorim::model {
namespace {

using namespace std::chrono_literals;

// Waits until done() holds or a generous time has passed; false on timeout.
template <class Done>
bool wait_until(const Done& done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A worker held back right after it woke: the round it woke for finishes
// without it, every datum once, and when it goes on it takes no piece of
// that round nor a piece of the next one with the old round's work, and
// still serves the next round.
TEST(DatumPool, LateWorkerNeitherHoldsUpARoundNorTakesAPieceOfTheNextOne) {
  std::atomic<int> wakes{0};
  std::atomic<bool> held{false}, release{false};
  DatumPool pool(2, [&] {
    if (wakes.fetch_add(1) > 0) return;
    held = true;
    wait_until([&] { return release.load(); });
  });

  constexpr std::int32_t kFirst = 640, kSecond = 1000;
  std::vector<std::atomic<int>> first(kSecond), second(kSecond);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> helper_worked{false};

  const DatumPool::Block first_block = [&](std::int32_t begin, std::int32_t end) {
    // The caller's first piece waits until the worker is held, so the
    // caller does the rest of the round alone.
    EXPECT_TRUE(wait_until([&] { return held.load(); }));
    for (std::int32_t i = begin; i < end; ++i) ++first[i];
  };
  auto round = std::async(std::launch::async, [&] { pool.run(kFirst, 10, 2, first_block); });
  const bool finished = round.wait_for(30s) == std::future_status::ready;
  EXPECT_TRUE(finished) << "the round waited for the held worker";
  if (!finished) release = true;
  round.get();

  const DatumPool::Block second_block = [&](std::int32_t begin, std::int32_t end) {
    if (std::this_thread::get_id() == caller && !release.exchange(true)) {
      // Frees the late worker during this round and leaves it pieces to take.
      EXPECT_TRUE(wait_until([&] { return helper_worked.load(); }));
    }
    if (std::this_thread::get_id() != caller) helper_worked = true;
    for (std::int32_t i = begin; i < end; ++i) ++second[i];
  };
  pool.run(kSecond, 10, 2, second_block);

  EXPECT_TRUE(helper_worked.load());
  for (std::int32_t i = 0; i < kSecond; ++i) {
    EXPECT_EQ(first[i].load(), i < kFirst ? 1 : 0) << i;
    EXPECT_EQ(second[i].load(), 1) << i;
  }
}

// Many rounds of varying size and thread count, back to back: each datum of
// each round is worked exactly once, also in a last short piece.
TEST(DatumPool, EveryDatumOfEveryRoundOnceWhateverTheThreads) {
  DatumPool pool(4);
  std::vector<std::atomic<int>> hits(1000);
  for (int round = 0; round < 300; ++round) {
    const std::int32_t count = 1 + round * 37 % 1000;
    const int threads = 1 + round % 5;
    pool.run(count, 1 + round % 40, threads, [&](std::int32_t begin, std::int32_t end) {
      for (std::int32_t i = begin; i < end; ++i) ++hits[i];
    });
    for (std::int32_t i = 0; i < 1000; ++i) {
      ASSERT_EQ(hits[i].exchange(0), i < count ? 1 : 0) << "round " << round << " datum " << i;
    }
  }
}

}  // namespace
}  // namespace quorim::model
