/*
 * Builds a task's five file names from its trimmed task name and tests the run-mode field, either
 * by its first character or as a whole. derive_names must run before has_equal_names, which
 * compares the names that derive_names wrote.
 */
#include "run/task_files.h"

#include <iterator>
#include <string>

namespace quorim::run {

const char kVersionLine[] = QUORIM_VERSION_LINE;

namespace {

textio::TextField with_extension(const textio::TextField& task_name, const char* extension) {
  std::string name(task_name.trimmed());
  name += extension;
  return textio::TextField(name);
}

char first_character(const textio::TextField& field) { return field.full().front(); }

}  // namespace

void TaskFiles::derive_names() {
  input_name = with_extension(task_name, ".tid");
  curves_name = with_extension(task_name, ".crv");
  results_name = with_extension(task_name, ".res");
  ph_values_name = with_extension(task_name, ".phv");
  modified_input_name = with_extension(task_name, ".cin");
}

bool TaskFiles::has_equal_names() const {
  const textio::TextField* const names[] = {&input_name, &curves_name, &results_name,
                                            &ph_values_name, &modified_input_name};
  // Compares each of the five names with every later one, ten pairs in all, and stops at the first
  // equal pair.
  for (std::size_t a = 0; a < std::size(names); ++a) {
    for (std::size_t b = a + 1; b < std::size(names); ++b) {
      if (*names[a] == *names[b]) return true;
    }
  }
  return false;
}

bool skips_dialogs(const textio::TextField& run_mode) { return first_character(run_mode) == '-'; }

bool skips_parameter_dialog(const textio::TextField& run_mode) {
  const char first = first_character(run_mode);
  return first == '-' || first == ':';
}

// Unlike the two tests above, this one compares the whole field, so a mode such as "-x" skips the
// dialogs but is not batch mode.
bool is_batch_mode(const textio::TextField& run_mode) { return run_mode == textio::TextField("-"); }

}  // namespace quorim::run
