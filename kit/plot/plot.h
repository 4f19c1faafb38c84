// The kit object: a state machine that draws pages into a display list and
// writes them with the chosen device.
//
// Levels: set-up (before `disini`: output format, file, page, modes), page
// (after `disini`: drawing in plot coordinates) and axis system (between
// `graf` and `endgrf`: curves and symbols in axis coordinates).  `disini`
// starts every drawing setting afresh; the set-up settings stay until they
// are changed.  An argument out of range, or a call at a level where it has
// no meaning, is refused with a warning and the setting is kept.
//
// Reversed mode (`scrmod("REVERS")`) gives the page a white background in
// place of black and exchanges the colour table's black and white, so that
// the table's white (15) draws black on every device, the screen and all
// files alike.
//
// Plot coordinates are integers in plot units (0.1 mm on paper).  With
// `pagorg("BOTTOM")` the origin is the lower left corner of the page and y
// grows upward; by default it is the upper left corner and y grows downward.
// A text anchor is the upper edge of the text; `rectan` takes the corner
// nearest the origin and extends away from it, `rndrec` takes the upper left
// corner.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/devices/plot_formats.h"
#include "kit/page/fonts.h"
#include "kit/page/markup.h"
#include "kit/page/page.h"
#include "kit/support/message_log.h"

namespace quorim::kit {

enum class CursorType { arrow, none };

// Where a text was drawn: the box of its ink on the page, from the kit's own
// text metrics.
struct TextBox {
  std::string text;
  double left = 0.0, bottom = 0.0, right = 0.0, top = 0.0;
};

class Plot {
 public:
  explicit Plot(FatalHandler fail = default_fatal_handler());

  // --- Output format, file and page -------------------------------------
  void metafl(std::string_view format);
  void metafl(OutputFormat format);
  void setfil(std::string_view path);
  void setpag(std::string_view name);  // "PS4L": PostScript A4 landscape, 2800 x 1950
  void page(int width, int height);
  void pagmod(std::string_view mode);  // "LAND" (default): on A4 paper; "NONE": paper is the page
  void winsiz(int width, int height);  // pixels of raster and SVG files; at any level
  void scrmod(std::string_view mode);  // "NORMAL" or "REVERS"
  void gifmod(std::string_view mode, std::string_view key);  // ("ON"/"OFF", "TRANSPARENCY")
  void pngmod(std::string_view mode, std::string_view key);
  void errdev(std::string_view device);  // "CONS" (standard error) or "FILE"
  void errfil(std::string_view path);    // the message file of "FILE"; "plot.log" by default
  void errmod(std::string_view key, std::string_view mode);  // ("PROTOCOL", "ON"/"OFF")
  void disini();
  void erase();
  void disfin();
  void pagorg(std::string_view origin);  // "TOP" or "BOTTOM"
  void getpag(std::int32_t& width, std::int32_t& height) const;
  void pagfll(std::int32_t colour);
  void csrtyp(std::string_view type);  // "ARROW" or "NONE"

  // --- Colours and lines ------------------------------------------------
  void setvlt(std::string_view table);  // "VGA"
  void setclr(std::int32_t colour);
  void chncrv(std::string_view mode);  // "NONE": curve attributes change only when set
  void solid();
  void dashm();
  void dotl();
  void thkcrv(int thickness);
  void linwid(int width);
  void shdpat(int pattern);  // 0 outlines, 16 fills

  // --- Axis systems -----------------------------------------------------
  void axspos(int x, int y);  // lower left corner
  void axslen(int width, int height);
  void ax2grf();
  void frame(int thickness);
  void ticpos(std::string_view position, std::string_view axes);  // "LABELS", "REVERS", "CENTER"
  void ticlen(int major, int minor);
  void ticks(int count, std::string_view axes);
  void labels(std::string_view type, std::string_view axes);  // "FLOAT" or "NONE"
  void labdig(int digits, std::string_view axes);             // -1: whole numbers
  void name(std::string_view title, std::string_view axes);
  void namjus(std::string_view justification, std::string_view axes);  // "LEFT", "CENTER", "RIGHT"
  void axclrs(std::int32_t colour, std::string_view item, std::string_view axes);
  void noline(std::string_view axes);
  void setscl(std::span<const double> values, int count, std::string_view axes);
  void graf(double x_low, double x_high, double x_first, double x_step, double y_low, double y_high,
            double y_first, double y_step);
  void grid(int x_lines, int y_lines);
  void endgrf();
  void reset(std::string_view setting);  // "SETSCL", "LABELS", "LABDIG", "NOLINE", "TICKS"
  void nochek();

