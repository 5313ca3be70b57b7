// Engine polynomial records of both builds.
#include "engine/core/dpol.h"

#include "engine/core/engine_state.h"

namespace qov {

// Carves one zone block into head, coefficient pointers, residue arrays and monomial pointers, so
// the address steps here must add up to the size dpol_bytes requests.
template <EngineBuild B> Dpol<B>* new_dpol(std::uint32_t n, std::uint32_t nprimes) {
  using Dom = typename B::Dom;
  std::uint64_t b = (std::uint64_t{n} + 1) & ~std::uint64_t{1};
  auto* f = static_cast<Dpol<B>*>(zone_alloc64<B>(dpol_bytes<B>(n, nprimes)));
  f->id = get_new_symb<B>(1);
  f->new_flag = 0;
  f->row_flag = 0;
  f->input_flag = 0;
  f->nb = n;
  f->input_state = 0;
  auto* residues = reinterpret_cast<Dom*>(f->coefs() + nprimes);
  for (std::uint32_t k = 0; k < nprimes; ++k)
    f->coefs()[k] = n == 0 ? nullptr : residues + k * b;
  auto end = reinterpret_cast<std::uintptr_t>(residues + nprimes * b);
  // With 2-byte residues, n = 5 and one prime, the residues end at offset 32 + 8 + 12 = 52, and
  // the monomial pointers start at 56.
  if constexpr (!B::kInteger)
    end = (end + 7) & ~std::uintptr_t{7};
  f->monomials = reinterpret_cast<Expos<B>**>(end);
  return f;
}

template Dpol<IntBuild>* new_dpol<IntBuild>(std::uint32_t, std::uint32_t);
template Dpol<ModpBuild>* new_dpol<ModpBuild>(std::uint32_t, std::uint32_t);

} // namespace qov
