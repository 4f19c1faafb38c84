"""Independent fit of a calibration task: the titration model written with
NumPy, fitted by scipy.odr with the controls of the program.

usage: fit_reference.py TASK OUT

TASK holds, as C hexadecimal floats: N, n_acid, fd_step; the ten H:A ratios;
70 lines of value and fit flag; N lines of curve, volume, measured value,
WE, WD and IFIXX.  OUT receives the 70 estimates, the 70 standard
deviations, the weighted sum of squares, NITER and INFO.
"""
import ctypes
import sys
import tempfile

import numpy as np
from scipy.odr import __odrpack, odr_stop

NEGLIGIBLE = 1e-20  # totals below count as absent
BRACKET = 1e-14  # relative bracket width that ends the bisection
# The wrapper leaves the exception of a rejected vector set; it has to be
# cleared before the next callback returns, as the program's layer does.
clear_pending_error = ctypes.pythonapi.PyErr_Clear
TESTED = [0, 17, 18] + [26 + 4 * k for k in range(1, 11)] + [28 + 4 * k for k in range(1, 11)]


def read_task(path):
    it = iter(open(path).read().split())
    n, n_acid, fd_step = int(next(it)), int(next(it)), float.fromhex(next(it))
    nh = np.array([float.fromhex(next(it)) for _ in range(10)])
    beta0, ifixb = np.zeros(70), np.zeros(70, dtype=np.int32)
    for k in range(70):
        beta0[k], ifixb[k] = float.fromhex(next(it)), int(next(it))
    # Any flag but 0 fits its slot, a negative one after the first as 1 does
    # (the library would set such a slot aside); a negative first flag frees
    # every slot.
    ifixb[1:][ifixb[1:] < 0] = 1
    rows = [[int(next(it))] + [float.fromhex(next(it)) for _ in range(4)] + [int(next(it))]
            for _ in range(n)]
    cols = list(zip(*rows))
    curve = np.array(cols[0])
    x, y, we, wd = (np.array(c) for c in cols[1:5])
    ifixx = np.array(cols[5], dtype=np.int32)
    return n_acid, fd_step, nh, beta0, ifixb, curve, x, y, we, wd, ifixx


def mean_protonation(h, beta, n):
    if n <= 0:
        return 0.0
    t = np.zeros_like(h)
    u = np.zeros_like(h)
    for j in range(n, 0, -1):
        t = beta[j - 1] + h * t
        u = j * beta[j - 1] + h * u
    return h * u / (1.0 + h * t)


