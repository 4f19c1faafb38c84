// DODRC over the library inside SciPy.  Each call runs the library in a
// child process forked for it: the installed wrapper corrupts its own state
// after a fit that it cannot finish, so no fit may share a process with an
// earlier one.  The child hands BETA, WORK, IWORK, INFO and the memory the
// model wrote back through a shared mapping made before the fork.  A fit
// whose process cannot be made, or ends without answering, is not a fit
// outcome: it throws FitNotCarriedOut.
#include <Python.h>
#include <fcntl.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "odrpack/internal/fit_process.h"
#include "odrpack/internal/model_callbacks.h"
#include "odrpack/internal/python_runtime.h"
#include "odrpack/internal/report_units.h"
#include "odrpack/odrpack.h"

namespace py = pybind11;

namespace quorim::odrpack {

namespace {

constexpr std::int32_t kNoResult = 50005;

struct Problem {
  std::int32_t n, m, np, nq;
};

// The library's checks of the leading dimensions and work lengths, made here
// because the arrays are laid out for the wrapper from them (the wrapper
// itself takes no leading dimensions).  All other checks are the library's.
std::int32_t check_dimensions(const Problem& p, std::int32_t ldy, std::int32_t ldx,
                              std::int32_t ldwe, std::int32_t ld2we, std::int32_t ldwd,
                              std::int32_t ld2wd, std::int32_t ldifx, std::int32_t ldstpd,
                              std::int32_t ldscld, std::int32_t lwork, std::int32_t liwork) {
  const WorkPositions w = dwinf(p.n, p.m, p.np, p.nq, std::max(ldwe, 1), std::max(ld2we, 1), true);
  const IworkPositions iw = diwinf(p.m, p.np, p.nq);
  const std::int32_t dimensions = 1000 * (ldy < p.n || ldx < p.n) +
                                  100 * (ldwe < p.n || ld2we != 1 || ldwd < p.n || ld2wd != 1) +
                                  10 * (ldifx < p.n || ldstpd < p.n || ldscld < p.n) +
                                  (lwork < w.lwkmn || liwork < iw.liwkmn);
  return dimensions != 0 ? 20000 + dimensions : 0;
}

// Elements of WORK that a fit hands back: from the per-datum blocks through
// the standard deviations, the covariance matrix and the statistics to the
// starting values.  The library's scratch beyond them stays in the child.
std::int32_t result_length(const Problem& p, std::int32_t lwork) {
  const WorkPositions w = dwinf(p.n, p.m, p.np, p.nq, p.n, 1, true);
  return std::min(lwork, w.beta0i - 1 + p.np);
}

// What the caller sees of a fit that gave no result or made no estimate:
// the arrays of a fit that stopped at its start, with the code given.
void lay_out_no_result(const Problem& p, const double* beta, const double* x, std::int32_t ldx,
                       const std::int32_t* ifixb, double* work, std::int32_t lwork,
                       std::int32_t* iwork, std::int32_t liwork, std::int32_t code,
                       std::int32_t& info) {
  info = code;
  const WorkPositions w = dwinf(p.n, p.m, p.np, p.nq, p.n, 1, true);
  const IworkPositions iw = diwinf(p.m, p.np, p.nq);
  std::fill(work, work + result_length(p, lwork), 0.0);
  if (w.lwkmn <= lwork) {
    for (std::int32_t j = 0; j < p.m; ++j) {
      std::copy(x + j * ldx, x + j * ldx + p.n, work + w.xplusi - 1 + j * p.n);
    }
    std::copy(beta, beta + p.np, work + w.beta0i - 1);
  }
  std::fill(iwork, iwork + std::min(liwork, iw.liwkmn), 0);
  if (iw.nppi <= liwork) {
    iwork[iw.nppi - 1] = ifixb[0] < 0
                             ? p.np
                             : static_cast<std::int32_t>(std::count_if(
                                   ifixb, ifixb + p.np, [](std::int32_t f) { return f != 0; }));
  }
}

// running until the child answers: result, the library's own end without a
// result (INFO 50005), or a failure of the model routine or of the wrapper.
enum class ChildState : std::int32_t { running, result, no_result, model_failed, library_failed };

// The anonymous shared mapping through which the child answers.
class SharedBlock {
 public:
  struct Header {
    std::atomic<std::int32_t> state;
    std::int32_t info;
    std::int32_t work_count;
    std::int32_t iwork_count;
  };

