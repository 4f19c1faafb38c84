"""The reference fit of tests/run/fit_reference.py, timed: writes the seconds of
the whole fit and of the model callbacks within it, so that the rest is the
library's own time.

usage: library_time.py TASK OUT TIMES
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', 'tests', 'run'))
import fit_reference  # noqa: E402

callback_seconds = 0.0


def timed(method):
    def call(*args, **kwargs):
        global callback_seconds
        start = time.perf_counter()
        try:
            return method(*args, **kwargs)
        finally:
            callback_seconds += time.perf_counter() - start
    return call


for name in ('values', 'parameter_derivatives', 'volume_derivatives'):
    setattr(fit_reference.Model, name, timed(getattr(fit_reference.Model, name)))


class TimedLibrary:
    def __init__(self, module):
        self.module = module
        self.seconds = 0.0

    def odr(self, *args, **kwargs):
        start = time.perf_counter()
        try:
            return self.module.odr(*args, **kwargs)
        finally:
            self.seconds += time.perf_counter() - start


library = TimedLibrary(fit_reference.__odrpack)
fit_reference.__odrpack = library
fit_reference.main(sys.argv[1], sys.argv[2])
with open(sys.argv[3], 'w') as out:
    out.write('%.6f %.6f\n' % (library.seconds, callback_seconds))
