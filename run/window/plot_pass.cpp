// The set-up of a plot on the screen or into a file, and the order of the
// page's parts.
#include "run/window/plot_pass.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "files/file_versions.h"
#include "run/result_file_io.h"
#include "textio/text_field.h"

namespace quorim::run {
namespace {

constexpr const char* kWindowTitle = "Quorim (use keyboard or mouse button 1 to choose)";
constexpr const char* kWindowTitleSuffix = " (use keyboard or mouse button 1 to choose)";

bool is_screen(const PlotSession& session) {
  return session.plot_format == kit::OutputFormat::cons;
}

void set_page(kit::Plot& plot, kit::OutputFormat plot_format, const RunSettings& settings) {
  const PageChoice choice = page_for_format(plot_format, settings);
  if (choice.postscript_a4) {
    plot.setpag("PS4L");
    return;
  }
  if (choice.no_paper) plot.pagmod("NONE");
  plot.page(choice.width, choice.height);
}

// The device font of the format's texts; the others keep the stroked font.
// The screen's window answers RETURN and names the version.
void set_fonts(kit::Plot& plot, kit::OutputFormat plot_format, const RunContext& run,
               PlotScreen* screen) {
  const bool on_screen = plot_format == kit::OutputFormat::cons && screen != nullptr;
  if (on_screen) screen->winkey("RETURN");
  const kit::FileFormat& row = kit::format_row(plot_format);
  switch (row.fonts) {
    case kit::DeviceFonts::postscript:
      plot.psfont(row.font_family);
      break;
    case kit::DeviceFonts::windows:
      plot.winfnt(row.font_family);
      break;
    case kit::DeviceFonts::none:
      break;
  }
  if (on_screen) {
    screen->wintit(std::string(run.files.version_line.trimmed()) + kWindowTitleSuffix);
  }
}

}  // namespace

std::string free_form_integer(std::int64_t value) {
  return std::string(" ").append(std::to_string(value));
}

PhAxis ph_axis(double low, double high, model::MeasurementMode mode) {
  // A range that is not finite leaves the first label at its end value.
  if (mode == model::MeasurementMode::mv) {
    double first = 14.0;
    if (std::isfinite(high)) first = std::min(14.0, std::floor(high));
    return {high, low, first, -1.0};
  }
  double first = 0.0;
  if (std::isfinite(low)) first = std::max(0.0, std::ceil(low));
  return {low, high, first, 1.0};
}

void plot_results(RunContext& run, PlotSession& session, PlotScreen* screen) {
  session.plot_format = kit::OutputFormat::cons;
  set_up_plot(run, session, screen);
}

void set_up_plot(RunContext& run, PlotSession& session, PlotScreen* screen) {
  kit::Plot& plot = session.plot;
  const RunSettings& s = run.settings;
  const kit::OutputFormat format = session.plot_format;

  plot.metafl(format);
  if (screen != nullptr) {
    screen->close_window();
    screen->open_plot_window(plot, s.plot_window, kWindowTitle);
  }
  set_page(plot, format, s);
  if (s.reverse_screen) plot.scrmod("REVERS");
  if (s.transparent) {
    plot.gifmod("ON", "TRANSPARENCY");
    plot.pngmod("ON", "TRANSPARENCY");
  }
  plot.errdev("FILE");
  plot.errfil("quorim.log");
  // No free name for the message file: the run goes on to its result files.
  plot.set_no_free_log_name_handler([&run](const std::string& message) {
    run.messages.write({message});
    run.kit_file_not_written = true;
  });

  plot.disini();
  plot.erase();
  plot.errmod("PROTOCOL", "OFF");
  plot.csrtyp("NONE");
  plot.pagorg("BOTTOM");
  std::int32_t width = 0, height = 0;
  plot.getpag(width, height);
  session.layout = plot_layout(width, height);

  plot.setvlt("VGA");
  plot.chncrv("NONE");
  plot.nochek();
  plot.simplx();
  plot.smxalf("GREEK", "#", "#", 1);
  plot.smxalf("INSTRUCTION", "^", "^", 2);
  set_fonts(plot, format, run, screen);
  plot.mixalf();
  plot.axclrs(s.axis_colour, "ALL", "XY");
  plot.ticlen(s.major_tick_length, s.minor_tick_length);
  const bool transparent_file = s.transparent && kit::format_row(plot.format()).transparency;
  if (s.background_colour >= 0 && !transparent_file) plot.pagfll(s.background_colour);
  session.selected_curve = 1;

  draw_plot_page(run, session, screen);
}

void draw_plot_page(RunContext& run, PlotSession& session, PlotScreen* screen) {
  draw_main_graph(run, session);
  draw_residual_graphs(run, session);
  session.plot.setclr(run.settings.foreground_colour);
  if (is_screen(session)) {
    draw_side_panel(run, session, screen);
  } else if (run.settings.result_box) {
    draw_result_box(run, session);
  }
}

void choose_plot_file_format(RunContext& run, PlotSession& session, int format_number) {
  session.plot_format = kPlotButtons[format_number - 1].format.value();
  if (kit::format_row(session.plot_format).page == kit::PageKind::pixels) {
    session.plot.winsiz(run.settings.raster_width, run.settings.raster_height);
  }
}

std::string draw_plot_file(RunContext& run, PlotSession& session, PlotScreen* screen) {
  const kit::OutputFormat format = session.plot_format;
  const std::string name = std::string(run.files.task_name.trimmed()) + kit::extension_of(format);
  // The run goes on to its result files.
  const auto no_free_name = [&run] {
    run.messages.write({files::kNoFreeFileNameMessage});
    run.kit_file_not_written = true;
  };
  if (!files::free_file_name(name)) {
    // No page is drawn.
    no_free_name();
    if (screen != nullptr) screen->close_window();
    return {};
  }
  session.plot.setfil(name);
  set_up_plot(run, session, screen);
  session.plot.disfin();
  if (screen != nullptr) screen->close_window();
  if (session.plot.no_free_file_name()) {
    // Every name was taken while the kit placed the file.
    no_free_name();
  } else if (session.plot.file_written().empty()) {
    // The kit has logged it; the result files are still written.
    report_unwritable(run, session.plot.file_not_written());
    run.kit_file_not_written = true;
  }
  return session.plot.file_written();
}

}  // namespace quorim::run
