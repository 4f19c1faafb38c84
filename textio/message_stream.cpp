/*
 * Formats message records into lines that each begin with a blank and writes them to a stdio
 * stream, which may or may not be owned. layout_message does the wrapping, and write adds the
 * final line end and flushes each record.
 */
#include "textio/message_stream.h"

#include <string>
#include <utility>

namespace quorim::textio {

namespace {

// A line holds 79 characters, its leading blank included.
constexpr std::size_t kLineLength = 79;

}  // namespace

std::string layout_message(std::initializer_list<MessageItem> items) {
  std::string lines;
  std::size_t line_start = 0;
  bool line_has_item = false;
  for (const MessageItem& item : items) {
    const std::string text =
        std::holds_alternative<std::int64_t>(item)
            ? std::string(" ").append(std::to_string(std::get<std::int64_t>(item)))
            : std::string(std::get<std::string_view>(item));
    // The first item only gets the leading blank and is never wrapped, so an over-long first item
    // stands alone.
    if (!line_has_item) {
      lines += ' ';
    } else if (lines.size() - line_start + text.size() > kLineLength) {
      lines += "\n ";
      // line_start marks the new line's blank so the 79 count includes it: " abc" (4) plus a
      // 76-character item makes 80, which wraps.
      line_start = lines.size() - 1;
    }
    lines += text;
    line_has_item = true;
  }
  return lines;
}

MessageStream MessageStream::console(std::FILE* out) { return MessageStream(out, false); }

MessageStream MessageStream::file(std::FILE* owned) { return MessageStream(owned, true); }

MessageStream MessageStream::file(const std::string& path) {
  return file(std::fopen(path.c_str(), "w"));
}

// Nulling the source stream keeps its destructor from closing a file this object now holds.
MessageStream::MessageStream(MessageStream&& other) noexcept
    : out_(std::exchange(other.out_, nullptr)), owned_(other.owned_) {}

MessageStream::~MessageStream() { close(); }

void MessageStream::write(std::initializer_list<MessageItem> items) {
  if (out_ == nullptr) return;
  const std::string lines = layout_message(items);
  std::fwrite(lines.data(), 1, lines.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void MessageStream::close() {
  if (owned_ && out_ != nullptr) {
    std::fclose(out_);
    out_ = nullptr;
  }
}

}  // namespace quorim::textio
