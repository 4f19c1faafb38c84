/*
 * Writes a result file through a whole-file write and reports a file it cannot write on the run's
 * message stream.
 */
#include "run/result_file_io.h"

#include <string>

#include "files/descriptor_stream.h"
#include "files/whole_file.h"

namespace quorim::run {

void report_unwritable(RunContext& run, std::string_view name) {
  const std::string quoted = std::string("\"").append(name).append("\".");
  run.messages.write({"Cannot write the file ", std::string_view(quoted)});
}

bool write_result_file(RunContext& run, const textio::TextField& name,
                       const std::function<void(std::ostream& out)>& write) {
  const std::string path = name.trimmed_string();
  const bool written = files::write_whole_file(path, [&write](int file) {
    files::DescriptorStream out(file);
    write(out);
    // A stream that failed at any write reports false on flush, so the file is not kept.
    return static_cast<bool>(out.flush());
  });
  if (!written) report_unwritable(run, path);
  return written;
}

}  // namespace quorim::run
