// The embedded interpreter that hosts the installed library: started once
// per process, isolated from the environment, and never finalised.
#pragma once

#include <string>

typedef struct _object PyObject;

namespace quorim::odrpack::detail {

struct PythonPaths {
  std::string home;           // prefix of Debian's interpreter
  std::string stdlib;         // its standard library
  std::string dist_packages;  // where NumPy and SciPy are installed
};

// The paths of the interpreter this program was built against.
PythonPaths installed_python_paths();

// Starts the interpreter with these paths and imports the library; later
// calls return the first outcome.  On failure why tells the reason.
bool start_library(const PythonPaths& paths, std::string& why);

// Borrowed references, valid once start_library has succeeded: the
// wrapper's extension module, and the exception by which a model call
// rejects the vector the library tried.
PyObject* library_module();
PyObject* rejection_type();

}  // namespace quorim::odrpack::detail
