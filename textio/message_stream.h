// Message lines of a run.  Each line begins with one blank; items follow one
// another as they stand; an item that would reach column 80 starts a new line
// (which again begins with one blank); a text item is never split, and one
// longer than a line stands alone on its own line.  An integer item is one
// blank and its digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace quorim::textio {

using MessageItem = std::variant<std::string_view, std::int64_t>;

// Lays out one message record into its lines, each without the line end.
std::string layout_message(std::initializer_list<MessageItem> items);

class MessageStream {
 public:
  // Messages go to an open stream that the MessageStream does not own (the
  // console's standard output).
  static MessageStream console(std::FILE* out);
  // Messages go to a file opened for writing, which the MessageStream owns
  // and closes; with none, the lines are dropped.
  static MessageStream file(std::FILE* owned);
  // The same for a file opened at `path`, created or rewritten from its start.
  static MessageStream file(const std::string& path);

  MessageStream(MessageStream&& other) noexcept;
  MessageStream& operator=(MessageStream&&) = delete;
  MessageStream(const MessageStream&) = delete;
  ~MessageStream();

  // A line that cannot be written (a console that went away, a full disk)
  // is dropped.
  void write(std::initializer_list<MessageItem> items);
  // Closes a file stream; later lines are dropped.  The console stays.
  void close();

 private:
  MessageStream(std::FILE* out, bool owned) : out_(out), owned_(owned) {}
  std::FILE* out_;
  bool owned_;
};

}  // namespace quorim::textio
