// The 70 numbered parameter slots of a task: the regression's parameter
// vector BETA (values) and IFIXB (fit flags).  Slots are numbered from 1:
//   1 pKw, 2 E0, 3 ln10RTzF, 4 JH, 5 x_JH, 6 JOH, 7 y_JOH, 8-17 RESERVED,
//   18 C_base, 19 C_CO3, 20 lgB1_CO3, 21 lgB2_CO3, 22-30 lgB1_A..lgB9_A,
//   and for curve k = 1..10: 27+4k V0_ck, 28+4k +TH0_ck, 29+4k TA0_ck,
//   30+4k Shft_ck.
// kSlotRows says what each slot is and who sees it; the task-input reader,
// the writers, the parameter dialog and the model read it from there.
// Values and flags are kept as the contiguous arrays that the regression
// library reads and writes in place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/capacities.h"

namespace quorim::model {

enum class MeasurementMode { mv, ph };

namespace slot {
inline constexpr int pKw = 1;
inline constexpr int E0 = 2;
inline constexpr int slope = 3;
inline constexpr int JH = 4;
inline constexpr int x_JH = 5;
inline constexpr int JOH = 6;
inline constexpr int y_JOH = 7;
inline constexpr int C_base = 18;
inline constexpr int C_CO3 = 19;
inline constexpr int lgB1_CO3 = 20;
inline constexpr int lgB2_CO3 = 21;
constexpr int acid(int j) { return 21 + j; }  // lgBj_A, j = 1..9
constexpr int V0(int k) { return 27 + 4 * k; }
constexpr int TH0(int k) { return 28 + 4 * k; }
constexpr int TA0(int k) { return 29 + 4 * k; }
constexpr int Shft(int k) { return 30 + 4 * k; }
}  // namespace slot

// What a slot holds.
enum class SlotKind {
  water,               // pKw
  electrode,           // E0, the slope, the junction coefficients JH and JOH
  junction_exponent,   // x_JH, y_JOH: 1, so that both junction terms are linear
  reserved,            // without meaning: 0, never read
  base_and_carbonate,  // the titrant's base and its carbonate with its constants
  acid_constant,       // lgBj_A of the weak acid
  initial_volume,      // V0 of a curve
  initial_protons,     // +TH0 of a curve
  initial_acid,        // TA0 of a curve
  shift,               // Shft of a curve
};

// A name of 8 characters, right-justified ("     pKw").
class SlotName {
 public:
  constexpr SlotName() { chars_.fill(' '); }
  constexpr SlotName(const char* text) : SlotName(std::string_view(text)) {}
  // head, then number unless it is 0, then tail; at most 8 characters.
  constexpr SlotName(std::string_view head, int number = 0, std::string_view tail = {}) {
    std::array<char, 8> text{};
    std::size_t n = 0;
    for (const char ch : head) text[n++] = ch;
    if (number >= 10) text[n++] = static_cast<char>('0' + number / 10);
    if (number > 0) text[n++] = static_cast<char>('0' + number % 10);
    for (const char ch : tail) text[n++] = ch;
    chars_.fill(' ');
    for (std::size_t k = 0; k < n; ++k) chars_[8 - n + k] = text[k];
  }
  constexpr std::string_view text() const { return {chars_.data(), chars_.size()}; }

