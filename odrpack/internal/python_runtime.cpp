#include "odrpack/internal/python_runtime.h"

#include <Python.h>

#include <cstdlib>
#include <optional>

#include "odrpack/odrpack.h"

namespace quorim::odrpack::detail {

namespace {

std::wstring widen(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  std::size_t length = std::mbstowcs(wide.data(), text.c_str(), wide.size());
  wide.resize(length == static_cast<std::size_t>(-1) ? 0 : length);
  return wide;
}

// The current Python exception as one line, cleared.
std::string take_python_error() {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  std::string text = "unknown error";
  if (value != nullptr) {
    if (PyObject* str = PyObject_Str(value)) {
      if (const char* utf8 = PyUnicode_AsUTF8(str)) text = utf8;
      Py_DECREF(str);
    }
  }
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  PyErr_Clear();
  return text;
}

bool start_interpreter(const PythonPaths& paths, std::string& why) {
  // No thread pool may exist when a fit forks.
  setenv("OPENBLAS_NUM_THREADS", "1", 1);
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.install_signal_handlers = 0;
  config.site_import = 0;
  config.pathconfig_warnings = 0;
  config.write_bytecode = 0;
  bool ok = true;
  auto check = [&](PyStatus status) {
    if (ok && PyStatus_Exception(status)) {
      ok = false;
      why = status.err_msg != nullptr ? status.err_msg : "interpreter set-up failed";
    }
  };
  check(PyConfig_SetString(&config, &config.home, widen(paths.home).c_str()));
  config.module_search_paths_set = 1;
  for (const std::string& dir :
       {paths.stdlib, paths.stdlib + "/lib-dynload", paths.dist_packages}) {
    check(PyWideStringList_Append(&config.module_search_paths, widen(dir).c_str()));
  }
  if (ok) check(Py_InitializeFromConfig(&config));
  PyConfig_Clear(&config);
  return ok;
}

}  // namespace

PythonPaths installed_python_paths() {
  return {QUORIM_PYTHON_HOME, QUORIM_PYTHON_STDLIB, QUORIM_PYTHON_DIST_PACKAGES};
}

bool start_library(const PythonPaths& paths, std::string& why) {
  static std::optional<std::string> failure;
  static bool started = false;
  if (!started) {
    started = true;
    std::string reason;
    if (!start_interpreter(paths, reason)) {
      failure = "the Python interpreter " QUORIM_PYTHON_EXECUTABLE " could not be started (" +
                reason + ")";
    } else if (PyObject* module = PyImport_ImportModule("scipy.odr")) {
      Py_DECREF(module);
    } else {
      failure = "SciPy's ODRPACK for " QUORIM_PYTHON_EXECUTABLE " cannot be loaded (" +
                take_python_error() + "); install python3-scipy";
    }
  }
  if (failure) why = *failure;
  return !failure;
}

}  // namespace quorim::odrpack::detail

namespace quorim::odrpack {

bool library_available(std::string& why) {
  return detail::start_library(detail::installed_python_paths(), why);
}

}  // namespace quorim::odrpack
