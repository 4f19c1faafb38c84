// The model routine as the three Python callables that the installed wrapper
// calls: it splits each request of the library into separate calls for the
// values, the parameter derivatives and the derivatives with respect to X,
// and passes neither IFIXB nor IFIXX, so these come from the caller.
#pragma once

#include <Python.h>

#include <cstdint>

#include "odrpack/odrpack.h"

namespace quorim::odrpack::detail {

class ModelCallbacks {
 public:
  // Needs the library started (start_library).  fcn, ifixb and ifixx must outlive
  // the object.
  ModelCallbacks(const ModelRoutine& fcn, std::int32_t n, std::int32_t m, std::int32_t np,
                 std::int32_t nq, const std::int32_t* ifixb, const std::int32_t* ifixx,
                 std::int32_t ldifx);
  ~ModelCallbacks();
  ModelCallbacks(const ModelCallbacks&) = delete;
  ModelCallbacks& operator=(const ModelCallbacks&) = delete;

  // Borrowed references: f(beta, xplusd) for IDEVAL 1, 10 and 100.
  PyObject* values() const { return callable_[0]; }
  PyObject* parameter_derivatives() const { return callable_[1]; }
  PyObject* x_derivatives() const { return callable_[2]; }

  // The model threw, or the wrapper handed arguments of the wrong form; the
  // fit is then worthless.
  bool failed() const { return failed_; }

 private:
  struct Entry {
    ModelCallbacks* owner;
    int which;  // 0 values, 1 parameter derivatives, 2 x derivatives
  };
  static PyMethodDef definition_;
  static PyObject* call(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
  PyObject* evaluate(int which, PyObject* beta, PyObject* xplusd);

  const ModelRoutine& fcn_;
  std::int32_t n_, m_, np_, nq_;
  const std::int32_t* ifixb_;
  const std::int32_t* ifixx_;
  std::int32_t ldifx_;
  PyObject* odr_stop_ = nullptr;
  Entry entry_[3];
  PyObject* callable_[3] = {nullptr, nullptr, nullptr};
  PyObject* output_[3] = {nullptr, nullptr, nullptr};  // numpy arrays the model fills
  double* output_data_[3] = {nullptr, nullptr, nullptr};
  bool failed_ = false;
};

}  // namespace quorim::odrpack::detail