 private:
  std::array<char, 8> chars_{};
};

// One slot: what it holds, and whether a task that has it reads it from the
// task input, lists it in the results file and shows it in the parameter
// dialog.  A task has an acid constant up to its number of constants and
// the slots of the curves it has (TaskShape); it has every other slot.
struct SlotRow {
  SlotKind kind = SlotKind::reserved;
  std::int32_t acid_step = 0;  // j of lgBj_A, else 0
  std::int32_t curve = 0;      // curve of a curve slot, else 0
  bool read_from_input = false;
  bool listed_in_results = false;
  bool shown_in_dialog = false;
  SlotName mv_name;
  SlotName ph_name;  // the name once the task is found to be in pH mode
};

// What of a task decides which of its slots are in use.
struct TaskShape {
  std::int32_t n_acid = 0;    // protonation constants of the weak acid
  std::int32_t n_curves = 0;  // curves read
};

namespace detail {

constexpr SlotRow make_row(SlotKind kind, SlotName mv_name, SlotName ph_name,
                           std::int32_t acid_step = 0, std::int32_t curve = 0) {
  // The junction exponents and the reserved slots are the task's fixed
  // constants: never read, listed or shown.
  const bool parameter = kind != SlotKind::junction_exponent && kind != SlotKind::reserved;
  return {kind, acid_step, curve, parameter, parameter, parameter, mv_name, ph_name};
}

constexpr std::array<SlotRow, kParameterCount> make_slot_rows() {
  using K = SlotKind;
  std::array<SlotRow, kParameterCount> rows{};
  auto set = [&rows](int k, SlotKind kind, SlotName mv, SlotName ph) {
    rows[k - 1] = make_row(kind, mv, ph);
  };
  set(slot::pKw, K::water, "pKw", "pKw");
  set(slot::E0, K::electrode, "E0", "Id");
  set(slot::slope, K::electrode, "ln10RTzF", "m");
  set(slot::JH, K::electrode, "JH", "JH^p");
  set(slot::x_JH, K::junction_exponent, "x_JH", "x_JH");
  set(slot::JOH, K::electrode, "JOH", "JOH^p");
  set(slot::y_JOH, K::junction_exponent, "y_JOH", "y_JOH");
  for (int k = slot::y_JOH + 1; k < slot::C_base; ++k) set(k, K::reserved, "RESERVED", "RESERVED");
  set(slot::C_base, K::base_and_carbonate, "C_base", "C_base");
  set(slot::C_CO3, K::base_and_carbonate, "C_CO3", "C_CO3");
  set(slot::lgB1_CO3, K::base_and_carbonate, "lgB1_CO3", "lgB1_CO3");
  set(slot::lgB2_CO3, K::base_and_carbonate, "lgB2_CO3", "lgB2_CO3");
  for (int j = 1; j <= kAcidCapacity; ++j) {
    const SlotName name("lgB", j, "_A");
    rows[slot::acid(j) - 1] = make_row(K::acid_constant, name, name, j);
  }
  struct CurveSlot {
    int (*slot)(int);
    SlotKind kind;
    std::string_view head;
  };
  constexpr CurveSlot kCurveSlots[] = {{slot::V0, K::initial_volume, "V0_c"},
                                       {slot::TH0, K::initial_protons, "+TH0_c"},
                                       {slot::TA0, K::initial_acid, "TA0_c"},
                                       {slot::Shft, K::shift, "Shft_c"}};
  for (int c = 1; c <= kCurveCapacity; ++c) {
    for (const CurveSlot& s : kCurveSlots) {
      const SlotName name(s.head, c);
      rows[s.slot(c) - 1] = make_row(s.kind, name, name, 0, c);
    }
  }
  return rows;
}

}  // namespace detail

inline constexpr std::array<SlotRow, kParameterCount> kSlotRows = detail::make_slot_rows();

// k = 1..70.
constexpr const SlotRow& slot_row(int k) { return kSlotRows[k - 1]; }

// Whether a task of this shape has the slot at all.
constexpr bool in_task(const SlotRow& row, TaskShape shape) {
  return row.acid_step <= shape.n_acid && row.curve <= shape.n_curves;
}
// A slot of the task as a whole: neither an acid constant nor a curve's.
constexpr bool task_wide(const SlotRow& row) { return row.acid_step == 0 && row.curve == 0; }

constexpr bool read_from_task_input(int k, TaskShape shape) {
  return slot_row(k).read_from_input && in_task(slot_row(k), shape);
}
constexpr bool listed_in_results(int k, TaskShape shape) {
  return slot_row(k).listed_in_results && in_task(slot_row(k), shape);
}
constexpr bool shown_in_dialog(int k, TaskShape shape) {
  return slot_row(k).shown_in_dialog && in_task(slot_row(k), shape);
}

class ParameterTable {
 public:
  ParameterTable();  // mV-mode names, all values and flags 0

  // k = 1..70.
  double& value(int k) { return values_[k - 1]; }
  double value(int k) const { return values_[k - 1]; }
  std::int32_t& flag(int k) { return flags_[k - 1]; }
  std::int32_t flag(int k) const { return flags_[k - 1]; }
  // The 8-character name, right-justified ("     pKw").
  const std::string& name(int k) const { return names_[k - 1]; }

  // Names of slots 2, 3, 4 and 6 follow the mode ("      Id", "       m",
  // "    JH^p", "   JOH^p" in pH mode); all other names never change.
  void set_mode_names(MeasurementMode mode);

  double* values() { return values_.data(); }
  const double* values() const { return values_.data(); }
  std::int32_t* flags() { return flags_.data(); }
  const std::int32_t* flags() const { return flags_.data(); }

 private:
  std::array<double, kParameterCount> values_{};
  std::array<std::int32_t, kParameterCount> flags_{};
  std::array<std::string, kParameterCount> names_;
};

}  // namespace quorim::model
