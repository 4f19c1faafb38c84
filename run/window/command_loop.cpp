/*
 * Runs the plot window's command loop. read_command turns keystrokes or clicks into a page
 * position, resolve_position maps that position to a format button, save&Quit, Calculate, a curve
 * box or a skip control, and command_loop acts on the result. Typed commands are decoded to the
 * centre of the control they name, so keys and clicks take one path. session.repeat_counter
 * carries repetitions: while it is positive, command_loop reuses the last action position instead
 * of reading a new one, which makes one skip command act several times.
 */
#include "run/window/command_loop.h"

#include <algorithm>

#include "kit/screen/screen.h"
#include "run/window/plot_buttons.h"
#include "run/window/plot_pass.h"
#include "textio/free_form_reader.h"

namespace quorim::run {
namespace {

// Characters beyond this many are dropped, though trailing spaces are still trimmed and the buffer
// is still decoded.
constexpr std::size_t kBufferLength = 256;

// Weights of a skipped datum are multiplied by 1e-20 and taken back by 1e20;
// a datum whose input weight is below 1e-5 is never changed, and one whose
// input weight is 100 or more is never taken back once skipped.  The input
// weight of a skipped datum is recovered from its scaled weights, which may
// come back an ulp or two below a typed 100: the bound allows for that.
constexpr double kSkipFactor = 1e-20;
constexpr double kTakeBackFactor = 1e20;
constexpr double kKeptSkippedFrom = 100.0 * (1.0 - 1e-12);
constexpr double kSkippableFrom = 1e-5;
// A click in the right half of a skip control acts five times.
constexpr std::int32_t kRightHalfRepeats = 4;

PlotPoint centre_of(const PlotRect& r) { return {r.centre_x(), r.centre_y()}; }

std::int32_t data_of_curve(const CurveTable& curves, int c) {
  return curves.last_datum(c) - curves.first_datum(c) + 1;
}

bool begins_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The count after a skip command: repetitions beyond the first.
std::int32_t skip_repetitions(std::string_view buffer, std::int32_t n_c) {
  // A bare "+S", or text after it that is no integer, gives no repeats. On a curve of 10 data,
  // "+S3" gives 2, while "+S0" and "+S11" give 0.
  if (buffer.size() <= 2) return 0;
  std::int32_t count = 0;
  if (!textio::read_integer_from_text(std::string(buffer.substr(2)), count)) return 0;
  const std::int64_t repeats = std::int64_t{count} - 1;
  if (repeats < 0 || repeats > std::int64_t{n_c} - 1) return 0;
  return static_cast<std::int32_t>(repeats);
}

void multiply_weights(TitrationData& d, int i, double factor) {
  d.wd[i - 1] *= factor;
  d.we[i - 1] *= factor;
}

// One skip control on the selected curve; false when its condition fails.
bool skip(RunContext& run, PlotSession& session, int control) {
  TitrationData& d = run.data;
  CurveTable& curves = run.curves;
  const int c = session.selected_curve;
  // f is the datum before the curve's first one, so the curve holds data f+1 to l, n_c of them.
  const std::int32_t f = curves.first_datum(c) - 1;
  const std::int32_t l = curves.last_datum(c);
  const std::int32_t n_c = l - f;
  std::int32_t& skip_start = curves.skip_start[c - 1];
  std::int32_t& skip_end = curves.skip_end[c - 1];
  // Recovers the weight factor typed in the input from we = w / s_e^2. For a skipped datum, it is
  // still scaled by 1e-20.
  auto input_weight = [&](int i) { return d.s_e * d.s_e * d.we[i - 1]; };

  const bool take_back = control == kPlusStartBox || control == kPlusEndBox;
  std::int32_t& counter =
      control == kPlusStartBox || control == kMinusStartBox ? skip_start : skip_end;
  // Taking back needs at least one counted datum, and skipping stops once every datum of the curve
  // is counted.
  if (take_back ? counter < 1 : counter >= n_c) return false;
  int i = 0;
  // Take-back acts on the last datum counted at that end, and skip acts on the next one inward.
  // With f = 10 and skip_start = 2, +S acts on datum 12 and -S acts on datum 13.
  switch (control) {
    case kPlusStartBox:
      i = f + skip_start;
      break;
    case kPlusEndBox:
      i = l - skip_end + 1;
      break;
    case kMinusStartBox:
      i = f + skip_start + 1;
      break;
    default:
      i = l - skip_end;
      break;
  }
  if (i <= f || i > l) return false;  // a counter beyond its curve acts on nothing
  // Only a datum whose recovered input weight, once scaled back, stays below about 100 has its
  // flag and weights restored.
  if (take_back && input_weight(i) * kTakeBackFactor < kKeptSkippedFrom) {
    d.datum_flag[i - 1] = '1';
    multiply_weights(d, i, kTakeBackFactor);
  } else if (!take_back && input_weight(i) >= kSkippableFrom) {
    d.datum_flag[i - 1] = '0';
    multiply_weights(d, i, kSkipFactor);
  } else {
    // An unchanged datum still moves the counter but adds one repetition, so the same control acts
    // again on the next datum.
    ++session.repeat_counter;
  }
  counter += take_back ? -1 : 1;
  return true;
}

// The new box is drawn in the highlight colour before selected_curve changes, then the previously
// selected box is redrawn in grey.
void select_curve(RunContext& run, PlotSession& session, int m) {
  session.plot.txtjus("CENT");
  draw_curve_box(run, session, m, run.settings.highlight_colour);
  const int previous = session.selected_curve;
  session.selected_curve = m;
  draw_curve_box(run, session, previous, kVgaLightGrey);
}

// Shows a filled "working..." box and sends the buffer to the screen before the refit, then
// redraws the whole page with the refit's results.
void calculate(RunContext& run, PlotSession& session, PlotScreen& screen,
               const RefitFunction& refit_fit) {
  kit::Plot& plot = session.plot;
  const RunSettings& s = run.settings;
  plot.erase();
  if (s.background_colour >= 0) plot.pagfll(s.background_colour);
  const PlotRect& r = session.layout.button_box(kWorkingButton);
  plot.setclr(s.working_colour);
  plot.shdpat(16);
  plot.rectan(r.x1, r.y1, r.width(), r.height());
  plot.shdpat(0);
  plot.setclr(s.foreground_colour);
  plot.txtjus("CENT");
  plot.messag("working...", r.centre_x(), r.three_quarters());
  plot.rectan(r.x1, r.y1, r.width(), r.height());
  screen.sendbf();
  refit_fit(run);
  draw_plot_page(run, session, &screen);
}

}  // namespace

bool decodes_at_once(std::string_view buffer, std::int32_t code) {
  // Folds lower-case letters to upper case by code, so 'a' = 97 becomes 'A' = 65.
  if (code > 96) code -= 32;
  // A single digit from 2 to 9 or a button key decodes at once. A lone "1" waits, since it may
  // begin "10".
  if (buffer.size() == 1) {
    return (code >= '2' && code <= '9') || button_of_key(static_cast<char>(code)).has_value();
  }
  return buffer.size() == 2 && begins_with(buffer, "10");
}

std::optional<PlotPoint> decode_command(const RunContext& run, PlotSession& session) {
  std::string buffer = session.command_buffer;
  kit::upper_case(buffer);
  const PlotLayout& layout = session.layout;
  session.repeat_counter = 0;
  if (buffer.size() == 1 && buffer[0] >= '1' && buffer[0] <= '9') {
    return centre_of(layout.panel_box(buffer[0] - '0'));
  }
  if (begins_with(buffer, "10")) return centre_of(layout.panel_box(kCurveCapacity));
  // The order of these commands matches the consecutive control numbers from kPlusStartBox, so k
  // is added to that number.
  static constexpr std::string_view kSkips[4] = {"+S", "+E", "-S", "-E"};
  for (int k = 0; k < 4; ++k) {
    if (begins_with(buffer, kSkips[k])) {
      const std::int32_t n_c = data_of_curve(run.curves, session.selected_curve);
      session.repeat_counter = skip_repetitions(buffer, n_c);
      return centre_of(layout.panel_box(kPlusStartBox + k));
    }
  }
  if (buffer.size() == 1) {
    if (const auto button = button_of_key(buffer[0])) return centre_of(layout.button_box(*button));
  }
  return std::nullopt;
}

PlotPoint read_command(const RunContext& run, PlotSession& session, PlotScreen& screen) {
  std::string& buffer = session.command_buffer;
  buffer.clear();
  for (;;) {
    std::int32_t x = 0, y = 0;
    const std::int32_t code = screen.csrpos(x, y);
    if (code == kit::kKeyCloseRequest) {
      // The close box acts as save&Quit, whatever waits in the buffer.
      buffer.clear();
      session.repeat_counter = 0;
      return centre_of(session.layout.button_box(kSaveAndQuitButton));
    }
    if (code == kit::kKeyReturn || code == kit::kKeyButton1) {
      if (!buffer.empty()) {
        if (const auto position = decode_command(run, session)) return *position;
        buffer.clear();
        continue;
      }
      if (code == kit::kKeyReturn) continue;
      // Converts y to the page's coordinates by measuring it from the opposite edge.
      y = session.layout.page_height - y;
      const PlotRect& control = session.layout.panel_box(kPlusStartBox);
      // Only x is tested, against the +S control's centre and right edge, so any click in that
      // vertical band repeats, whatever it hits.
      if (control.centre_x() < x && x < control.x2) session.repeat_counter = kRightHalfRepeats;
      return {x, y};
    }
    // Codes below 32 are other keys and buttons; codes beyond one byte are
    // not characters of the buffer.
    if (code < 32 || code > 255) continue;
    if (buffer.size() < kBufferLength) buffer.push_back(static_cast<char>(code));
    while (!buffer.empty() && buffer.back() == ' ') buffer.pop_back();
    if (buffer.empty() || !decodes_at_once(buffer, code)) continue;
    if (const auto position = decode_command(run, session)) return *position;
    buffer.clear();
  }
}

Resolution resolve_position(RunContext& run, PlotSession& session, std::int32_t x, std::int32_t y) {
  const PlotLayout& layout = session.layout;
  // Areas are tested from right to left by their left edges, with 5 units of slack. A click in a
  // gap between areas resolves to nothing.
  if (x >= layout.button_box(1).x1 - 5) {
    for (int k = 1; k <= kFormatButtonCount; ++k) {
      if (layout.button_box(k).holds(x, y)) return {Action::plot_file, k};
    }
    return {};
  }
  if (x >= layout.button_box(kSaveAndQuitButton).x1 - 5) {
    if (layout.button_box(kSaveAndQuitButton).holds(x, y)) return {Action::save_and_quit};
    if (layout.button_box(kCalculateButton).holds(x, y)) return {Action::calculate};
    return {};
  }
  if (x <= layout.panel_box(kRightColumnBox).x2 + 5) {
    for (int k = 1; k <= run.curves.n_curves; ++k) {
      if (layout.panel_box(k).holds(x, y)) {
        if (k == session.selected_curve) return {};
        select_curve(run, session, k);
        return {Action::curve_selected};
      }
    }
    return {};
  }
  for (int control = kPlusStartBox; control <= kMinusEndBox; ++control) {
    // A skip whose condition fails moves on to the next control. If none acts, the click resolves
    // to nothing.
    if (layout.panel_box(control).holds(x, y) && skip(run, session, control)) {
      session.plot.txtjus("CENT");
      draw_curve_box(run, session, session.selected_curve, run.settings.highlight_colour);
      return {Action::skip_done};
    }
  }
  return {};
}

LoopOutcome command_loop(RunContext& run, PlotSession& session, PlotScreen& screen,
                         const RefitFunction& refit_fit) {
  for (;;) {
    screen.sendbf();
    // A pending repetition reuses action_x and action_y from the previous command instead of
    // reading a new one.
    if (session.repeat_counter > 0) {
      --session.repeat_counter;
    } else {
      const PlotPoint p = read_command(run, session, screen);
      session.action_x = p.x;
      session.action_y = p.y;
    }
    const Resolution r = resolve_position(run, session, session.action_x, session.action_y);
    switch (r.action) {
      case Action::plot_file: {
        // The repetitions are cleared on leaving the loop, so none carries into a later loop.
        session.repeat_counter = 0;
        choose_plot_file_format(run, session, r.format_number);
        screen.winmod("NOHOLD");
        session.plot.disfin();
        return {LoopEnd::plot_file, draw_plot_file(run, session, &screen)};
      }
      case Action::save_and_quit:
        session.repeat_counter = 0;
        screen.winmod("NOHOLD");
        session.plot.disfin();
        screen.close_window();
        return {LoopEnd::save_and_quit, {}};
      case Action::calculate:
        calculate(run, session, screen, refit_fit);
        break;
      default:
        break;
    }
  }
}

}  // namespace quorim::run