  // --- Curves and symbols -----------------------------------------------
  void curve(std::span<const double> x, std::span<const double> y, int count);
  void incmrk(int every);  // 0 line only, -1 symbols only, n line and every n-th symbol
  void hsymbl(int size);
  void rlsymb(int symbol, double x, double y);  // axis coordinates
  void symbol(int symbol, int x, int y);        // plot coordinates

  // --- Legends ----------------------------------------------------------
  void legini(std::string& buffer, int lines, int line_length);
  void legtit(std::string_view title);
  void legopt(double pattern_length, double text_distance, double line_spacing);
  void legpat(int style, int thickness, int symbol, std::int32_t colour, int pattern, int line);
  void leglin(std::string& buffer, std::string_view text, int line);
  void linesp(double factor);
  void legend(const std::string& buffer, int corner);  // 1-4 page corners, 5-8 axis system corners

  // --- Texts ------------------------------------------------------------
  void height(int height);
  void txtjus(std::string_view justification);  // "LEFT", "CENT", "RIGHT"
  void messag(std::string_view text, int x, int y);
  void simplx();
  void psfont(std::string_view font);  // "Helvetica", "Helvetica-Narrow": PS, EPS, PDF, SVG
  void winfnt(std::string_view font);  // "Arial": WMF and the screen
  void smxalf(std::string_view alphabet, std::string_view open, std::string_view close, int index);
  void mixalf();

  // --- Shapes -----------------------------------------------------------
  void rectan(int x, int y, int width, int height);
  void rndrec(int x, int y, int width, int height, int corners);
  void line(int x1, int y1, int x2, int y2);

  // --- For the devices and the screen ------------------------------------
  const Page& current_page() const { return page_; }
  // The texts of the current page in the order they were drawn.
  const std::vector<TextBox>& text_boxes() const { return text_boxes_; }
  OutputFormat format() const { return setup_.format; }
  // Pixels of raster and SVG output for the current page.
  void raster_size(int& width, int& height) const;
  CursorType cursor_type() const { return cursor_; }
  // The file that the last `disfin` wrote; empty when none.
  const std::string& file_written() const { return file_written_; }
  // The file that the last `disfin` could not write; empty when none.
  const std::string& file_not_written() const { return file_not_written_; }
  // Whether the last `disfin` found no free version of the file's name (all
  // 9,999 numbers taken, also when they were taken while it placed the
  // file): nothing was written and the kit goes on; its caller tells it.
  bool no_free_file_name() const { return no_free_file_name_; }
  const MessageLog& messages() const { return log_; }
  void set_fatal_handler(FatalHandler fail) { log_.set_fatal_handler(std::move(fail)); }
  void set_no_free_log_name_handler(NoFreeNameHandler handler) {
    log_.set_no_free_name_handler(std::move(handler));
  }
  // A warning of a screen operation, written like the kit's own.
  void warning(std::string_view operation, const std::string& text) { warn(operation, text); }

 private:
  enum class Level { setup, page, axes };
  enum class TickSide { labels, reversed, centred };
  enum class Justify { left, centre, right };
  enum class FontKind { stroked, postscript, windows };

