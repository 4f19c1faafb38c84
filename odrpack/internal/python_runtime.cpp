#include "odrpack/internal/python_runtime.h"

#include <Python.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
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

// The current Python exception as one line, cleared: its text, or the
// name of its type when it has none (a MemoryError, say).
std::string take_python_error() {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  std::string text;
  if (value != nullptr) {
    if (PyObject* str = PyObject_Str(value)) {
      if (const char* utf8 = PyUnicode_AsUTF8(str)) text = utf8;
      Py_DECREF(str);
    }
  }
  if (text.empty() && type != nullptr && PyType_Check(type)) {
    text = reinterpret_cast<PyTypeObject*>(type)->tp_name;
  }
  if (text.empty()) text = "unknown error";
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

// Loads the wrapper's extension module with NumPy's core extension, whose C
// interface it needs, but without the NumPy and SciPy packages around them:
// importing those takes most of the time of a small run.  Bare packages
// that point into the installed folders stand for numpy and numpy.core, so
// that NumPy's modules still load on demand.  Where the installed layout is
// another, the packages are imported in full.  Leaves the module as
// `wrapper` and the exception by which a model call rejects a vector as
// `reject`.
constexpr const char* kLoader = R"PY(
import importlib.machinery as machinery, importlib.util as util, sys, types

class OdrError(Exception):
    pass

class OdrStop(Exception):
    pass

def extension(name, folder):
    spec = machinery.PathFinder.find_spec(name, [folder])
    if spec is None or not isinstance(spec.loader, machinery.ExtensionFileLoader):
        return None
    return spec

def load(spec):
    module = util.module_from_spec(spec)
    sys.modules[spec.name] = module
    spec.loader.exec_module(module)
    return module

def lean_specs():
    numpy = machinery.PathFinder.find_spec('numpy')
    scipy = machinery.PathFinder.find_spec('scipy')
    if numpy is None or scipy is None:
        return None
    if not numpy.submodule_search_locations or not scipy.submodule_search_locations:
        return None
    numpy_folder = numpy.submodule_search_locations[0]
    core_folder = numpy_folder + '/core'
    core = extension('numpy.core._multiarray_umath', core_folder)
    odr = extension('scipy.odr.__odrpack', scipy.submodule_search_locations[0] + '/odr')
    if core is None or odr is None:
        return None
    return numpy_folder, core_folder, core, odr

specs = lean_specs()
if specs is None:
    import scipy.odr
    wrapper, reject = sys.modules['scipy.odr.__odrpack'], scipy.odr.odr_stop
else:
    numpy_folder, core_folder, core_spec, odr_spec = specs
    for name, folder in (('numpy', numpy_folder), ('numpy.core', core_folder)):
        package = types.ModuleType(name)
        package.__path__ = [folder]
        sys.modules[name] = package
    core = load(core_spec)
    # Where array code, pybind11's among it, finds the C interface.
    sys.modules['numpy.core.multiarray'] = core
    # Large arrays in huge pages, as NumPy's own start sets it on Linux.
    core._set_madvise_hugepage(True)
    wrapper = load(odr_spec)
    wrapper._set_exceptions(OdrError, OdrStop)
    reject = OdrStop
)PY";

// The loader's results, held for the life of the process.
PyObject* g_wrapper = nullptr;
PyObject* g_reject = nullptr;

// On failure `missing` tells whether a module of the library was not found
// (rather than found and not loadable).
bool load_library(std::string& why, bool& missing) {
  missing = false;
  PyObject* globals = PyDict_New();
  if (globals == nullptr) {
    why = take_python_error();
    return false;
  }
  PyObject* name = PyUnicode_FromString("quorim_odrpack");
  if (name == nullptr || PyDict_SetItemString(globals, "__name__", name) != 0) {
    Py_XDECREF(name);
    Py_DECREF(globals);
    why = take_python_error();
    return false;
  }
  Py_DECREF(name);
  PyObject* done = PyRun_String(kLoader, Py_file_input, globals, globals);
  bool ok = done != nullptr;
  if (ok) {
    g_wrapper = PyDict_GetItemString(globals, "wrapper");
    g_reject = PyDict_GetItemString(globals, "reject");
    ok = g_wrapper != nullptr && g_reject != nullptr;
    if (ok) {
      Py_INCREF(g_wrapper);
      Py_INCREF(g_reject);
    } else {
      why = "the loader left no module";
    }
  } else {
    missing = PyErr_ExceptionMatches(PyExc_ModuleNotFoundError) != 0;
    why = take_python_error();
  }
  Py_XDECREF(done);
  Py_DECREF(globals);
  return ok;
}

// NumPy's core and the wrapper link libblas.so.3, which is whatever BLAS the
// system's alternative points to; their sums differ in the last bits, and
// the fit's standard deviations with them.  The reference BLAS, loaded by
// its full path into the global scope first, is the library that name then
// resolves to, so a task gives the same results on every machine.  Where
// it is not installed, the system's BLAS is used.
bool load_reference_blas(std::string& why) {
  const char* path = QUORIM_REFERENCE_BLAS;
  if (access(path, F_OK) != 0 && errno == ENOENT) return true;
  if (dlopen(path, RTLD_NOW | RTLD_GLOBAL) != nullptr) return true;
  const char* error = dlerror();
  why = error != nullptr ? error : path;
  return false;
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
    bool missing = false;
    if (!load_reference_blas(reason)) {
      failure = "the reference BLAS cannot be loaded (" + reason + ")";
    } else if (!start_interpreter(paths, reason)) {
      failure = "the Python interpreter " QUORIM_PYTHON_EXECUTABLE " could not be started (" +
                reason + ")";
    } else if (!load_library(reason, missing)) {
      failure =
          "SciPy's ODRPACK for " QUORIM_PYTHON_EXECUTABLE " cannot be loaded (" + reason + ")";
      if (missing) *failure += "; install python3-scipy";
    }
  }
  if (failure) why = *failure;
  return !failure;
}

PyObject* library_module() { return g_wrapper; }

PyObject* rejection_type() { return g_reject; }

}  // namespace quorim::odrpack::detail

namespace quorim::odrpack {

bool library_available(std::string& why) {
  return detail::start_library(detail::installed_python_paths(), why);
}

}  // namespace quorim::odrpack
