// Test support of the SUGAR pairs: each build's fixed pair names gathered in one table, expanded
// from the same name list as the definitions (scrit_names.def), so typed tests call the
// forwarders themselves.
#pragma once

#include "algorithms/scrit_bigdexp_vgf.h"
#include "algorithms/scrit_drldrl_gfc.h"

#include <cstdint>

namespace qov::test {

/// PairNames<F>::x is the fixed pair name with id x of scrit_names.def, for family traits F.
template <class F> struct PairNames;

#define QOV_FN(id, result, pre, post, params, call)                                                \
  static constexpr result(*id) params = &QOV_NAME(pre, post);
#define QOV_VAR(id, type, pre, post, member)                                                       \
  static type& id() {                                                                              \
    return QOV_NAME(pre, post);                                                                    \
  }

#define QOV_FAMILY SCrit__BigDexp__VGF
#define QOV_F ::qov::fam::BigDexpVgf
#define QOV_I ::qov::sugar::PairPool<QOV_F>
template <> struct PairNames<QOV_F> {
  static constexpr const char* kPool = "SCrit__BigDexp__VGF";
#include "algorithms/scrit_names.def"
};
#undef QOV_FAMILY
#undef QOV_F
#undef QOV_I
#define QOV_FAMILY SCrit__DRLDRL__GFC
#define QOV_F ::qov::fam::DrldrlGfc
#define QOV_I ::qov::sugar::PairPool<QOV_F>
template <> struct PairNames<QOV_F> {
  static constexpr const char* kPool = "SCrit__DRLDRL__GFC";
#include "algorithms/scrit_names.def"
};
#undef QOV_FAMILY
#undef QOV_F
#undef QOV_I

#undef QOV_FN
#undef QOV_VAR

} // namespace qov::test
