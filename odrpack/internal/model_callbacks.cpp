/*
 * Presents a C++ model routine as three Python callables that share one method definition, each
 * carrying a capsule that points at an Entry naming this object and its slot. The static call
 * recovers that Entry and forwards to evaluate. evaluate reads beta and xplusd in place, runs the
 * routine with the slot's IDEVAL, and returns the slot's numpy array. The arrays are made once in
 * the constructor and refilled on every call of their slot. A rejected vector is raised as the
 * rejection type, while thrown or malformed calls also set failed_.
 */
#include "odrpack/internal/model_callbacks.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <stdexcept>
#include <vector>

#include "odrpack/internal/python_runtime.h"

namespace py = pybind11;

namespace quorim::odrpack::detail {

namespace {

// A contiguous array of doubles handed over by the wrapper, read in place.
class DoubleView {
 public:
  DoubleView(PyObject* object, Py_ssize_t count) {
    if (PyObject_GetBuffer(object, &view_, PyBUF_ANY_CONTIGUOUS | PyBUF_FORMAT) != 0) return;
    held_ = true;
    // Only the format "d" with at least count doubles is accepted; np_ 3 needs 24 bytes. Otherwise
    // the buffer is still released but data() stays null.
    if (view_.format != nullptr && view_.format[0] == 'd' && view_.format[1] == '\0' &&
        view_.len >= count * static_cast<Py_ssize_t>(sizeof(double))) {
      data_ = static_cast<const double*>(view_.buf);
    }
  }
  ~DoubleView() {
    if (held_) PyBuffer_Release(&view_);
  }
  DoubleView(const DoubleView&) = delete;
  DoubleView& operator=(const DoubleView&) = delete;
  const double* data() const { return data_; }

 private:
  Py_buffer view_{};
  bool held_ = false;
  const double* data_ = nullptr;
};

}  // namespace

PyMethodDef ModelCallbacks::definition_ = {
    "quorim_model",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&ModelCallbacks::call)),
    METH_FASTCALL, nullptr};

ModelCallbacks::ModelCallbacks(const ModelRoutine& fcn, std::int32_t n, std::int32_t m,
                               std::int32_t np, std::int32_t nq, const std::int32_t* ifixb,
                               const std::int32_t* ifixx, std::int32_t ldifx)
    : fcn_(fcn), n_(n), m_(m), np_(np), nq_(nq), ifixb_(ifixb), ifixx_(ifixx), ldifx_(ldifx) {
  odr_stop_ = rejection_type();
  Py_XINCREF(odr_stop_);
  // The shapes the wrapper expects: one response and one column of X drop
  // their axes.
  using Shape = std::vector<py::ssize_t>;
  // nq 1 and m 2 give {n}, {np, n} and {2, n}, while nq 2 gives {2, n}, {2, np, n} and {2, m, n}.
  const Shape shapes[3] = {
      nq == 1 ? Shape{n} : Shape{nq, n},
      nq == 1 ? Shape{np, n} : Shape{nq, np, n},
      nq == 1 ? (m == 1 ? Shape{n} : Shape{m, n}) : Shape{nq, m, n},
  };
  for (int which = 0; which < 3; ++which) {
    py::array_t<double> out(shapes[which]);
    output_data_[which] = out.mutable_data();
    // The array's reference moves into output_ and is dropped in the destructor, which keeps
    // output_data_ pointing into live memory.
    output_[which] = out.release().ptr();
    entry_[which] = {this, which};
    // The capsule has no destructor and only points into entry_, so it is valid only while this
    // object lives.
    py::capsule self(static_cast<void*>(&entry_[which]));
    callable_[which] = PyCFunction_New(&definition_, self.ptr());
    if (callable_[which] == nullptr) throw py::error_already_set();
  }
}

ModelCallbacks::~ModelCallbacks() {
  for (int which = 0; which < 3; ++which) {
    Py_XDECREF(callable_[which]);
    Py_XDECREF(output_[which]);
  }
  Py_XDECREF(odr_stop_);
}

PyObject* ModelCallbacks::call(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  // The wrapper leaves the exception of a rejected vector set; it belongs to
  // the call that raised it.
  PyErr_Clear();
  auto* entry = static_cast<Entry*>(PyCapsule_GetPointer(self, nullptr));
  if (entry == nullptr || nargs < 2) {
    // PyCapsule_GetPointer sets its own error on failure, and that error is replaced here by a
    // TypeError.
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "model callback: bad arguments");
    return nullptr;
  }
  return entry->owner->evaluate(entry->which, args[0], args[1]);
}

PyObject* ModelCallbacks::evaluate(int which, PyObject* beta_object, PyObject* xplusd_object) {
  static constexpr std::int32_t kIdeval[3] = {1, 10, 100};
  DoubleView beta(beta_object, np_);
  // The product is taken in Py_ssize_t, so n times m cannot overflow int32.
  DoubleView xplusd(xplusd_object, static_cast<Py_ssize_t>(n_) * m_);
  if (beta.data() == nullptr || xplusd.data() == nullptr) {
    PyErr_Clear();
    failed_ = true;
    PyErr_SetString(PyExc_TypeError, "model callback: arguments are not arrays of doubles");
    return nullptr;
  }
  double* f = output_data_[0];
  double* fjacb = output_data_[1];
  double* fjacd = output_data_[2];
  std::int32_t istop = 0;
  try {
    fcn_(n_, m_, np_, nq_, n_, m_, np_, beta.data(), xplusd.data(), ifixb_, ifixx_, ldifx_,
         kIdeval[which], f, fjacb, fjacd, istop);
  } catch (...) {
    failed_ = true;
    PyErr_SetString(PyExc_RuntimeError, "the model routine failed");
    return nullptr;
  }
  // Neither a rejection nor a requested stop sets failed_.
  if (istop > 0) {  // rejected: the library tries another vector
    PyErr_SetNone(odr_stop_);
    return nullptr;
  }
  if (istop < 0) {  // the model asks to end the fit
    PyErr_SetString(PyExc_RuntimeError, "the model routine stopped the fit");
    return nullptr;
  }
  // Each call returns a new reference to the same array.
  Py_INCREF(output_[which]);
  return output_[which];
}

}  // namespace quorim::odrpack::detail
