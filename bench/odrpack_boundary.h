// What the installed wrapper does around one model call, done the same way
// from here: copy BETA and XPLUSD into NumPy arrays, call the Python callable
// that the layer made for the model, take the returned array and copy it
// into the library's output array.  Timing it measures the boundary between
// the library and the model without the library itself.
#pragma once

#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "odrpack/model_callbacks.h"
#include "odrpack/odrpack.h"

namespace quorim::bench {

namespace py = pybind11;

// Local to each benchmark (pybind11's types are hidden from other objects).
namespace {

class WrapperCall {
 public:
  WrapperCall(PyObject* callable, std::int32_t n, std::int32_t np, std::size_t out_count)
      : callable_(callable), n_(n), np_(np), out_count_(out_count), beta_(np) {}

  void operator()(const double* beta, const double* xplusd, double* out) {
    std::memcpy(beta_.mutable_data(), beta, sizeof(double) * np_);
    py::array_t<double> x(n_);
    std::memcpy(x.mutable_data(), xplusd, sizeof(double) * n_);
    py::tuple args = py::make_tuple(beta_, x);
    PyObject* result = PyObject_CallObject(callable_, args.ptr());
    if (result == nullptr) throw py::error_already_set();
    Py_buffer view;
    if (PyObject_GetBuffer(result, &view, PyBUF_C_CONTIGUOUS) != 0) {
      Py_DECREF(result);
      throw py::error_already_set();
    }
    std::memcpy(out, view.buf, sizeof(double) * out_count_);
    PyBuffer_Release(&view);
    Py_DECREF(result);
  }

 private:
  PyObject* callable_;
  std::int32_t n_, np_;
  std::size_t out_count_;
  py::array_t<double> beta_;
};

}  // namespace

// Starts the interpreter and the library, as the first fit of a run does.
inline void start_library() {
  std::string why;
  if (!odrpack::library_available(why)) throw std::runtime_error(why);
}

}  // namespace quorim::bench
