// Large allocations refused while a writer runs, as an address space that is
// nearly exhausted refuses them: a buffer that would grow cannot.
#pragma once

#include <cstddef>

namespace quorim::testing {

// While this lives, every allocation on this thread of more than `largest`
// bytes throws std::bad_alloc.
class LargeAllocationsRefused {
 public:
  explicit LargeAllocationsRefused(std::size_t largest);
  ~LargeAllocationsRefused();
  LargeAllocationsRefused(const LargeAllocationsRefused&) = delete;
  LargeAllocationsRefused& operator=(const LargeAllocationsRefused&) = delete;

 private:
  std::size_t previous_;
};

}  // namespace quorim::testing
