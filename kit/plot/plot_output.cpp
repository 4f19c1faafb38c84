// Writing the finished page with the device of the output format.
#include <new>

#include "files/whole_file.h"
#include "kit/devices/plot_formats.h"
#include "kit/plot/plot.h"

namespace quorim::kit {

void Plot::write_file() {
  file_written_.clear();
  file_not_written_.clear();
  no_free_file_name_ = false;
  const std::string size = std::to_string(page_.width) + " x " + std::to_string(page_.height);
  if (setup_.format == OutputFormat::cons) {
    if (setup_.protocol) log_.write("disfin: page of " + size + " plot units on the screen");
    return;
  }
  const std::string requested =
      setup_.file.empty() ? std::string("plot") + extension_of(setup_.format) : setup_.file;
  const FileFormat& row = *file_format(setup_.format);
  page_.transparent =
      row.transparency &&
      (setup_.format == OutputFormat::png ? setup_.png_transparent : setup_.gif_transparent);
  FileRequest request;
  raster_size(request.width_px, request.height_px);
  request.on_paper = setup_.paper;
  // The device writes a temporary file, which takes a free name when
  // complete.  A device that runs out of memory has not made its file.
  const files::Placement placement = files::write_whole_new_version(requested, [&](int file) {
    try {
      return row.device(page_, request, file);
    } catch (const std::bad_alloc&) {
      return false;
    }
  });
  const std::string& path = placement.name;
  if (placement.outcome == files::Placement::Outcome::no_free_name) {
    no_free_file_name_ = true;
    return;
  }
  if (placement.outcome == files::Placement::Outcome::failed) {
    file_not_written_ = path;
    warn("disfin", "cannot write the file \"" + path + "\"");
    return;
  }
  file_written_ = path;
  if (setup_.protocol)
    log_.write("disfin: page of " + size + " plot units written to \"" + path + "\"");
}

}  // namespace quorim::kit