  SharedBlock(std::int32_t np, std::int32_t work_count, std::int32_t liwork,
              std::span<const SharedRegion> regions) {
    auto place = [this](std::size_t bytes) {
      const std::size_t at = size_;
      size_ += (bytes + 15) / 16 * 16;
      return at;
    };
    place(sizeof(Header));
    beta_at_ = place(sizeof(double) * np);
    work_at_ = place(sizeof(double) * static_cast<std::size_t>(work_count));
    iwork_at_ = place(sizeof(std::int32_t) * liwork);
    for (const SharedRegion& region : regions) region_at_.push_back(place(region.bytes));
    void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (base != MAP_FAILED) base_ = static_cast<char*>(base);
    if (base_ != nullptr) header()->state.store(static_cast<std::int32_t>(ChildState::running));
  }
  ~SharedBlock() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  bool ready() const { return base_ != nullptr; }
  Header* header() { return reinterpret_cast<Header*>(base_); }
  double* beta() { return reinterpret_cast<double*>(base_ + beta_at_); }
  double* work() { return reinterpret_cast<double*>(base_ + work_at_); }
  std::int32_t* iwork() { return reinterpret_cast<std::int32_t*>(base_ + iwork_at_); }
  char* region(std::size_t k) { return base_ + region_at_[k]; }