class Model:
    """Potential of every datum from the proton balance of its curve."""

    def __init__(self, n_acid, fd_step, nh, curve, ifixx):
        self.n_acid, self.fd_step, self.nh = n_acid, fd_step, nh
        self.curve, self.ifixx = curve, ifixx

    def constants(self, par):
        beta = np.array([10.0 ** par[20 + j] if j <= self.n_acid else 0.0 for j in range(1, 10)])
        return [10.0 ** (-par[0]), 10.0 ** par[19], 10.0 ** par[20], beta]

    def bisect(self, th, ta, tc, consts):
        kw, k1, b2, beta = consts

        def balance(m, th, ta, tc):
            n_a = mean_protonation(m, beta, self.n_acid)
            n_c = (k1 * m + 2.0 * b2 * m * m) / (1.0 + k1 * m + b2 * m * m)
            return m * (m + n_a * ta + n_c * tc - th) - kw

        lower = np.zeros_like(th)
        lower_value = np.full_like(th, -kw)
        upper = np.where(th > 0.0, np.sqrt(kw) + th, np.sqrt(kw))
        h = np.zeros_like(th)
        active = np.ones(th.shape, dtype=bool)
        for _ in range(1100):
            if not active.any():
                break
            lo, up, lov = lower[active], upper[active], lower_value[active]
            m = (lo + up) / 2.0
            value = balance(m, th[active], ta[active], tc[active])
            h[active] = m
            opposite = ((lov < 0.0) & (value > 0.0)) | ((lov > 0.0) & (value < 0.0))
            up = np.where(opposite, m, up)
            lo = np.where(opposite, lo, m)
            lov = np.where(opposite, lov, value)
            upper[active], lower[active], lower_value[active] = up, lo, lov
            with np.errstate(invalid='ignore', divide='ignore'):
                going = (value != 0.0) & ((up - lo) / up > BRACKET)
            active[active] = going
        return h

    def potential(self, par, consts, x):
        """Potential, [H+] and log10 [H+] of every datum at volumes x."""
        kw = consts[0]
        c = self.curve
        v0, th0, ta0, shft = par[26 + 4 * c], par[27 + 4 * c], par[28 + 4 * c], par[29 + 4 * c]
        th = ((self.nh[c - 1] * ta0 + th0) * v0 - x * par[17]) / (x + v0)
        ta = ta0 * v0 / (x + v0)
        tc = x * par[18] / (x + v0)
        root = np.sqrt(th * th + 4.0 * kw)
        with np.errstate(divide='ignore', invalid='ignore'):
            h = np.where(th > 0.0, (th + root) / 2.0, 2.0 * kw / (root - th))
        bis = (ta > NEGLIGIBLE) | (tc > NEGLIGIBLE)
        if bis.any():
            h[bis] = self.bisect(th[bis], ta[bis], tc[bis], consts)
        lgh = np.log10(h)
        e = ((shft + par[1]) + par[2] * lgh) + par[3] * h ** par[4] + par[5] * (kw / h) ** par[6]
        return e, h, lgh

    def step(self, value, fallback):
        s = np.where(value == 0.0, fallback * self.fd_step, np.abs(value) * self.fd_step)
        return np.where(s == 0.0, self.fd_step, s)

    def values(self, par, x):
        clear_pending_error()
        if any(par[k] < 0.0 for k in TESTED):
            raise odr_stop('rejected')
        return self.potential(par, self.constants(par), x)[0]

    def parameter_derivatives(self, par, x, ifixb):
        clear_pending_error()
        if any(par[k] < 0.0 for k in TESTED):
            raise odr_stop('rejected')
        consts = self.constants(par)
        f0, h0, lg0 = self.potential(par, consts, x)
        nonzero = np.abs(par[par != 0.0])
        fallback = nonzero.min() / 10.0 if nonzero.size else 0.0
        jac = np.zeros((70, x.size))
        for k in range(70):
            slot = k + 1
            if ifixb[k] == 0:
                continue
            if slot == 2:
                jac[k] = 1.0
            elif slot == 3:
                jac[k] = lg0
            elif slot == 4:
                jac[k] = h0 ** par[4]
            elif slot == 6:
                jac[k] = (consts[0] / h0) ** par[6]
            else:
                step = float(self.step(np.array(par[k]), fallback))
                raised = par.copy()
                raised[k] = par[k] + step
                rc = list(consts)
                if slot == 1:
                    rc[0] = 10.0 ** (-raised[k])
                elif slot == 20:
                    rc[1] = 10.0 ** raised[k]
                elif slot == 21:
                    rc[2] = 10.0 ** raised[k]
                elif 22 <= slot <= 21 + self.n_acid:
                    rc[3] = consts[3].copy()
                    rc[3][slot - 22] = 10.0 ** raised[k]
                jac[k] = (self.potential(raised, rc, x)[0] - f0) / step
        return jac

    def volume_derivatives(self, par, x):
        clear_pending_error()
        if any(par[k] < 0.0 for k in TESTED):
            raise odr_stop('rejected')
        consts = self.constants(par)
        f0 = self.potential(par, consts, x)[0]
        free = np.abs(x[(self.ifixx != 0) & (x != 0.0)])
        fallback = free.min() / 10.0 if free.size else 0.0
        step = self.step(x, fallback)
        return (self.potential(par, consts, x + step)[0] - f0) / step


def main(task_path, out_path):
    n_acid, fd_step, nh, beta0, ifixb, curve, x, y, we, wd, ifixx = read_task(task_path)
    model = Model(n_acid, fd_step, nh, curve, ifixx)
    n = x.size
    stpd = np.zeros(n)
    stpd[0] = -1.0
    stpb = np.zeros(70)
    stpb[0] = -1.0
    errfile = tempfile.mkdtemp() + '/errors'
    beta, sd, _, details = __odrpack.odr(
        model.values, beta0, y, x, we=we, wd=wd,
        fjacb=lambda b, x: model.parameter_derivatives(b, x, ifixb),
        fjacd=model.volume_derivatives, ifixx=ifixx, ifixb=ifixb, job=30, iprint=0,
        errfile=errfile, ndigit=14, taufac=-1.0, sstol=-1.0, partol=-1.0, maxit=400,
        stpb=stpb, stpd=stpd, sclb=stpb, scld=stpd, full_output=1)
    with open(out_path, 'w') as out:
        for values in (beta, sd):
            out.write(' '.join(v.hex() for v in values) + '\n')
        niter = details['iwork'][155]
        out.write('%s %d %d\n' % (float(details['sum_square']).hex(), niter, details['info']))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
