#include "startup/program_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "files/removal_on_signal.h"
#include "files/stream_file.h"
#include "kit/screen/dialogs.h"
#include "kit/screen/screen.h"
#include "run/calibration_run.h"
#include "run/task_files.h"
#include "run/window/interactive_windows.h"
#include "startup/startup_settings.h"
#include "startup/task_selection_window.h"
#include "textio/message_stream.h"
#include "textio/text_field.h"

namespace quorim::startup {

namespace {

using textio::MessageStream;
using textio::TextField;

void write_usage_text(MessageStream& messages) {
  messages.write({"Two command line parameters may be", " given:"});
  messages.write({"- The 1st one is the TASKNAME. If it is",
                  " not given the default is \"quorim\". The", "  placeholder",
                  " \"-\" keeps this default value. The TASKNAME can also be", " modified",
                  "  interactively through a graphical user", " interface (GUI)."});
  messages.write(
      {"- If the 2nd one is \"-\", the", " calculation is carried out without any message", "  and",
       " graphics (batch mode). In case of \":\", the preselection", " windows are",
       "  skipped. The default is using both", " preselection (not in DOS) and graphics."});
  messages.write({"Input files:"});
  messages.write({"- The \"TASKNAME.tid\" file must contain", " the input data."});
  messages.write({"- The \"quorim.cfg\" file can optionally", " contain some configuration data."});
  messages.write({"Output files:"});
  messages.write({"- The \"TASKNAME.res\" file stores the", " results."});
  messages.write(
      {"- The \"TASKNAME.crv\" file stores the", " experimental and calculated curves."});
  messages.write({"- The \"TASKNAME.phv\" file stores the", " backcalculated p[H] values."});
  messages.write({"- The \"TASKNAME.cin\" file stores the",
                  " input data modified interactively. It", "  is created for",
                  " further work with the accepted changes."});
  messages.write({"- The \"quorim.msg\" file stores the",
                  " messages of the program if console is not", "  open (i.e.",
                  " a window version of the program is used)."});
}

// A standard descriptor left closed by whoever started the program is opened
// on /dev/null, so that no file of the run takes its number and receives
// what is written to standard output or error.
void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

bool is_help_switch(const TextField& argument) {
  for (const char* help : {"?", "/?", "-H", "-h", "/H", "/h"}) {
    if (argument == TextField(help)) return true;
  }
  return false;
}

class Program {
 public:
  explicit Program(ProgramKind kind)
      : kind_(kind),
        messages_(kind == ProgramKind::windowed
                      ? MessageStream::file(files::create_stream_file("quorim.msg"))
                      : MessageStream::console(stdout)) {}

  int run(int argc, const char* const* argv) {
    messages_.write({run::kVersionLine});
    if (argc >= 1) {
      const TextField first(argv[0]);
      if (is_help_switch(first)) {
        write_usage_text(messages_);
        messages_.close();
        return stop(0);
      }
      if (!(first == TextField("-"))) files_.task_name = task_name_of_input(first.trimmed_string());
    }
    if (argc >= 2) files_.run_mode = TextField(argv[1]);
    files_.derive_names();

    StartupSettings settings;
    const int wrong_line = read_startup_settings(settings);
    if (wrong_line != 0) {
      messages_.write(
          {"There is a wrong value in line", std::int64_t{wrong_line}, " of \"quorim.cfg\" file!"});
      return stop(1);
    }
    kit::open_display();
    kit::get_screen_size(geometry_.screen_width, geometry_.screen_height);
    settle_dialog_geometry(settings, geometry_);
    if (settings.skip_preselection) files_.run_mode = TextField(":");

    // The windows: the task selection unless the run mode begins with "-"
    // or ":", the run's windows unless it is exactly "-".
    if (!run::is_batch_mode(files_.run_mode)) {
      if (!kit::display_available()) {
        messages_.write({run::kNoWindowsMessage});
        return stop(1);
      }
      open_windows();
      if (!run::skips_parameter_dialog(files_.run_mode)) {
        TaskSelectionWindow(*dialogs_, files_, geometry_, kind_).show(settings.editor_command);
      }
    }
    const run::RunOutcome outcome =
        run::calibration_run(files_, geometry_, messages_, run_windows_.get());
    return stop(outcome == run::RunOutcome::finished ? 0 : 1);
  }

 private:
  int stop(int status) {
    if (kind_ == ProgramKind::console) {
      std::fflush(stdout);
      std::fputs("STOP Quorim statement executed\n", stderr);
    }
    return status;
  }

  void open_windows() {
    kit::DialogHooks hooks = kit::default_dialog_hooks();
    // A window that cannot be shown ends the run with a message line.
    hooks.fail = [this](const std::string& message) {
      messages_.write({message});
      messages_.close();
      std::exit(stop(1));
    };
    dialogs_ = std::make_unique<kit::Dialogs>(hooks);
    run_windows_ = std::make_unique<run::InteractiveWindows>(*dialogs_);
    kit::on_display_lost([this] { end_without_display(); });
  }

  // The display went away while a window was shown: a run in a window phase
  // ends as its plot window's close box would end it, with status 1; before
  // the run, the message alone.
  [[noreturn]] void end_without_display() {
    if (run::RunContext* run = run_windows_->run_in_window_phase()) {
      run::end_run_without_display(*run);
    } else {
      messages_.write({run::kDisplayLostMessage});
      messages_.close();
    }
    // At once, as the window system ends a process whose display is lost:
    // exit handlers and destructors would work on windows that can no
    // longer be closed.
    _exit(stop(1));
  }

  ProgramKind kind_;
  MessageStream messages_;
  std::unique_ptr<kit::Dialogs> dialogs_;
  std::unique_ptr<run::InteractiveWindows> run_windows_;
  run::TaskFiles files_;
  run::WindowGeometry geometry_;
};

}  // namespace

int program_main(ProgramKind kind, int argc, const char* const* argv) {
  open_closed_standard_descriptors();
  files::take_ending_signals_on_main_thread();
  // A console that goes away (a pipe whose reader has ended) does not end
  // the run: its message lines are dropped and the result files written.
  std::signal(SIGPIPE, SIG_IGN);
  Program program(kind);
  return program.run(argc, argv);
}

}  // namespace quorim::startup