  struct AxisSettings {
    TickSide tick_side = TickSide::labels;
    int minor_ticks = 2;
    bool labels = true;
    std::optional<int> decimals;  // none: as many as the label step needs
    std::string title;
    Justify title_justify = Justify::centre;
    std::optional<std::int32_t> line_colour, tick_colour, label_colour, title_colour;
    bool line = true;
    std::optional<std::pair<double, double>> scaling;  // automatic scaling from these values
  };
  struct LegendLine {
    int style = -1;
    int thickness = 1;
    int symbol = -1;
    std::int32_t colour = -1;
    int pattern = -1;
  };
  struct Drawing {
    bool origin_bottom = false;
    std::int32_t colour = 15;
    int line_style = 0;
    int curve_thickness = 1;
    int line_width = 1;
    int shade = 0;
    int axis_x = 300, axis_y = 1800, axis_width = 2000, axis_height = 1400;
    bool two_axes = false;
    int frame = 1;
    int major_tick = 24, minor_tick = 16;
    AxisSettings x_axis, y_axis;
    bool check_points = true;
    int every_symbol = 0;
    int symbol_size = 35;
    bool legend_ready = false;
    int legend_lines = 0, legend_length = 0;
    std::string legend_title = "Legend";
    double legend_pattern = 4.0, legend_distance = 0.5, legend_spacing = 0.0;
    double line_spacing = 1.5;
    std::vector<LegendLine> legend;
    int text_height = 36;
    Justify justify = Justify::left;
    FontKind font_kind = FontKind::stroked;
    DeviceFont font = DeviceFont::helvetica;
    MarkupOptions markup;  // `smxalf` sets the shifts, `mixalf` turns the markup on
  };
  struct Setup {
    OutputFormat format = OutputFormat::cons;
    std::string file;
    int page_width = 2970, page_height = 2100;
    bool paper = true;
    std::optional<std::pair<int, int>> window;
    bool reversed = false;
    bool gif_transparent = false, png_transparent = false;
    bool protocol = true;
  };
  // An axis of the current axis system.
  struct Axis {
    double low = 0.0, high = 1.0, first = 0.0, step = 1.0;
    double start = 0.0, length = 1.0;  // page position of `low` and the length
    double to_page(double v) const { return start + (v - low) / (high - low) * length; }
  };
  enum class VAnchor { top, middle, base };

  void warn(std::string_view operation, const std::string& text);
  bool at_setup(std::string_view operation);
  bool at_page(std::string_view operation);
  bool in_axes(std::string_view operation);
  std::optional<Rgb> colour_or_warn(std::string_view operation, std::int32_t colour);
  Rgb current_colour() const;
  double to_page_y(double y) const;
  std::vector<double> line_dash(int style) const;
  bool device_font_in_use() const;

  void add_line(std::vector<Point> points, Rgb colour, double width,
                const std::vector<double>& dash);
  // A text split at its markup and placed in character heights from the left
  // end of its base line.
  struct PlacedRun {
    std::string shown;  // as the device shows it (Greek as UTF-8)
    double x = 0.0;
  };
  struct TextLayout {
    bool device = false;  // drawn in a device font
    std::vector<MarkupRun> runs;
    std::vector<PlacedRun> placed;
    double width = 0.0;
    double low = 0.0, high = 0.0;  // lowest and highest ink
    bool inked = false;
  };
  TextLayout layout_text(std::string_view text, std::vector<std::string>* problems = nullptr);
  void add_text(std::string_view text, Point anchor, double hjust, VAnchor vanchor, double angle,
                double height, Rgb colour);
  double text_width(std::string_view text, double height);
  void draw_axis(bool x_axis, const Axis& axis, const AxisSettings& settings);
  static int label_decimals(const AxisSettings& settings, double step);
  // Page position of a label along its axis.
  double label_position(bool x_axis, const Axis& axis, double value) const;
  bool labels_keep_apart(bool x_axis, const Axis& axis, const AxisSettings& settings);
  Axis set_up_axis(std::string_view operation, bool x_axis, double low, double high, double first,
                   double step);
  bool inside_axes(Point p) const;
  void add_clipped_curve(const std::vector<Point>& points, Rgb colour, double width,
                         const std::vector<double>& dash);
  void write_file();
  // The page by the device of the output format into the file at path.

  MessageLog log_;
  DeviceFontMetrics metrics_;
  Setup setup_;
  Drawing draw_;
  Level level_ = Level::setup;
  Axis x_, y_;
  Page page_;
  CursorType cursor_ = CursorType::arrow;
  std::string file_written_;
  std::string file_not_written_;
  bool no_free_file_name_ = false;
  std::vector<TextBox> text_boxes_;
  std::string log_file_ = "plot.log";  // message file of errdev("FILE")
  bool log_to_file_ = false;
};

}  // namespace quorim::kit
