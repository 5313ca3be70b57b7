// The text export of a change-of-ordering problem for an outside program built on NTL (integer
// build): a lexicographic basis in shape position and a list of quadratic polynomials, written on
// the Fortran printer as NTL's bracketed vectors and matrices. Residue vectors print in their
// Fortran form (bare for one working prime, in angle brackets for several).
#pragma once

#include "families/dmp_bigdexp_vgf.h"

/// Writes c, c and n, the univariate part of G's last member, the constants and the matrix of
/// linear parts of Q (taken from last to first), one symmetric matrix of quadratic parts per
/// member of Q, the other members of G as vectors of c minus their coefficients, and "[0 1]".
/// Q and G are kept. More than n members of Q, a univariate exponent beyond its vector, or an
/// empty G (or a zero last member) are fatal: all come from the user's input.
void to_ntl_chg_order(unsigned c, List_DMP__BigDexp__VGF Q, List_DMP__BigDexp__VGF G);
