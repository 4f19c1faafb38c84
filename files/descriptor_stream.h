// An output stream straight into an open file descriptor, through a buffer
// of fixed size: a text of any length takes no more memory than the buffer.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>

namespace quorim::files {

class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int file);
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes what the buffer holds; false when the descriptor refused it.
  bool drain();

  int file_;
  std::array<char, 1 << 16> buffer_{};
};

// Writes through the descriptor, which stays open and is not flushed to
// disk.  A write that the descriptor refuses sets badbit, and every later
// write is dropped, so that a text is whole exactly when the stream is
// still good after flush().  Numbers are written with the classic locale.
class DescriptorStream : public std::ostream {
 public:
  explicit DescriptorStream(int file);

 private:
  DescriptorBuffer buffer_;
};

}  // namespace quorim::files
