// The sparse FGLM's plain C names, forwarding to qov::fglm.
#include "algorithms/sparse_fglm.h"

extern "C" {

// Arguments are passed through in the same order and no status is returned to the C caller.
void w_fglm(int d, int* sparse, int* nosp, int n, int* positions, unsigned* cfs, int version,
            int* degrees, unsigned* prime, int verbose, int print, char** names, int sqfr,
            int minpoly_only, int bound) {
  qov::fglm::run(d, sparse, nosp, n, positions, cfs, version, degrees, prime, verbose, print, names,
                 sqfr, minpoly_only, bound);
}

// prime comes first here but ninth in w_fglm; the int from run_minpoly2 is returned unchanged.
int w_minpoly2(unsigned* prime, int d, int* sparse, int* nosp, unsigned* cfs, int sqfr) {
  return qov::fglm::run_minpoly2(prime, d, sparse, nosp, cfs, sqfr);
}

int w_minpoly(void) {
  return 0;
}
}
