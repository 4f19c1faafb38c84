/*
 * Keeps written text in a fixed array and hands it to write_file_bytes when the array fills
 * (overflow) or the stream flushes (sync); a refused write makes either report failure, which the
 * ostream records as badbit.
 */
#include "files/descriptor_stream.h"

#include <locale>
#include <string_view>

#include "files/whole_file.h"

namespace quorim::files {

DescriptorBuffer::DescriptorBuffer(int file) : file_(file) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool DescriptorBuffer::drain() {
  const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  const bool written = write_file_bytes(file_, pending);
  // The buffer is emptied even after a failed write, so later output never resends the failed
  // bytes.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return written;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // An eof argument only asks for a flush, so success is reported as a value other than eof.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorBuffer::sync() { return drain() ? 0 : -1; }

DescriptorStream::DescriptorStream(int file) : std::ostream(nullptr), buffer_(file) {
  // The buffer is attached here because the base is built before the buffer_ member.
  rdbuf(&buffer_);
  imbue(std::locale::classic());
}

}  // namespace quorim::files
