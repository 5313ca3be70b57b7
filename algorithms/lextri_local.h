// What the pieces of the LEXTRI package share (decomposition, display and cut files): the
// family's types, the arithmetic on polynomials that may be zero (on residues, qov::gfc's),
// list cells, the scoped hang of a list after another, the scoped options of an inner
// decomposition, the comparison of components, the count of cut files written and the two
// services the exponent type answers with a fatal error. Internal to algorithms/lextri*.cpp.
#pragma once

#include "algorithms/lextri.h"
#include "domains/drldrl.h"
#include "families/family.h"
#include "runtime/options.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qov::lextri::local {

using I = qov::fam::DrldrlGfc;
using P = DMP__DRLDRL__GFC;
using L = List_DMP__DRLDRL__GFC;
using LL = List_List_DMP__DRLDRL__GFC;
using Cells = qov::fam::Pool<I, I::List>;
using CellsOfLists = qov::fam::Pool<I, I::ListList>;
using Terms = qov::fam::Pool<I, I::Node>;
using Exp = std::array<qov::wz::ExpWord, qov::wz::kMaxWords32DRLDRL / 2>;

inline constexpr int kNoVariable = -1;

/// The number of cut files display_component has written in the process: the two-level
/// decompositions show their components there alone.
extern std::uint64_t cut_files_written;

/// 1-based index of the first variable of p's leading monomial, -1 for a constant.
inline int main_variable(P p) {
  const std::uint32_t v = mainVariable_DRLDRL(p->exp());
  return v == ~std::uint32_t{0} ? kNoVariable : static_cast<int>(v);
}

inline L cons(P p, L rest) {
  L cell = Cells::take();
  cell->element = p;
  cell->next = rest;
  return cell;
}
inline LL cons_list(L l, LL rest) {
  LL cell = CellsOfLists::take();
  cell->element = l;
  cell->next = rest;
  return cell;
}

inline L last_cell(L l) {
  while (l && l->next)
    l = l->next;
  return l;
}

/// Hangs extra after the last cell of l for the scope (nothing when either is empty).
class Hang {
public:
  Hang(L l, L extra) : last_(extra ? last_cell(l) : nullptr) {
    if (last_)
      last_->next = extra;
  }
  ~Hang() {
    if (last_)
      last_->next = nullptr;
  }
  Hang(const Hang&) = delete;
  Hang& operator=(const Hang&) = delete;

private:
  L last_;
};

/// Clears the cut pattern, the shape form and the factor splitting for an inner decomposition.
class InnerOptions {
public:
  InnerOptions() : cut_(want_cut), rr_(want_rr), factor_(want_factor_decomp_step1) {
    want_cut = nullptr;
    want_rr = 0;
    want_factor_decomp_step1 = 0;
  }
  ~InnerOptions() {
    want_cut = cut_;
    want_rr = rr_;
    want_factor_decomp_step1 = factor_;
  }
  InnerOptions(const InnerOptions&) = delete;
  InnerOptions& operator=(const InnerOptions&) = delete;

private:
  char* cut_;
  int rr_;
  int factor_;
};

/// c := the scalar polynomial c * x^e.
inline P monomial(unsigned c, const qov::wz::ExpWord* e) {
  return dec_DMP__DRLDRL__GFC(c, e, one_DMP__DRLDRL__GFC());
}

/// a + b, either possibly zero (both consumed).
inline P add(P a, P b) {
  if (!a)
    return b;
  if (!b)
    return a;
  return add_DMP__DRLDRL__GFC_dd(a, b);
}
/// a * b, either possibly zero (both consumed).
inline P mul(P a, P b) {
  if (!a || !b) {
    free_all_DMP__DRLDRL__GFC(a);
    free_all_DMP__DRLDRL__GFC(b);
    return nullptr;
  }
  return mul_DMP__DRLDRL__GFC_dd(a, b);
}

/// The list of the polynomials of l in reverse order, in new cells.
inline L reversed_cells(L l) {
  L out = nullptr;
  for (; l; l = l->next)
    out = cons(l->element, out);
  return out;
}

/// Deep copies of the lists a and b joined (new cells, new polynomials).
inline L joined_copies(L a, L b) {
  return Cells::append(copy_List_DMP__DRLDRL__GFC(a), copy_List_DMP__DRLDRL__GFC(b));
}

inline bool same_component(L a, L b) {
  for (; a && b; a = a->next, b = b->next)
    if (!qov::fam::equal<I>(a->element, b->element))
      return false;
  return !a && !b;
}

inline const char* graph_label() {
  return graph_cmd ? graph_cmd : "";
}

/// display_components, where the components whose lists are among unnamed are shown without
/// the name (the sets the second level of -mini replaced by a basis).
LL display_components(LL l, L extra, const char* name, const std::vector<L>& unnamed);

/// The dimension of the ideal of S, from the Hilbert series of its reduced basis (computed whole,
/// without progress; fatal where an interrupt stops it), and its degree in degree: a set need not
/// be a basis, and the leading monomials of one that is not can say a larger dimension. -1 for
/// the unit ideal.
std::int32_t ideal_dimension(L S, std::int32_t& degree);

/// The record facts_of reads, set where a set is made: known that C is a Groebner basis of its
/// own ideal, or not (a set's entry is written whenever it is made, so that no list at the same
/// address inherits an older one's). Every decomposition clears it first (forget_sets_made).
void record_set(L C, bool basis);
void forget_sets_made();

/// Asks the main variable with its degree, which the exponent type does not provide (fatal).
[[noreturn]] inline void main_variable_with_degree(P p) {
  std::uint32_t degree = 0;
  mainVariable_DRLDRL(p->exp(), degree);
}

} // namespace qov::lextri::local
