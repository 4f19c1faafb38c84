// ODRPACK 2.01 (double precision): the entries DODRC, DWINF and DIWINF with
// the library's own arguments.  Arrays are stored by columns with leading
// dimensions as given; positions returned by dwinf/diwinf are 1-based, as
// in the library's documentation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace quorim::odrpack {

// The model routine FCN.
using ModelRoutine = std::function<void(
    std::int32_t n, std::int32_t m, std::int32_t np, std::int32_t nq, std::int32_t ldn,
    std::int32_t ldm, std::int32_t ldnp, const double* beta, const double* xplusd,
    const std::int32_t* ifixb, const std::int32_t* ifixx, std::int32_t ldifx, std::int32_t ideval,
    double* f, double* fjacb, double* fjacd, std::int32_t& istop)>;

// Caller memory that the model routine writes during a fit (its working
// block, say): the library runs apart from the caller, and these bytes are
// brought back when the fit ends.
struct SharedRegion {
  void* data;
  std::size_t bytes;
};

// A fit that could not be carried out at all: no temporary folder for the
// library's files, no process to run it in, or that process ended by a
// signal or without its results.  what() is the reason in a few words
// ("no temporary directory", "the fit process was killed by signal 9").
class FitNotCarriedOut : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Weighted orthogonal distance regression with every control explicit.
// Every size and flag goes to the library as given; its own checks decide
// (INFO 10010 when more parameters are free than there are data, say).
// lunerr and lunrpt name report units connected by connect_report_unit;
// 0 (or a unit that is not connected) writes nothing, and nothing ever goes
// to the console.  Weights, IFIXX, STPD and SCLD are taken per datum: their
// leading dimensions must be at least N and LD2WE = LD2WD = 1, otherwise the
// call ends with the library's code for incorrect leading dimensions (20100
// or 20010).  WORK receives its elements up to the starting values
// (positions 1 to BETA0I + NP - 1: the per-datum blocks, the standard
// deviations, the covariance matrix, the statistics and the starting
// values); the library's scratch after them is left as it was.  IWORK
// receives at most LIWORK elements.
//
// When the library ends without a result (the model rejected a vector it
// needed), INFO is 50005.  Then, and whenever the library refuses the fit
// before its first iteration (made_no_estimate), BETA keeps the starting
// values, and WORK holds DELTA 0, EPSILON 0, the corrected values equal to
// X, fitted values 0, the starting values as the initial values and zeros
// elsewhere up to them; IWORK holds the number of free parameters and zeros
// elsewhere.  The library's own arrays of such a call are not filled.
//
// Throws FitNotCarriedOut, with BETA, WORK, IWORK and INFO as they were,
// when the fit could not be carried out.
void dodrc(const ModelRoutine& fcn, std::int32_t n, std::int32_t m, std::int32_t np,
           std::int32_t nq, double* beta, const double* y, std::int32_t ldy, const double* x,
           std::int32_t ldx, const double* we, std::int32_t ldwe, std::int32_t ld2we,
           const double* wd, std::int32_t ldwd, std::int32_t ld2wd, const std::int32_t* ifixb,
           const std::int32_t* ifixx, std::int32_t ldifx, std::int32_t job, std::int32_t ndigit,
           double taufac, double sstol, double partol, std::int32_t maxit, std::int32_t iprint,
           std::int32_t lunerr, std::int32_t lunrpt, const double* stpb, const double* stpd,
           std::int32_t ldstpd, const double* sclb, const double* scld, std::int32_t ldscld,
           double* work, std::int32_t lwork, std::int32_t* iwork, std::int32_t liwork,
           std::int32_t& info, std::span<const SharedRegion> model_writes = {});

// Positions in WORK, in the order of DWINF's outputs.
struct WorkPositions {
  std::int32_t deltai, epsi, xplusi, fni, sdi, vcvi, rvari, wssi, wssdei, wssepi, rcondi, etai,
      olmavi, taui, alphai, actrsi, pnormi, rnorsi, prersi, partli, sstoli, taufci, epsmai, beta0i,
      betaci, betasi, betani, si, ssi, ssfi, qrauxi, ui, fsi, fjacbi, we1i, diffi, deltsi, deltni,
      ti, tti, omegai, fjacdi, wrk1i, wrk2i, wrk3i, wrk4i, wrk5i, wrk6i, wrk7i, lwkmn;
};

// Positions in IWORK, in the order of DIWINF's outputs.
struct IworkPositions {
  std::int32_t msgbi, msgdi, ifix2i, istopi, nnzwi, nppi, idfi, jobi, iprini, luneri, lunrpi, nrpti,
      ntoli, netai, maxiti, niteri, nfevi, njevi, int2i, iranki, ldtti, liwkmn;
};

WorkPositions dwinf(std::int32_t n, std::int32_t m, std::int32_t np, std::int32_t nq,
                    std::int32_t ldwe, std::int32_t ld2we, bool isodr);
IworkPositions diwinf(std::int32_t m, std::int32_t np, std::int32_t nq);

// Connects a report unit to a file open for writing, which the unit then
// owns; the library's error messages and reports for that unit are appended
// to it in call order.  Returns false (and closes the file) for unit 0 or
// no file.
bool connect_report_unit(std::int32_t unit, std::FILE* file);
void disconnect_report_unit(std::int32_t unit);
// False once a write to the unit's file has failed, or when the unit is not
// connected.
bool report_unit_writable(std::int32_t unit);

// Whether the library can be used here; when not, why (one short sentence).
bool library_available(std::string& why);

// The library's documented meaning of a completion code, e.g.
// "iteration limit reached" for INFO 4.
std::string describe_info(std::int32_t info);

// Whether a fit with this completion code stopped before its first
// iteration: the library refused its arguments (every parameter fixed, more
// free parameters than data, no data, faulty weights or dimensions), found
// the derivatives wrong, or the model rejected a vector it needed.  A
// numerical error (6xxxx) comes after the library has worked on the
// estimates and is not such a fit.
bool made_no_estimate(std::int32_t info);

}  // namespace quorim::odrpack
