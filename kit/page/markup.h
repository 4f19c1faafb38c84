// Text markup: '[' raises the text to an exponent of what stands before it,
// ']' lowers it to an index, each at a smaller size and relative to the
// current position, so that "]CO]3" gives an index of an index; '$' returns
// to the base line and the full size.  Two alphabet shifts, by default
// unset, switch to the Greek alphabet and to the instruction alphabet.  An
// instruction is read between the instruction shift characters:
// "C<number>" moves the text position horizontally by <number> fifths of the
// character height; a move back right after an index or exponent returns to
// where that script began, so that the next script stands over it ("^C-3^"
// between "]1$" and "[A" sets A above the index 1), whatever the font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorim::kit {

struct MarkupOptions {
  bool enabled = false;  // markup off: every character stands for itself
  char greek_open = 0;   // 0: no Greek shift
  char greek_close = 0;
  char instruction_open = 0;  // 0: no instruction shift
  char instruction_close = 0;
};

// Size of an exponent or index relative to the text it belongs to, and how
// far it is raised or lowered, in the size of that text.
constexpr double kMarkupScale = 0.65;
constexpr double kMarkupRaise = 0.5;
constexpr double kMarkupLower = 0.35;

// A piece of text of one position, size and alphabet.  Positions and sizes
// are in character heights.
struct MarkupRun {
  std::string text;     // Greek runs keep the Latin letters that stand for the Greek ones
  double offset = 0.0;  // base line above the text's base line (negative: below)
  double scale = 1.0;   // size of the characters
  bool greek = false;
  double shift = 0.0;  // horizontal move before the text
  // Starts where the run before it started, and the text after it goes on
  // behind the wider of the two.
  bool over_previous = false;
  bool operator==(const MarkupRun&) const = default;
};

// Splits `text` into runs; instructions that cannot be read are left out and
// named in `problems`.
std::vector<MarkupRun> parse_markup(std::string_view text, const MarkupOptions& options,
                                    std::vector<std::string>* problems = nullptr);

}  // namespace quorim::kit
