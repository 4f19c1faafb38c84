/*
 * Tests how message records are laid out into lines and written out. layout_message joins a
 * record's items into lines that each start with one blank and take at most 79 columns, breaking
 * only between items. MessageStream writes each record through that layout, either to a file it
 * rewrites from its start or to a console FILE* it does not close. Records are dropped when the
 * file cannot be opened or the stream is closed.
 */
#include "textio/message_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorim::textio {
namespace {

// Reads the whole file in binary mode so that line ends are compared byte for byte.
std::string file_content(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The usage text: each record's pieces are its items, and the lines are
// what the layout makes of them.
TEST(MessageLayout, UsageTextComesOutLineForLine) {
  // Each record is one layout_message call. Where an item wraps, the new line gets the usual
  // leading blank before the item's own two blanks, which gives the three-blank indent of
  // continuation lines.
  const std::string lines[] = {
      layout_message({"Two command line parameters may be", " given:"}),
      layout_message({"- The 1st one is the TASKNAME. If it is",
                      " not given the default is \"quorim\". The", "  placeholder",
                      " \"-\" keeps this default value. The TASKNAME can also be", " modified",
                      "  interactively through a graphical user", " interface (GUI)."}),
      layout_message(
          {"- If the 2nd one is \"-\", the", " calculation is carried out without any message",
           "  and", " graphics (batch mode). In case of \":\", the preselection", " windows are",
           "  skipped. The default is using both", " preselection (not in DOS) and graphics."}),
      layout_message({"Input files:"}),
      layout_message({"- The \"TASKNAME.tid\" file must contain", " the input data."}),
      layout_message(
          {"- The \"quorim.cfg\" file can optionally", " contain some configuration data."}),
      layout_message({"Output files:"}),
      layout_message({"- The \"TASKNAME.res\" file stores the", " results."}),
      layout_message(
          {"- The \"TASKNAME.crv\" file stores the", " experimental and calculated curves."}),
      layout_message({"- The \"TASKNAME.phv\" file stores the", " backcalculated p[H] values."}),
      layout_message({"- The \"TASKNAME.cin\" file stores the",
                      " input data modified interactively. It", "  is created for",
                      " further work with the accepted changes."}),
      layout_message({"- The \"quorim.msg\" file stores the",
                      " messages of the program if console is not", "  open (i.e.",
                      " a window version of the program is used)."}),
  };
  // Laid-out records carry no final line end, so one is appended after each.
  std::string text;
  for (const std::string& record : lines) text += record + "\n";
  EXPECT_EQ(text,
            " Two command line parameters may be given:\n"
            " - The 1st one is the TASKNAME. If it is not given the default is \"quorim\". The\n"
            "   placeholder \"-\" keeps this default value. The TASKNAME can also be modified\n"
            "   interactively through a graphical user interface (GUI).\n"
            " - If the 2nd one is \"-\", the calculation is carried out without any message\n"
            "   and graphics (batch mode). In case of \":\", the preselection windows are\n"
            "   skipped. The default is using both preselection (not in DOS) and graphics.\n"
            " Input files:\n"
            " - The \"TASKNAME.tid\" file must contain the input data.\n"
            " - The \"quorim.cfg\" file can optionally contain some configuration data.\n"
            " Output files:\n"
            " - The \"TASKNAME.res\" file stores the results.\n"
            " - The \"TASKNAME.crv\" file stores the experimental and calculated curves.\n"
            " - The \"TASKNAME.phv\" file stores the backcalculated p[H] values.\n"
            " - The \"TASKNAME.cin\" file stores the input data modified interactively. It\n"
            "   is created for further work with the accepted changes.\n"
            " - The \"quorim.msg\" file stores the messages of the program if console is not\n"
            "   open (i.e. a window version of the program is used).\n");
}

// An integer item is a blank plus its digits, so 9 after a text ending in a blank shows two
// blanks. After 77 columns, " -7" would reach column 80, so it wraps onto a new line with its
// leading blank. An empty record gives an empty text, not a lone blank.
TEST(MessageLayout, WrapsBeforeColumnEighty) {
  const std::string a38(38, 'a');
  const std::string b40(40, 'b');
  const std::string b41(41, 'b');
  // 1 + 38 + 40 = 79 columns fit; one more starts a new line.
  EXPECT_EQ(layout_message({a38, b40}), " " + a38 + b40);
  EXPECT_EQ(layout_message({a38, b41}), " " + a38 + "\n " + b41);
  // A text item is never split; one longer than a line stands alone.
  const std::string long_item(85, 'x');
  EXPECT_EQ(layout_message({"head", long_item, "tail"}), " head\n " + long_item + "\n tail");
  EXPECT_EQ(layout_message({long_item}), " " + long_item);
  // An integer item is one blank and its digits, and wraps like a text.
  EXPECT_EQ(layout_message(
                {"There is a wrong value in line", std::int64_t{14}, " of \"quorim.cfg\" file!"}),
            " There is a wrong value in line 14 of \"quorim.cfg\" file!");
  EXPECT_EQ(layout_message({"The number of the protonation steps must be", " between 0 and ",
                            std::int64_t{9}, "."}),
            " The number of the protonation steps must be between 0 and  9.");
  const std::string c76(76, 'c');
  EXPECT_EQ(layout_message({c76, std::int64_t{-7}}), " " + c76 + "\n  -7");
  EXPECT_EQ(layout_message({}), "");
}

// Each test gets its own directory, named from the random seed and the test name, so that tests do
// not share files. The directory and all its content are removed afterwards.
class MessageStreamFile : public testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() /
        ("quorim_msg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_;
};

// The older, longer content must be gone, and lines end in a plain LF. Each record must be in the
// file before close, and a write after close adds nothing.
TEST_F(MessageStreamFile, RewritesTheFileFromItsStart) {
  const std::filesystem::path path = directory_ / "quorim.msg";
  std::ofstream(path) << "an older and much longer content of the message file\r\n";
  {
    MessageStream stream = MessageStream::file(path.string());
    stream.write({"Quorim v1.32a-20070323"});
    stream.write({"at ", "Wed Dec 16 02:05:51 2026", ": Reading data ..."});
    EXPECT_EQ(file_content(path),
              " Quorim v1.32a-20070323\n at Wed Dec 16 02:05:51 2026: Reading data ...\n");
    stream.close();
    stream.write({"dropped after close"});
  }
  EXPECT_EQ(file_content(path),
            " Quorim v1.32a-20070323\n at Wed Dec 16 02:05:51 2026: Reading data ...\n");
}

// No message about it, nothing on the console, nothing made on disk: the
// lines are lost and the stream, moved or closed, stays usable.
TEST_F(MessageStreamFile, DropsLinesWhenTheFileCannotBeOpened) {
  // One path has no parent directory and the other names a directory. Afterwards the listing must
  // hold only "taken", so neither the missing parent nor a file inside "taken" was created.
  std::filesystem::create_directory(directory_ / "taken");
  const std::filesystem::path unopenable[] = {directory_ / "missing" / "quorim.msg",
                                              directory_ / "taken"};
  for (const std::filesystem::path& path : unopenable) {
    SCOPED_TRACE(path.string());
    // Both standard streams are captured for the stream's whole life, including its destruction at
    // the closing brace.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      MessageStream stream = MessageStream::file(path.string());
      stream.write({"nowhere to go"});
      MessageStream moved(std::move(stream));
      moved.write({"still nowhere"});
      moved.close();
      moved.write({"after close"});
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      entries.push_back(entry.path());
    EXPECT_EQ(entries, std::vector<std::filesystem::path>{directory_ / "taken"});
    EXPECT_TRUE(std::filesystem::is_empty(directory_ / "taken"));
  }
}

// The console stream writes to a FILE* it does not own. After close and destruction, the handle
// must still accept output, and the test closes it itself.
TEST_F(MessageStreamFile, ConsoleIsWrittenAtOnceAndNotClosed) {
  const std::filesystem::path path = directory_ / "console.txt";
  std::FILE* out = std::fopen(path.string().c_str(), "w");
  ASSERT_NE(out, nullptr);
  {
    MessageStream console = MessageStream::console(out);
    console.write({"Too many curves!"});
    EXPECT_EQ(file_content(path), " Too many curves!\n");  // flushed with each record
    console.close();
  }
  EXPECT_GE(std::fputs("still open\n", out), 0);
  std::fclose(out);
  EXPECT_EQ(file_content(path), " Too many curves!\nstill open\n");
}

}  // namespace
}  // namespace quorim::textio
