// Critical pairs of one build: the pair record, the pairs of a new polynomial, their order, the
// chain criterion on the old pairs, one pair per lcm and the product criterion on the new ones,
// the merge into the pair list, and the two arrays that change when a polynomial joins: the
// current basis and the table of reductors.
#pragma once

#include "engine/base/build.h"
#include "engine/core/dpol.h"
#include "engine/core/expos.h"
#include "engine/core/pools.h"

#include <cstdint>

namespace qov {

/// A critical pair, from the "Crit" pool.  Pair lists are chains through next ending with null.
/// A pair owns its lcm and cofactors, raw monomials of the "Expos" pool.
template <EngineBuild B> struct Crit {
  std::uint32_t degree; ///< total degree of the lcm; the pool link while the pair is free
  ExpoWord* cof1;       ///< lcm / LM(p), null when the lcm equals LM(p)
  ExpoWord* cof2;       ///< lcm / LM(q), null when the lcm equals LM(q)
  ExpoWord* lcm;        ///< lcm of the two leading monomials
  Dpol<B>* p;           ///< the polynomial with the smaller id
  Dpol<B>* q;
  Crit* next;
};
static_assert(sizeof(Crit<IntBuild>) == kCritRecordBytes &&
              sizeof(Crit<ModpBuild>) == kCritRecordBytes);

/// Capacity of the current basis (the result array of the F4 loop).
inline constexpr std::uint32_t kBasisCapacity = 100000;

/// The pair records of a build in engine memory; a memory reset forgets them.
template <EngineBuild B> struct CritMemory {
  Crit<B>* sentinel = nullptr; ///< made by the engine's init; collects merged chains
};

/// Pair state of one build.
template <EngineBuild B> struct CritState {
  std::int32_t Dlim = 1000000000; ///< highest degree of a pair
  std::int32_t Dlim_min = 0;      ///< pairs need a degree above this
};
template <EngineBuild B> inline constexpr CritState<B>& crit_state = g_engine<B>.crit;
template <EngineBuild B> inline constexpr CritMemory<B>& crit_memory = g_engine<B>.memory.crit;

/// The exponent words of the leading monomial of f.
template <EngineBuild B> [[nodiscard]] inline const ExpoWord* leading_words(const Dpol<B>* f) {
  return f->monomials[0]->words();
}

/// The sentinel pair of the engine's init (made once after each memory reset).
template <EngineBuild B> Crit<B>* make_sentinel_Crit();

/// The pair (p, q), p with the smaller id, or null when its degree is outside the window.
template <EngineBuild B> [[nodiscard]] Crit<B>* make_Crit1(Dpol<B>* p, Dpol<B>* q);
/// The pairs of f with each of the n basis elements, in reverse basis order.
template <EngineBuild B>
[[nodiscard]] Crit<B>* generate_Crit(Dpol<B>* f, Dpol<B>* const* basis, std::uint32_t n);

/// Negative when a comes first, positive when b does, 0 when they compare equal: smaller degree,
/// then larger lcm, then larger first cofactor (none counting as the monomial 1).
template <EngineBuild B> [[nodiscard]] int comp_Crit(const Crit<B>* a, const Crit<B>* b);
/// Sorts list by order (negative: first argument first); pairs that compare equal come out in
/// the reverse of their input order.
template <EngineBuild B>
[[nodiscard]] Crit<B>* trier_Crit(Crit<B>* list, int (*order)(const Crit<B>*, const Crit<B>*));

/// 1 when the chain criterion removes the pair with lcm L of polynomials with leading monomials
/// lp and lq, for the new leading monomial m.
template <EngineBuild B>
[[nodiscard]] int crit2(const ExpoWord* m, const ExpoWord* L, const ExpoWord* lp,
                        const ExpoWord* lq);
/// The list without (and having freed) the pairs that the chain criterion removes for m.
template <EngineBuild B> [[nodiscard]] Crit<B>* crit2onLPC(const ExpoWord* m, Crit<B>* list);
/// 1 when the leading monomials of the pair share no variable (the homogenising slot ignored).
template <EngineBuild B> [[nodiscard]] int Disjoint(const Crit<B>* c);
/// The list without (and having freed) the pairs of degree >= d whose lcm L divides.
template <EngineBuild B>
[[nodiscard]] Crit<B>* critBackonD1(std::uint32_t d, const ExpoWord* L, Crit<B>* list);
/// One pair per lcm and the product criterion on a comp_Crit-sorted list of new pairs.
template <EngineBuild B> [[nodiscard]] Crit<B>* critBackEtrangeronLPC(Crit<B>* list);
/// Merge of the sorted lists a (new) and b (old); on equality the pair of b goes first.
template <EngineBuild B> [[nodiscard]] Crit<B>* updatD(Crit<B>* a, Crit<B>* b);

/// Drops the basis elements whose leading monomial m divides, packs the others and appends f;
/// returns the new count.  Fatal when the packed basis fills the capacity.
template <EngineBuild B>
[[nodiscard]] std::uint32_t updatF(const ExpoWord* m, Dpol<B>* f, Dpol<B>** basis, std::uint32_t n,
                                   std::uint32_t capacity);
/// Appends the k polynomials to the table (count len, in/out) and Shell-sorts the whole table
/// into decreasing lexicographic order of the leading monomials.  Fatal when len + k reaches
/// the capacity.
template <EngineBuild B>
void reductors(Dpol<B>** table, std::uint32_t& len, Dpol<B>* const* fresh, std::uint32_t k,
               std::uint32_t capacity);

/// Frees the pair and its three monomials; returns its next.
template <EngineBuild B> Crit<B>* kill_deep_Crit(Crit<B>* c);
template <EngineBuild B> void kill_all_Crit(Crit<B>* list);
/// Whether another pair of the same degree and lcm may join the current step: always.
[[nodiscard]] inline int limit_crit_pairs() {
  return 1;
}

/// Lets f (made monic) join the pair list and the basis of count n: its pairs sorted, the
/// chain criterion on the old pairs, the filtered new pairs merged in, the basis updated.
/// Returns the new count.  With n = 0 only the basis changes, as for the first input.
template <EngineBuild B>
[[nodiscard]] std::uint32_t join_pairs_and_basis(Dpol<B>* f, Crit<B>*& pairs, Dpol<B>** basis,
                                                 std::uint32_t n);

} // namespace qov

extern "C" {
// The fixed names of the two procedures that differ by build.
qov::Crit<qov::IntBuild>* Qov_int_make_Crit1(qov::Dpol<qov::IntBuild>* p,
                                             qov::Dpol<qov::IntBuild>* q);
qov::Crit<qov::ModpBuild>* Qov_make_Crit1(qov::Dpol<qov::ModpBuild>* p,
                                          qov::Dpol<qov::ModpBuild>* q);
qov::Crit<qov::IntBuild>* Qov_int_generate_Crit(qov::Dpol<qov::IntBuild>* f,
                                                qov::Dpol<qov::IntBuild>* const* basis,
                                                std::uint32_t n);
qov::Crit<qov::ModpBuild>* Qov_generate_Crit(qov::Dpol<qov::ModpBuild>* f,
                                             qov::Dpol<qov::ModpBuild>* const* basis,
                                             std::uint32_t n);
}
