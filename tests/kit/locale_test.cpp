// The kit's files and labels under a locale whose decimal separator is a
// comma, as GTK sets the user's locale at start-up: the same bytes as under C.
#include <gtest/gtest.h>

#include <clocale>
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

using testing::read_file;

// Restores the C locale however the test ends.
struct CLocaleAtEnd {
  ~CLocaleAtEnd() { std::setlocale(LC_ALL, "C"); }
};

class CommaLocale : public testing::ScratchDirectoryTest {
 protected:
  CommaLocale() : ScratchDirectoryTest("quorim_locale_", true) {}

  // Draws the sample page in a format; returns the file and the label texts.
  std::string draw(const std::string& keyword, const std::string& name, std::string& texts) {
    Plot plot;
    sample::set_up_page(plot, {keyword, name});
    sample::draw_graphs(plot);
    for (const TextBox& box : plot.text_boxes()) texts += box.text + "\n";
    plot.disfin();
    EXPECT_EQ(plot.file_written(), name);
    return read_file(dir_ / name);
  }
};

TEST_F(CommaLocale, HpglAndJavaFilesAndLabelsAreThoseOfTheCLocale) {
  // The locale is generated into the test's directory; without it the test
  // fails rather than passing unseen.
  const fs::path locales = dir_ / "locales";
  fs::create_directories(locales);
  ASSERT_EQ(std::system(("localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() +
                         "' > localedef.log 2>&1")
                            .c_str()),
            0)
      << read_file(dir_ / "localedef.log");
  ::setenv("LOCPATH", locales.c_str(), 1);

  std::string c_texts, de_texts;
  const std::string c_hpgl = draw("HPGL", "c.hpg", c_texts);
  const std::string c_java = draw("JAVA", "c.jav", c_texts);
  {
    CLocaleAtEnd restore;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(draw("HPGL", "de.hpg", de_texts), c_hpgl);
    EXPECT_EQ(draw("JAVA", "de.jav", de_texts), c_java);
  }
  ::unsetenv("LOCPATH");
  EXPECT_EQ(de_texts, c_texts);
  EXPECT_NE(c_hpgl.find("PW0.100;"), std::string::npos);

  fs::create_directories("java");
  fs::copy_file("de.jav", "java/PlotPage.java");
  EXPECT_EQ(std::system("javac -d java java/PlotPage.java > javac.log 2>&1"), 0)
      << read_file(dir_ / "javac.log");
}

}  // namespace
}  // namespace quorim::kit
