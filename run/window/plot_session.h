// The state of the plot window of a run: the kit's plot, the page layout,
// the output format, the selected curve and the command loop's input.  The
// run owns one for the whole process.
#pragma once

#include <cstdint>
#include <string>

#include "kit/plot/plot.h"
#include "run/window/plot_layout.h"

namespace quorim::run {

struct PlotSession {
  kit::Plot plot;
  PlotLayout layout;
  kit::OutputFormat plot_format = kit::OutputFormat::cons;
  std::int32_t selected_curve = 1;
  std::int32_t repeat_counter = 0;
  std::string command_buffer;  // the used characters, at most 256
  // The action position of the command loop, plot units from the bottom.
  std::int32_t action_x = 0;
  std::int32_t action_y = 0;
  // The volume limits of the main graph, the volume scale of the
  // volume-residual graph.
  double volume_low = 0.0;
  double volume_high = 0.0;
};

}  // namespace quorim::run