 private:
  std::size_t size_ = 0, beta_at_ = 0, work_at_ = 0, iwork_at_ = 0;
  std::vector<std::size_t> region_at_;
  char* base_ = nullptr;
};

// The caller's column-major block of doubles as a NumPy array in place (the
// wrapper makes its own copy); one row or column drops its axis.
py::array column_view(const double* data, std::int32_t n, std::int32_t columns, std::int32_t ld,
                      const py::handle& owner) {
  auto* mutable_data = const_cast<double*>(data);
  if (columns == 1) {
    return py::array_t<double>({py::ssize_t{n}}, {py::ssize_t{sizeof(double)}}, mutable_data,
                               owner);
  }
  return py::array_t<double>({py::ssize_t{columns}, py::ssize_t{n}},
                             {py::ssize_t{sizeof(double)} * ld, py::ssize_t{sizeof(double)}},
                             mutable_data, owner);
}

py::array column_view(const std::int32_t* data, std::int32_t n, std::int32_t columns,
                      std::int32_t ld, const py::handle& owner) {
  auto* mutable_data = const_cast<std::int32_t*>(data);
  constexpr auto size = py::ssize_t{sizeof(std::int32_t)};
  if (columns == 1) {
    return py::array_t<std::int32_t>({py::ssize_t{n}}, {size}, mutable_data, owner);
  }
  return py::array_t<std::int32_t>({py::ssize_t{columns}, py::ssize_t{n}}, {size * ld, size},
                                   mutable_data, owner);
}

struct Arguments {
  const ModelRoutine& fcn;
  Problem p;
  const double* beta;
  const double *y, *x, *we, *wd, *stpb, *stpd, *sclb, *scld;
  std::int32_t ldy, ldx, ldwe, ldwd, ldstpd, ldscld;
  const std::int32_t *ifixb, *ifixx;
  std::int32_t ldifx, job, ndigit;
  double taufac, sstol, partol;
  std::int32_t maxit, iprint;
  bool report;
  std::int32_t lwork, liwork;
};

// Runs the library in the child and writes its answer into the block.
ChildState run_in_child(const Arguments& a, const detail::FitProcess& process, SharedBlock& block) {
  SharedBlock::Header* header = block.header();
  try {
    py::handle wrapper = detail::library_module();
    detail::ModelCallbacks model(a.fcn, a.p.n, a.p.m, a.p.np, a.p.nq, a.ifixb, a.ifixx, a.ldifx);
    py::capsule owner(static_cast<void*>(&block));  // keeps no memory: the views borrow
    const Problem& p = a.p;
    py::dict options;
    options["we"] = column_view(a.we, p.n, p.nq, a.ldwe, owner);
    options["wd"] = column_view(a.wd, p.n, p.m, a.ldwd, owner);
    options["fjacb"] = py::handle(model.parameter_derivatives());
    options["fjacd"] = py::handle(model.x_derivatives());
    options["ifixx"] = column_view(a.ifixx, p.n, p.m, a.ldifx, owner);
    options["ifixb"] = column_view(a.ifixb, p.np, 1, p.np, owner);
    options["job"] = a.job;
    options["iprint"] = a.report ? a.iprint : 0;
    options["errfile"] = process.errors();
    if (a.report) options["rptfile"] = process.report();
    options["ndigit"] = a.ndigit;
    options["taufac"] = a.taufac;
    options["sstol"] = a.sstol;
    options["partol"] = a.partol;
    options["maxit"] = a.maxit;
    options["stpb"] = column_view(a.stpb, p.np, 1, p.np, owner);
    options["stpd"] = column_view(a.stpd, p.n, p.m, a.ldstpd, owner);
    options["sclb"] = column_view(a.sclb, p.np, 1, p.np, owner);
    options["scld"] = column_view(a.scld, p.n, p.m, a.ldscld, owner);
    options["full_output"] = 1;
    py::object answer;
    try {
      answer =
          wrapper.attr("odr")(py::handle(model.values()), column_view(a.beta, p.np, 1, p.np, owner),
                              column_view(a.y, p.n, p.nq, a.ldy, owner),
                              column_view(a.x, p.n, p.m, a.ldx, owner), **options);
    } catch (const py::error_already_set& error) {
      // The wrapper raises RuntimeError when the library ends without a
      // result, and also after a failed model call.
      if (model.failed()) return ChildState::model_failed;
      return error.matches(PyExc_RuntimeError) ? ChildState::no_result : ChildState::library_failed;
    }
    if (model.failed()) return ChildState::model_failed;
    py::tuple out = answer;
    auto beta = py::array_t<double, py::array::c_style | py::array::forcecast>(out[0]);
    py::dict details = out[3];
    auto work = py::array_t<double, py::array::c_style | py::array::forcecast>(details["work"]);
    auto iwork =
        py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>(details["iwork"]);
    if (beta.size() == p.np) {
      std::copy(beta.data(), beta.data() + p.np, block.beta());
      header->work_count = static_cast<std::int32_t>(
          std::min<py::ssize_t>(result_length(a.p, a.lwork), work.size()));
      header->iwork_count =
          static_cast<std::int32_t>(std::min<py::ssize_t>(a.liwork, iwork.size()));
      std::copy(work.data(), work.data() + header->work_count, block.work());
      std::copy(iwork.data(), iwork.data() + header->iwork_count, block.iwork());
      header->info = details["info"].cast<std::int32_t>();
      return ChildState::result;
    }
  } catch (...) {
    PyErr_Clear();
  }
  return ChildState::library_failed;
}

// Nothing of the library's may reach the console.
void silence_console() {
  int null = open("/dev/null", O_WRONLY);
  if (null < 0) return;
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  close(null);
}

// Why a fit whose process ended in that state gave nothing; empty for an
// answer.
std::string failure(ChildState state, int end_signal) {
  if (end_signal != 0) return "the fit process was killed by signal " + std::to_string(end_signal);
  switch (state) {
    case ChildState::result:
    case ChildState::no_result:
      return {};
    case ChildState::model_failed:
      return "the model routine failed";
    case ChildState::library_failed:
      return "the fit library failed in the fit process";
    case ChildState::running:
      break;
  }
  return "the fit process ended without its results";
}

}  // namespace

void dodrc(const ModelRoutine& fcn, std::int32_t n, std::int32_t m, std::int32_t np,
           std::int32_t nq, double* beta, const double* y, std::int32_t ldy, const double* x,
           std::int32_t ldx, const double* we, std::int32_t ldwe, std::int32_t ld2we,
           const double* wd, std::int32_t ldwd, std::int32_t ld2wd, const std::int32_t* ifixb,
           const std::int32_t* ifixx, std::int32_t ldifx, std::int32_t job, std::int32_t ndigit,
           double taufac, double sstol, double partol, std::int32_t maxit, std::int32_t iprint,
           std::int32_t lunerr, std::int32_t lunrpt, const double* stpb, const double* stpd,
           std::int32_t ldstpd, const double* sclb, const double* scld, std::int32_t ldscld,
           double* work, std::int32_t lwork, std::int32_t* iwork, std::int32_t liwork,
           std::int32_t& info, std::span<const SharedRegion> model_writes) {
  const Problem p{n, m, np, nq};
  const std::int32_t dimensions =
      check_dimensions(p, ldy, ldx, ldwe, ld2we, ldwd, ld2wd, ldifx, ldstpd, ldscld, lwork, liwork);
  if (dimensions != 0) {
    info = dimensions;
    return;
  }

  std::string why;
  if (!library_available(why)) throw FitNotCarriedOut(why);
  detail::FitProcess process;
  if (!process.ready()) throw FitNotCarriedOut("no temporary directory");
  SharedBlock block(np, result_length(p, lwork), liwork, model_writes);
  if (!block.ready()) throw FitNotCarriedOut("no memory for the answer of the fit process");
  const bool report = lunrpt != 0 && detail::report_unit_connected(lunrpt);
  const Arguments args{fcn,  p,      beta,   y,     x,      we,     wd,     stpb,   stpd,  sclb,
                       scld, ldy,    ldx,    ldwe,  ldwd,   ldstpd, ldscld, ifixb,  ifixx, ldifx,
                       job,  ndigit, taufac, sstol, partol, maxit,  iprint, report, lwork, liwork};

  std::fflush(nullptr);
  PyOS_BeforeFork();
  const pid_t child = process.start();
  if (child == 0) {
    PyOS_AfterFork_Child();
    silence_console();
    const ChildState state = run_in_child(args, process, block);
    for (std::size_t k = 0; k < model_writes.size(); ++k) {
      std::memcpy(block.region(k), model_writes[k].data, model_writes[k].bytes);
    }
    // Last: the state says that everything else is in place.
    block.header()->state.store(static_cast<std::int32_t>(state));
    _exit(0);
  }
  PyOS_AfterFork_Parent();
  if (child < 0) throw FitNotCarriedOut("the fit process could not be started");

  const int end_signal = process.wait();
  const ChildState state = static_cast<ChildState>(block.header()->state.load());
  if (lunerr != 0) detail::append_to_report_unit(lunerr, process.errors());
  if (report) detail::append_to_report_unit(lunrpt, process.report());
  const std::string failed = failure(state, end_signal);
  if (!failed.empty()) throw FitNotCarriedOut(failed);

  // A fit that the library refused hands back arrays the wrapper never
  // filled: they are laid out as for a fit without a result.
  const SharedBlock::Header* header = block.header();
  if (state == ChildState::result && !made_no_estimate(header->info)) {
    std::copy(block.beta(), block.beta() + np, beta);
    std::copy(block.work(), block.work() + header->work_count, work);
    std::copy(block.iwork(), block.iwork() + header->iwork_count, iwork);
    info = header->info;
  } else {
    const std::int32_t code = state == ChildState::result ? header->info : kNoResult;
    lay_out_no_result(p, beta, x, ldx, ifixb, work, lwork, iwork, liwork, code, info);
  }
  for (std::size_t k = 0; k < model_writes.size(); ++k) {
    std::memcpy(model_writes[k].data, block.region(k), model_writes[k].bytes);
  }
}

}  // namespace quorim::odrpack
