// The sample page written in all twelve formats and read back by each
// format's own reader; every picture must match the PNG device's picture of
// the same page.  The texts are in the stroked font for the comparison, so
// that the pictures differ only by the devices; the device fonts are checked
// through the texts the readers find.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/plot/plot.h"
#include "tests/kit/sample_page.h"
#include "tests/kit/scratch_directory.h"

namespace quorim::kit {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3.11";

std::string quote(const fs::path& path) {
  return std::string("'").append(path.string()).append("'");
}

// Runs a command in `dir`; its output goes to dir/name.log.
int run(const fs::path& dir, const std::string& command, const std::string& name) {
  const std::string line =
      "cd " + quote(dir) + " && (" + command + ") > " + quote(dir / (name + ".log")) + " 2>&1";
  return std::system(line.c_str());
}

using testing::read_file;

struct Mismatch {
  double missing = 1.0;  // share of the reference's ink not matched in the picture
  double extra = 1.0;    // share (of the reference's ink) of the picture's unmatched ink
  long ink = 0;
};

Mismatch compare(const fs::path& dir, const fs::path& reference, const fs::path& picture,
                 const std::string& box = "") {
  const std::string script = std::string(QUORIM_SOURCE_DIR) + "/tests/kit/compare_pictures.py";
  const fs::path out = dir / "compare.out";
  const std::string command = std::string(kPython) + " " + quote(script) + " " + quote(reference) +
                              " " + quote(picture) + " " + box + " > " + quote(out) + " 2>&1";
  Mismatch m;
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "comparison failed: " << read_file(out);
    return m;
  }
  std::istringstream(read_file(out)) >> m.missing >> m.extra >> m.ink;
  return m;
}

class PageFormats : public testing::ScratchDirectoryTest {
 protected:
  PageFormats() : ScratchDirectoryTest("quorim_kit_", true) {}

  // Draws the sample page into a file and returns the name written.
  fs::path draw(sample::PageOptions options, bool result_box = true) {
    Plot plot;
    sample::set_up_page(plot, options);
    sample::draw_graphs(plot, result_box);
    plot.disfin();
    EXPECT_FALSE(plot.file_written().empty()) << options.keyword;
    EXPECT_FALSE(fs::exists(dir_ / "quorim.log")) << read_file(dir_ / "quorim.log");
    return dir_ / plot.file_written();
  }

  fs::path stroked(const std::string& keyword, const std::string& name) {
    sample::PageOptions options;
    options.keyword = keyword;
    options.path = name;
    options.device_fonts = false;
    return draw(options);
  }
};

