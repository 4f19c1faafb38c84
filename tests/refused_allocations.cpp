// The global operator new of the test programs that link it, so that a
// test can refuse large allocations; otherwise it allocates as the
// library's does.
#include "tests/refused_allocations.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t largest_allowed = SIZE_MAX;

void* allocate(std::size_t size) noexcept {
  return size <= largest_allowed ? std::malloc(size == 0 ? 1 : size) : nullptr;
}

}  // namespace

// Every form that allocates or frees with malloc, so that each pair matches
// (the sanitizers check that it does).
void* operator new(std::size_t size) {
  if (void* block = allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace quorim::testing {

LargeAllocationsRefused::LargeAllocationsRefused(std::size_t largest) : previous_(largest_allowed) {
  largest_allowed = largest;
}

LargeAllocationsRefused::~LargeAllocationsRefused() { largest_allowed = previous_; }

}  // namespace quorim::testing
