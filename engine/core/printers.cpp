// Trace printers of both builds.
#include "engine/core/printers.h"

#include "engine/core/dom.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/zones.h"

#include <algorithm>

namespace qov {
namespace {

template <EngineBuild B> [[nodiscard]] const char* variable_name(Slot k) {
  const char* name = k < kNameTableSize ? g_interface<B>.Liste_variables[k] : nullptr;
  return name ? name : "?";
}

template <EngineBuild B> void see_entry(std::uint32_t code, const Table_de_Recherche* table) {
  if (!table || code >= Max_Code(table)) {
    see_Expos2<B>(nullptr);
    return;
  }
  const Bucket* bk = table->buckets();
  see_Expos2<B>(bk[bk[code].codes_bucket].monomial);
}

} // namespace

template <EngineBuild B> void see_Expos2(const ExpoWord* words) {
  const ExposLayout& l = expos_layout<B>;
  bool wrote = false;
  if (words && l.nb_of_variables > 0)
    for (Slot k = 0; k <= l.nb_of_affine_variables; ++k) {
      const std::uint32_t e = extraire_Expos<B>(words, k);
      if (e == 0)
        continue;
      if (wrote)
        QOV_WRITE(B, Output, "*");
      if (e == 1)
        QOV_WRITE(B, Output, "%s", variable_name<B>(k));
      else
        QOV_WRITE(B, Output, "%s^%u", variable_name<B>(k), e);
      wrote = true;
    }
  if (!wrote)
    QOV_WRITE(B, Output, "1");
}

template <EngineBuild B> void see_Dpol(const Dpol<B>* f) {
  QOV_WRITE(B, Output, "f%d = ", static_cast<int>(f->id));
  if (f->nb == 0) {
    QOV_WRITE(B, Output, "0");
    return;
  }
  if constexpr (B::kInteger) {
    // The passes print with raw output on: the residue vector of each term.
    const auto n = static_cast<std::uint32_t>(std::max(dom_state<B>.vectorize, 1));
    for (std::uint32_t t = 0; t < f->nb; ++t) {
      if (t > 0)
        QOV_WRITE(B, Output, "+");
      if (n > 1)
        QOV_WRITE(B, Output, "<");
      for (std::uint32_t k = 0; k < n; ++k) {
        if (k > 0)
          QOV_WRITE(B, Output, " ");
        (void)see_Dom<B>(f->coefs()[k][t]);
      }
      if (n > 1)
        QOV_WRITE(B, Output, ">");
      QOV_WRITE(B, Output, "*");
      see_Expos<B>(f->monomials[t]);
    }
  } else {
    const std::uint32_t p = dom_state<B>.Primes ? dom_state<B>.Primes[0] : 0;
    for (std::uint32_t t = 0; t < f->nb; ++t) {
      if (t > 0)
        QOV_WRITE(B, Output, "+");
      const std::uint32_t c = f->coefs()[0][t];
      if (c != 1) {
        if (g_print<B>.Qov_want_mods && c > p / 2) {
          if (c == p - 1) {
            QOV_WRITE(B, Output, "-");
          } else {
            QOV_WRITE(B, Output, "%d*", static_cast<int>(c) - static_cast<int>(p));
          }
        } else {
          QOV_WRITE(B, Output, "%u*", c);
        }
      }
      see_Expos<B>(f->monomials[t]);
    }
  }
}

#define QOV_PRINTERS_INSTANTIATE(B)                                                                \
  template void see_Expos2<B>(const ExpoWord*);                                                    \
  template void see_Dpol<B>(const Dpol<B>*);
QOV_PRINTERS_INSTANTIATE(IntBuild)
QOV_PRINTERS_INSTANTIATE(ModpBuild)
#undef QOV_PRINTERS_INSTANTIATE

} // namespace qov

using qov::IntBuild;
using qov::ModpBuild;

extern "C" {
void Qov_see_Dpol(qov::Dpol<ModpBuild>* f) {
  qov::see_Dpol<ModpBuild>(f);
}
void Qov_see_local_Expos(std::uint32_t i, qov::Table_de_Recherche* table, std::uint32_t base) {
  qov::see_entry<ModpBuild>(base + i, table);
}
void Qov_int_see_local_Expos(std::uint32_t i, qov::Table_de_Recherche* table, std::uint32_t base) {
  qov::see_entry<IntBuild>(base + i, table);
}
}
