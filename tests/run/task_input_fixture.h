// Task inputs assembled from their parts, and a run that reads one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/run_context.h"
#include "run/task_input.h"
#include "textio/free_form_reader.h"
#include "textio/message_stream.h"

namespace quorim::run::task_input_test {

// The lines of a task input: records 1 to 12 with ordinary values, then the
// curve blocks, data lines and whatever follows them.
struct Task {
  enum Head { kSe = 0, kSv = 1, kPkw = 2, kE0 = 3, kNacid = 11 };

  std::vector<std::string> head = {"0.1 /",      "0.001 0.001 /", "13.78 0 /", "400.0 1 /",
                                   "-59.16 0 /", "0 0 /",         "0 0 /",     "0.1 0 /",
                                   "0 0 /",      "9.9 0 /",       "16.2 0 /",  "0 /"};
  std::vector<std::string> body;

  // A curve block: H:A line and the lines of V0, +TH0, TA0 and Shft.
  Task& curve(const std::string& ta0 = "0", const std::string& shift = "0 0 /",
              const std::string& ha = "0 /") {
    body.insert(body.end(), {ha, "25.0 0 /", "0.01 0 /", ta0 + " 0 /", shift});
    return *this;
  }
  Task& lines(std::initializer_list<std::string> more) {
    body.insert(body.end(), more);
    return *this;
  }
  Task& line(std::string more) {
    body.push_back(std::move(more));
    return *this;
  }
  // Data lines "v -100 /" at the volumes first, first + 1, ...
  Task& data(int count, int first = 1) {
    for (int k = 0; k < count; ++k) body.push_back(std::to_string(first + k) + " -100 /");
    return *this;
  }

  std::string text(const std::string& line_end = "\n") const {
    std::string out;
    for (const auto& l : head) out += l + line_end;
    for (const auto& l : body) out += l + line_end;
    return out;
  }
};

// One datum as stored, for comparisons.
struct Datum {
  double vm, em, we, wd;
  std::int32_t ifixx;
  char flag;
  std::int32_t input_position, curve;
};

class TaskInputTest : public ::testing::Test {
 protected:
  TaskInputTest()
      : messages_path_(std::filesystem::temp_directory_path() /
                       ("task_input_messages_" + std::to_string(getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

  ~TaskInputTest() override {
    std::error_code ignored;
    std::filesystem::remove(messages_path_, ignored);
  }

  // Reads the text in a fresh run; prepare may spoil the run's fields first.
  bool read(const std::string& text, const std::function<void(RunContext&)>& prepare = {}) {
    run_.reset();
    messages_ = std::make_unique<textio::MessageStream>(
        textio::MessageStream::file(messages_path_.string()));
    input_ = std::make_unique<std::istringstream>(text);
    run_ = std::make_unique<RunContext>(files_, geometry_, *messages_);
    run_->task_reader = std::make_unique<textio::FreeFormReader>(*input_);
    if (prepare) prepare(*run_);
    return read_task_input(*run_);
  }
  bool read(const Task& task) { return read(task.text()); }
  bool read_and_detect(const Task& task) { return read(task) && detect_measurement_mode(*run_); }

  // The message lines of the latest read; closes its stream.
  std::vector<std::string> messages() {
    messages_->close();
    std::vector<std::string> lines;
    std::ifstream in(messages_path_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  RunContext& run() { return *run_; }
  const TitrationData& data() const { return run_->data; }
  const CurveTable& curves() const { return run_->curves; }

  Datum datum(int i) const {
    const TitrationData& d = run_->data;
    const int x = i - 1;
    return {d.vm[x],
            d.em[x],
            d.we[x],
            d.wd[x],
            d.ifixx[x],
            d.datum_flag[x],
            d.input_position[x],
            run_->curve_of[x]};
  }

  // The next line the task reader would give, read as up to two reals.
  std::pair<double, double> next_two_values() {
    double a = -7.0, b = -7.0;
    EXPECT_EQ(run_->task_reader->read({&a, &b}), textio::ReadStatus::ok);
    return {a, b};
  }

 private:
  std::filesystem::path messages_path_;
  std::unique_ptr<textio::MessageStream> messages_;
  TaskFiles files_;
  WindowGeometry geometry_;
  std::unique_ptr<std::istringstream> input_;
  std::unique_ptr<RunContext> run_;
};

}  // namespace quorim::run::task_input_test
