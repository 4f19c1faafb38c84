/*
 * Turns a marked-up string into runs in one pass: each character either extends the current run
 * or, as a script, alphabet-shift or instruction character, closes that run and changes the
 * offset, scale, alphabet or horizontal move of the next. Offset, scale and Greek state carry over
 * from run to run; only shift and over_previous start afresh.
 */
#include "kit/page/markup.h"

#include "kit/support/decimal_text.h"

namespace quorim::kit {
namespace {

// Reads "C<number>"; false when the instruction is not one of the alphabet.
bool read_instruction(const std::string& instruction, double& shift) {
  // "C-3" adds -3 / 5 = -0.6 character heights; a lone "C" is refused.
  if (instruction.size() < 2 || (instruction[0] != 'C' && instruction[0] != 'c')) return false;
  const auto value = parse_decimal(std::string_view(instruction).substr(1));
  if (!value) return false;
  shift += *value / 5.0;
  return true;
}

}  // namespace

std::vector<MarkupRun> parse_markup(std::string_view text, const MarkupOptions& options,
                                    std::vector<std::string>* problems) {
  std::vector<MarkupRun> runs;
  MarkupRun current;
  // Ends the current run; the next one starts where it ended.
  auto start_new = [&] {
    if (!current.text.empty()) {
      runs.push_back(current);
      current.text.clear();
      current.shift = 0.0;
      current.over_previous = false;
    }
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (!options.enabled) {
      current.text += ch;
      continue;
    }
    if (options.instruction_open != 0 && ch == options.instruction_open) {
      // The search starts after the opening character, so one character can both open and close;
      // without a close the rest of the text is dropped, but the run gathered so far is still
      // kept.
      const std::size_t end = text.find(options.instruction_close, i + 1);
      if (end == std::string_view::npos) {
        if (problems)
          problems->push_back("instruction without its end: " + std::string(text.substr(i)));
        break;
      }
      const std::string instruction(text.substr(i + 1, end - i - 1));
      double shift = 0.0;
      if (read_instruction(instruction, shift)) {
        start_new();
        // Since start_new pushes nothing for an empty run, runs.back() is the last finished run:
        // after "]1$" it is "1" at offset -0.35. Only a first, negative move of the pending run
        // becomes over_previous; other moves add up.
        const bool after_script = !runs.empty() && runs.back().offset != 0.0;
        if (shift < 0.0 && after_script && current.shift == 0.0) {
          current.over_previous = true;
        } else {
          current.shift += shift;
        }
      } else if (problems) {
        problems->push_back("unknown instruction: " + instruction);
      }
      i = end;
      continue;
    }
    if (options.greek_open != 0 && (ch == options.greek_open || ch == options.greek_close)) {
      // With one character for both, each occurrence toggles; otherwise open means Greek and close
      // Latin, and either one ends the run.
      const bool to_greek =
          options.greek_open == options.greek_close ? !current.greek : ch == options.greek_open;
      start_new();
      current.greek = to_greek;
      continue;
    }
    if (ch == '[' || ch == ']' || ch == '$') {
      start_new();
      if (ch == '$') {
        current.offset = 0.0;
        current.scale = 1.0;
      } else {
        // Two ']' give offset -0.35, then -0.35 - 0.35 * 0.65 = -0.5775, with scale 0.65, then
        // 0.4225.
        current.offset += (ch == '[' ? kMarkupRaise : -kMarkupLower) * current.scale;
        current.scale *= kMarkupScale;
      }
      continue;
    }
    current.text += ch;
  }
  if (!current.text.empty()) runs.push_back(current);
  return runs;
}

}  // namespace quorim::kit