TEST_F(PageFormats, EveryFormatReadByItsReaderMatchesThePngDevice) {
  const fs::path reference = stroked("PNG ", "reference.png");
  sample::PageOptions ps_reference{"PNG ", "reference_ps.png", false, 853, 594, true};
  const fs::path reference_ps = draw(ps_reference);

  struct Case {
    std::string keyword, name, read, picture, box;
    const fs::path* reference;
  };
  // PostScript: the 280 x 195 mm page in the middle of A4 landscape paper.
  const double ps_left = (842.0 - 2800 * 72.0 / 254) / 2 / 842.0;
  const double ps_top = (595.0 - 1950 * 72.0 / 254) / 2 / 595.0;
  const std::string ps_box = std::to_string(ps_left) + " " + std::to_string(ps_top) + " " +
                             std::to_string(1 - ps_left) + " " + std::to_string(1 - ps_top);
  const std::string page_units = " -x 0 -X 11880 -y 0 -Y 8396";  // the page in HP-GL units
  const Case cases[] = {
      {"PS  ", "page.ps",
       "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r150 -sOutputFile=ps.png page.ps",
       "ps.png", ps_box, &reference_ps},
      {"EPS ", "page.eps",
       "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r150 -sOutputFile=eps.png "
       "page.eps",
       "eps.png", "", &reference},
      {"PDF ", "page.pdf", "pdftoppm -png -singlefile -r 150 page.pdf pdf", "pdf.png", "",
       &reference},
      {"HPGL", "page.hpg", "hp2xx -q -m png -t -d 73" + page_units + " -f hpgl.png page.hpg",
       "hpgl.png", "centre 853.4 603.1", &reference},
      {"SVG ", "page.svg", "rsvg-convert -o svg.png page.svg", "svg.png", "", &reference},
      {"JAVA", "page.jav",
       "cp page.jav page.java && javac -d . page.java && java -cp . PlotPage java.png 853 603",
       "java.png", "", &reference},
      {"WMF ", "page.wmf",
       // libwmf's SVG output fills every polyline, so the picture comes from its GD renderer
       "wmf2svg -o wmf.svg page.wmf && "
       "wmf2gd -t png --maxwidth=853 --maxheight=603 --maxpect -o wmf.png page.wmf",
       "wmf.png", "", &reference},
      {"TIFF", "page.tif", "tiffinfo page.tif", "page.tif", "", &reference},
      {"PNG ", "page.png", "true", "page.png", "", &reference},
      {"PPM ", "page.ppm", "true", "page.ppm", "", &reference},
      {"BMP ", "page.bmp", "true", "page.bmp", "", &reference},
      {"GIF ", "page.gif", "true", "page.gif", "", &reference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    const fs::path file = stroked(c.keyword, c.name);
    ASSERT_EQ(file, dir_ / c.name);
    ASSERT_EQ(run(dir_, c.read, "read"), 0) << read_file(dir_ / "read.log");
    if (c.keyword == "TIFF") {
      EXPECT_NE(read_file(dir_ / "read.log").find("Image Width: 853 Image Length: 603"),
                std::string::npos);
    }
    const Mismatch m = compare(dir_, *c.reference, dir_ / c.picture, c.box);
    std::printf("%s missing %.4f extra %.4f of %ld ink pixels\n", c.keyword.c_str(), m.missing,
                m.extra, m.ink);
    EXPECT_LT(m.missing, 0.03);
    EXPECT_LT(m.extra, 0.03);
  }

  // The comparison sees a missing result box.
  const fs::path without_box = draw({"PNG ", "without_box.png", false}, false);
  EXPECT_GT(compare(dir_, reference, without_box).missing, 0.1);
}

TEST_F(PageFormats, DeviceFontsCarryTheTextsOfThePage) {
  const fs::path pdf = draw({"PDF ", "page.pdf"});
  ASSERT_EQ(run(dir_, "pdftotext page.pdf page.txt", "pdftotext"), 0);
  const std::string pdf_text = read_file(dir_ / "page.txt");
  EXPECT_NE(pdf_text.find("Results calculated by Quorim v1.32a-20070323"), std::string::npos)
      << pdf_text;
  EXPECT_NE(pdf_text.find("TASKNAME: sample"), std::string::npos);
  ASSERT_EQ(run(dir_, "pdffonts page.pdf", "pdffonts"), 0);
  EXPECT_NE(read_file(dir_ / "pdffonts.log").find("NimbusSans-Regular"), std::string::npos);

  for (const std::string name : {"page.ps", "page.eps"}) {
    draw({name == "page.ps" ? "PS  " : "EPS ", name});
    ASSERT_EQ(run(dir_, "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- " + name,
                  "txtwrite"),
              0);
    const std::string text = read_file(dir_ / "txtwrite.log");
    EXPECT_NE(text.find("TASKNAME: sample"), std::string::npos) << name << ": " << text;
    EXPECT_NE(read_file(dir_ / name).find("NimbusSansNarrow"), std::string::npos) << name;
  }

  draw({"WMF ", "page.wmf"});
  ASSERT_EQ(run(dir_, "wmf2svg -o wmf.svg page.wmf", "wmf2svg"), 0);
  const std::string svg = read_file(dir_ / "wmf.svg");
  EXPECT_NE(svg.find("TASKNAME: sample"), std::string::npos);
  EXPECT_NE(read_file(dir_ / "page.wmf").find("Arial"), std::string::npos);

  // Device fonts stand where the stroked ones stood: the pictures still match
  // loosely.
  const fs::path reference = stroked("PNG ", "reference.png");
  draw({"SVG ", "page.svg"});
  ASSERT_EQ(run(dir_, "rsvg-convert -o svg.png page.svg", "rsvg"), 0);
  ASSERT_EQ(run(dir_, "pdftoppm -png -singlefile -r 150 page.pdf pdf", "pdftoppm"), 0);
  for (const std::string picture : {"svg.png", "pdf.png"}) {
    const Mismatch m = compare(dir_, reference, dir_ / picture);
    std::printf("%s with device fonts: missing %.4f extra %.4f\n", picture.c_str(), m.missing,
                m.extra);
    EXPECT_LT(m.missing, 0.15) << picture;
    EXPECT_LT(m.extra, 0.15) << picture;
  }
}

}  // namespace
}  // namespace quorim::kit
