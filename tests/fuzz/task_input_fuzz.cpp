// libFuzzer target: the task-input reader on arbitrary bytes.  Besides the
// sanitizers it checks what a successful read promises the rest of the run,
// and that a failed read wrote a message line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_context.h"
#include "run/task_input.h"
#include "tests/fuzz/require.h"
#include "textio/free_form_reader.h"
#include "textio/message_stream.h"

namespace {

using quorim::run::RunContext;

using quorim::fuzz::require;

// Checks what a successful read promises. Curves are numbered from 1 and kept at index c - 1. Data
// are numbered from 1 and kept at index i - 1. The first failed require aborts, so each later
// index has already been checked.
void check_read(const RunContext& run) {
  const auto& data = run.data;
  const auto& curves = run.curves;
  require(curves.n_curves >= 1 && curves.n_curves <= 10, "curve count");
  require(data.n_data >= 0 && data.n_data <= 9999, "datum count");
  require(run.model.n_acid >= 0 && run.model.n_acid <= 9, "acid count");
  // The end of the last curve equals the datum count, so the curves together cover every datum.
  require(curves.curve_last[curves.n_curves - 1] == data.n_data, "last curve ends the data");

  // Sized n_data + 1 so that positions 1 to n_data index it directly; each position may be seen
  // only once over all curves.
  std::vector<bool> seen(data.n_data + 1, false);
  for (int c = 1; c <= curves.n_curves; ++c) {
    const int first = curves.first_datum(c);
    const int last = curves.last_datum(c);
    // A last datum of first - 1 is an empty curve of size 0.
    require(first >= 1 && last >= first - 1, "curve bounds");
    const int size = last - first + 1;
    for (int i = first; i <= last; ++i) {
      const int x = i - 1;
      require(run.curve_of[x] == c, "curve of a datum");
      const int position = data.input_position[x];
      require(position >= first && position <= last && !seen[position], "input positions");
      seen[position] = true;
      require(data.datum_flag[x] == '0' || data.datum_flag[x] == '1', "datum flag");
      require(data.ifixx[x] == (data.wd[x] == 0.0 ? 0 : 1), "exact volumes");
      // Written as !(a > b), so a NaN volume on either side passes.
      if (i > first) require(!(data.vm[x - 1] > data.vm[x]), "sorted by volume");
    }
    const int start = curves.skip_start[c - 1];
    const int end = curves.skip_end[c - 1];
    require(start >= 0 && start <= size && end >= 0 && end <= size, "skip counts");
    // The start and end skip counts either both cover the whole curve or neither does.
    require((start == size) == (end == size), "skip counts of a curve without fitted data");
  }
  // Every curve slot after the last used one, up to the tenth, has an end of zero.
  for (int c = curves.n_curves + 1; c <= 10; ++c) {
    require(curves.curve_last[c - 1] == 0, "idle curve");
  }
  // The blank range is either -1 at both ends, or a range inside the data that may be empty (last
  // = first - 1).
  const bool no_blank = curves.blank_first == -1 && curves.blank_last == -1;
  require(no_blank || (curves.blank_first >= 1 && curves.blank_last >= curves.blank_first - 1 &&
                       curves.blank_last <= data.n_data),
          "blank curve");
}

// Members are built in the order declared, so the sink and the messages exist before the run
// context that takes them. The harness is made once and reset for each input.
struct Harness {
  Harness()
      : sink(std::tmpfile()),
        messages(quorim::textio::MessageStream::console(sink)),
        run(std::make_unique<RunContext>(files, geometry, messages)) {
    require(sink != nullptr, "message sink");
  }

  // Rewinding the sink makes ftell measure only the messages of the current input.
  void reset() {
    run->parameters = quorim::model::ParameterTable();
    run->model = quorim::model::ModelState();
    run->curve_of.fill(0);
    run->data = quorim::run::TitrationData();
    run->curves = quorim::run::CurveTable();
    run->mode = quorim::model::MeasurementMode::mv;
    std::rewind(sink);
  }

  std::FILE* sink;
  quorim::run::TaskFiles files;
  quorim::run::WindowGeometry geometry;
  quorim::textio::MessageStream messages;
  std::unique_ptr<RunContext> run;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // Static, so one temporary file serves every input.
  static Harness harness;
  harness.reset();
  RunContext& run = *harness.run;

  std::istringstream input(std::string(reinterpret_cast<const char*>(bytes), size));
  // The reader points at the local stream, so it is dropped at the end before the stream goes out
  // of scope.
  run.task_reader = std::make_unique<quorim::textio::FreeFormReader>(input);
  const bool read = quorim::run::read_task_input(run);
  if (!read) {
    require(std::ftell(harness.sink) > 0, "a failure writes its message");
  } else {
    check_read(run);
    // At exactly 9999 data a message is allowed.
    if (run.data.n_data < 9999) require(std::ftell(harness.sink) == 0, "a good read is silent");
    if (!quorim::run::detect_measurement_mode(run)) {
      require(std::ftell(harness.sink) > 0, "a refused mode writes its message");
    }
    // The sample readings after the curves.
    const long before = std::ftell(harness.sink);
    bool complete = true;
    if (quorim::run::converts_sample_readings(run)) {
      complete = quorim::run::read_sample_readings(run, [](const quorim::run::SampleReading&) {});
    }
    const bool message_written = std::ftell(harness.sink) > before;
    require(message_written == !complete, "a faulty reading writes its message");
  }
  run.task_reader.reset();
  return 0;
}
