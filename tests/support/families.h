// Test support of the polynomial families: the typed-test list of the three families, each
// family's fixed names gathered in one table (so typed tests call the forwarders themselves), a
// reset of a family's state, and the death-test wrapper for the Wz fatal path.
#pragma once

#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_biglexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "families/family.h"
#include "runtime/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace qov::test {

using Families = ::testing::Types<qov::fam::BigDexpVgf, qov::fam::BigLexpVgf, qov::fam::DrldrlGfc>;

/// Names for typed-test output: the family's suffix.
struct FamilyTypeNames {
  template <class I> static std::string GetName(int) { return I::kNames.family; }
};

/// FamilyNames<I>::x is the fixed name with id x of the name list (family_names.def).
template <class I> struct FamilyNames;

#define QOV_FN(id, result, pre, post, params, call)                                                \
  static constexpr result(*id) params = &QOV_NAME(pre, post);
#define QOV_FN_PLAIN(id, result, name, params, call) static constexpr result(*id) params = &name;
#define QOV_VAR(id, type, pre, post, member)                                                       \
  static type& id() {                                                                              \
    return QOV_NAME(pre, post);                                                                    \
  }
// Operators are called as operators (overload resolution picks the family by its types).
#define QOV_OP(id, result, op, params, call)

#define QOV_FAMILY DMP__BigDexp__VGF
#define QOV_I qov::fam::BigDexpVgf
#define QOV_COEF VGF
template <> struct FamilyNames<QOV_I> {
#include "families/family_names.def"
};
#undef QOV_FAMILY
#undef QOV_I
#undef QOV_COEF
#define QOV_FAMILY DMP__BigLexp__VGF
#define QOV_I qov::fam::BigLexpVgf
#define QOV_COEF VGF
template <> struct FamilyNames<QOV_I> {
#include "families/family_names.def"
};
#undef QOV_FAMILY
#undef QOV_I
#undef QOV_COEF
#define QOV_FAMILY DMP__DRLDRL__GFC
#define QOV_I qov::fam::DrldrlGfc
#define QOV_COEF GFC
template <> struct FamilyNames<QOV_I> {
#include "families/family_names.def"
};
#undef QOV_FAMILY
#undef QOV_I
#undef QOV_COEF

#undef QOV_FN
#undef QOV_FN_PLAIN
#undef QOV_VAR
#undef QOV_OP

/// Forgets everything family I holds (its pools' memory, parked term pools included, is
/// abandoned), so that a test starts from a family on which init_ never ran.
template <class I> void reset_family() {
  I::state_ = qov::fam::fresh_state<I>();
}

/// A family set up for n variables (first block b for the two-block family).
template <class I> void start_family(std::uint32_t n, std::uint32_t b = 1) {
  reset_family<I>();
  FamilyNames<I>::init_();
  FamilyNames<I>::set_(n, b, 0);
}

/// Whether the pools hand out blocks (the chaining and block cases only hold then).
[[nodiscard]] inline bool pools_use_blocks() {
  return !(qov::fam::kPoolDebugCompiled && qov::fam::pool_debug_on());
}

/// Elements E (term nodes, list cells, records) of family I handed out and not given back, up to
/// a constant: minus the free ones of the block pools, the live ones in the pool-debug mode.
/// Equal before and after a computation exactly when it gave back all it did not keep.
template <class I, class E> [[nodiscard]] std::int64_t out_of_pool() {
  using P = qov::fam::Pool<I, E>;
  if (!pools_use_blocks())
    return static_cast<std::int64_t>(qov::fam::debug_live(&P::state()));
  return -static_cast<std::int64_t>(P::size(P::state().root));
}

/// The full normal form of p by the monic polynomials of l through the one-step reduction
/// reduire_: the leading term is reduced by the first member whose leading monomial divides it,
/// or else moved to the normal form. p consumed, l kept; *steps counts the reductions.
template <class I>
[[nodiscard]] typename I::Node* normal_form_by(typename I::Node* p, typename I::List* l,
                                               std::uint64_t* steps = nullptr) {
  typename I::Node* nf = nullptr;
  typename I::Node** tail = &nf;
  while (p) {
    const typename I::List* c = l;
    while (c && !I::Exp::divides(p->exp(), c->element->exp()))
      c = c->next;
    if (c) {
      p = FamilyNames<I>::reduire_(p, c->element);
      if (steps)
        ++*steps;
    } else {
      *tail = p;
      tail = &p->next;
      p = p->next;
      *tail = nullptr;
    }
  }
  return nf;
}

} // namespace qov::test

/// Expects statement to end the process through the Wz fatal path (status 3) with a message
/// matching regex: Fatal writes to the log stream, pointed at standard error in the child.
#define QOV_EXPECT_WZ_FATAL(statement, regex)                                                      \
  EXPECT_EXIT(                                                                                     \
      {                                                                                            \
        log_output = stderr;                                                                       \
        statement;                                                                                 \
      },                                                                                           \
      ::testing::ExitedWithCode(3), regex)
