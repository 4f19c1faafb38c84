// Positions of the library's results in WORK and IWORK, as its DWINF and
// DIWINF compute them.
#include "odrpack/odrpack.h"

namespace quorim::odrpack {

// Lays WORK out as consecutive blocks, each position being the previous one plus the length of the
// block before it. With n = 10, m = 1, nq = 1, np = 70: DELTA at 1, EPSILON at 11, X + DELTA at
// 21, fitted values at 31, standard deviations at 41, the covariance matrix at 111 and RVAR at 111
// + 4900 = 5011.
WorkPositions dwinf(std::int32_t n, std::int32_t m, std::int32_t np, std::int32_t nq,
                    std::int32_t ldwe, std::int32_t ld2we, bool isodr) {
  WorkPositions w{};
  // Any size below 1 sets every position to 1, so a caller that reads at position - 1 reads
  // element 0.
  if (n < 1 || m < 1 || np < 1 || nq < 1 || ldwe < 1 || ld2we < 1) {
    // The library's answer for arguments it cannot lay out: all positions 1.
    w = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
         1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    return w;
  }
  w.deltai = 1;
  w.epsi = w.deltai + n * m;
  w.xplusi = w.epsi + n * nq;
  w.fni = w.xplusi + n * m;
  w.sdi = w.fni + n * nq;
  w.vcvi = w.sdi + np;
  w.rvari = w.vcvi + np * np;
  w.wssi = w.rvari + 1;
  w.wssdei = w.wssi + 1;
  w.wssepi = w.wssdei + 1;
  w.rcondi = w.wssepi + 1;
  w.etai = w.rcondi + 1;
  w.olmavi = w.etai + 1;
  w.taui = w.olmavi + 1;
  w.alphai = w.taui + 1;
  w.actrsi = w.alphai + 1;
  w.pnormi = w.actrsi + 1;
  w.rnorsi = w.pnormi + 1;
  w.prersi = w.rnorsi + 1;
  w.partli = w.prersi + 1;
  w.sstoli = w.partli + 1;
  w.taufci = w.sstoli + 1;
  w.epsmai = w.taufci + 1;
  w.beta0i = w.epsmai + 1;
  w.betaci = w.beta0i + np;
  w.betasi = w.betaci + np;
  w.betani = w.betasi + np;
  w.si = w.betani + np;
  w.ssi = w.si + np;
  w.ssfi = w.ssi + np;
  w.qrauxi = w.ssfi + np;
  w.ui = w.qrauxi + np;
  w.fsi = w.ui + np;
  w.fjacbi = w.fsi + n * nq;
  w.we1i = w.fjacbi + n * np * nq;
  // The weight block is sized by the weights' leading dimensions, not by n: with ldwe = 500, ld2we
  // = 1 and nq = 1 it takes 500 elements however few data there are.
  w.diffi = w.we1i + ldwe * ld2we * nq;
  // Without isodr the seven blocks that serve the distances get position 1, and WRK2 follows DIFF
  // directly.
  if (isodr) {
    w.deltsi = w.diffi + nq * (np + m);
    w.deltni = w.deltsi + n * m;
    w.ti = w.deltni + n * m;
    w.tti = w.ti + n * m;
    w.omegai = w.tti + n * m;
    w.fjacdi = w.omegai + nq * nq;
    w.wrk1i = w.fjacdi + n * m * nq;
    w.wrk2i = w.wrk1i + n * m * nq;
  } else {
    w.deltsi = w.deltni = w.ti = w.tti = w.omegai = w.fjacdi = w.wrk1i = 1;
    w.wrk2i = w.diffi + nq * (np + m);
  }
  w.wrk3i = w.wrk2i + n * nq;
  w.wrk4i = w.wrk3i + np;
  w.wrk5i = w.wrk4i + m * m;
  w.wrk6i = w.wrk5i + m;
  w.wrk7i = w.wrk6i + n * nq * np;
  // LWKMN is the position just past WRK7's 5 * nq elements.
  w.lwkmn = w.wrk7i + 5 * nq;
  return w;
}

// Chains IWORK in the same way, and n plays no part. With m = 1, np = 70, nq = 1: MSGD at 72,
// IFIX2 at 74, ISTOP at 144, NITER at 156 and IRANK at 160.
IworkPositions diwinf(std::int32_t m, std::int32_t np, std::int32_t nq) {
  IworkPositions iw{};
  if (m < 1 || np < 1 || nq < 1) {
    iw = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    return iw;
  }
  iw.msgbi = 1;
  iw.msgdi = iw.msgbi + nq * np + 1;
  iw.ifix2i = iw.msgdi + nq * m + 1;
  iw.istopi = iw.ifix2i + np;
  iw.nnzwi = iw.istopi + 1;
  iw.nppi = iw.nnzwi + 1;
  iw.idfi = iw.nppi + 1;
  iw.jobi = iw.idfi + 1;
  iw.iprini = iw.jobi + 1;
  iw.luneri = iw.iprini + 1;
  iw.lunrpi = iw.luneri + 1;
  iw.nrpti = iw.lunrpi + 1;
  iw.ntoli = iw.nrpti + 1;
  iw.netai = iw.ntoli + 1;
  iw.maxiti = iw.netai + 1;
  iw.niteri = iw.maxiti + 1;
  iw.nfevi = iw.niteri + 1;
  iw.njevi = iw.nfevi + 1;
  iw.int2i = iw.njevi + 1;
  iw.iranki = iw.int2i + 1;
  iw.ldtti = iw.iranki + 1;
  // LIWKMN takes LDTTI's own position rather than the one past it.
  iw.liwkmn = iw.ldtti;
  return iw;
}

}  // namespace quorim::odrpack
