// A plot file whose text or bytes cannot be made whole in memory is a file
// that cannot be written: no shorter file, no temporary file, the kit's
// warning.  Large allocations are made to fail while the file is written,
// as when the heap cannot grow any more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kit/plot/plot.h"
#include "tests/kit/scratch_directory.h"
#include "tests/refused_allocations.h"

namespace quorim::kit {
namespace {

namespace fs = std::filesystem;

class ShortMemoryTest : public testing::ScratchDirectoryTest {
 protected:
  ShortMemoryTest() : ScratchDirectoryTest("quorim_short_memory_") {}

  // A page of 200 wavy curves of 200 points each, made before any
  // allocation may fail, then ended into its file with allocations of more
  // than `largest` bytes refused.
  static void draw_page(Plot& plot, std::size_t largest) {
    plot.disini();
    plot.graf(0.0, 1.0, 0.0, 0.5, 0.0, 1.0, 0.0, 0.5);
    std::vector<double> x(200), y(200);
    for (int c = 0; c < 200; ++c) {
      for (int i = 0; i < 200; ++i) {
        x[i] = i / 199.0;
        y[i] = 0.5 + 0.4 * std::sin(0.1 * i + c);
      }
      plot.curve(x, y, 200);
    }
    plot.endgrf();
    const quorim::testing::LargeAllocationsRefused refused(largest);
    plot.disfin();
  }
};

TEST_F(ShortMemoryTest, AFileThatCannotBeMadeInMemoryIsNotWritten) {
  struct Case {
    const char* format;
    const char* file;
  };
  // The text devices build their text in a stream, WMF its bytes; the
  // raster files are made from the image's pixels.
  const Case cases[] = {{"HPGL", "page.hpg"}, {"JAVA", "page.jav"}, {"WMF ", "page.wmf"},
                        {"BMP ", "page.bmp"}, {"PPM ", "page.ppm"}, {"GIF ", "page.gif"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Plot plot;
    plot.metafl(c.format);
    plot.setfil(c.file);
    plot.errdev("FILE");
    plot.errfil("quorim.log");
    draw_page(plot, SIZE_MAX);
    ASSERT_EQ(plot.file_written(), c.file);
    const std::size_t whole = fs::file_size(c.file);
    fs::remove(c.file);

    // Half the file's size in one piece cannot be had.
    draw_page(plot, whole / 2);
    EXPECT_EQ(plot.file_written(), "");
    EXPECT_EQ(plot.file_not_written(), c.file);
    EXPECT_EQ(names(), std::set<std::string>{"quorim.log"});
    EXPECT_NE(testing::read_file("quorim.log")
                  .find("cannot write the file \"" + std::string(c.file) + "\""),
              std::string::npos);
    fs::remove("quorim.log");
  }
}

}  // namespace
}  // namespace quorim::kit
