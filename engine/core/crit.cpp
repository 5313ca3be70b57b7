// Critical pairs and criteria of both builds.
#include "engine/core/crit.h"
#include "engine/core/engine_state.h"

#include "engine/core/log.h"
#include "engine/core/shell_sort.h"

#include <utility>

namespace qov {
namespace {

// Builds, sorts and thins the pairs that a new polynomial forms with the current basis, then
// updates the basis array. join_pairs_and_basis drives this: generate_Crit makes the pairs through
// make_Crit1, trier_Crit sorts them by comp_Crit, critBackEtrangeronLPC thins them, crit2onLPC
// thins the old list, and updatD merges the two. The filters only remove records, so the sorted
// order that the merge depends on survives them. Records and their monomials come from the build's
// pools, and a dropped pair goes back through kill_deep_Crit. reductors stands apart and keeps a
// separate table in lexicographic order.
template <EngineBuild B> Crit<B>* new_Crit() {
  return static_cast<Crit<B>*>(pool_take<B>(PoolKind::Crit));
}

/// Gives a raw monomial of a pair back to the "Expos" pool; null is ignored.
template <EngineBuild B> void kill_Expos(ExpoWord* m) {
  pool_give<B>(PoolKind::Expos, m);
}

/// Lanes of x that are non-zero, flagged by their top bit (lanes keep their top bit free).
template <EngineBuild B> inline ExpoWord nonzero_lanes(ExpoWord x) {
  constexpr ExpoWord kTop = ExposTraits<B>::kBorrowMask;
  // Adding all ones below the top bit carries into the top bit exactly when a lane is non-zero:
  // with 8-bit lanes, 0x03 + 0x7F = 0x82 but 0x00 + 0x7F = 0x7F. Clearing the top bits first keeps
  // the sum within its lane, at most 0xFE.
  return (((x & ~kTop) + ~kTop) | x) & kTop;
}

/// True when lcm(a, b) = L.
template <EngineBuild B>
inline bool lcm_is(const ExpoWord* a, const ExpoWord* b, const ExpoWord* L) {
  // Collects the differing bits of all words, so one test at the end replaces a branch per word.
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    acc |= lane_max<B>(a[w], b[w]) ^ L[w];
  return acc == 0;
}

/// The lanes of x in reverse order, so that slot 0 is the most significant lane.
template <EngineBuild B> inline ExpoWord lanes_reversed(ExpoWord x) {
  if constexpr (ExposTraits<B>::kLaneBits == 8)
    return __builtin_bswap64(x);
  // Reverses four 16-bit lanes in two swaps, first the 32-bit halves and then the lanes inside
  // each half: 4-3-2-1 becomes 2-1-4-3, then 1-2-3-4.
  x = (x >> 32) | (x << 32);
  return ((x >> 16) & 0x0000FFFF0000FFFF) | ((x & 0x0000FFFF0000FFFF) << 16);
}

/// True when a is larger than b lexicographically, slot 0 first (padding slots are 0).
template <EngineBuild B> inline bool lex_greater(const ExpoWord* a, const ExpoWord* b) {
  // The first differing word decides. Without the reversal the highest slot of the word would
  // dominate: with 8-bit lanes, exponents (1, 0) and (0, 2) are the raw values 0x0001 and 0x0200,
  // which compare the wrong way round.
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    if (a[w] != b[w])
      return lanes_reversed<B>(a[w]) > lanes_reversed<B>(b[w]);
  return false;
}

/// comp_Expos(x, 1) for a monomial x other than 1.
template <EngineBuild B> int comp_with_one(const ExpoWord* x) {
  return slot_sum<B>(x, 0, expos_layout<B>.var_second_block) > 0 ? 1 : -1;
}

/// comp_Expos of two cofactors, none standing for the monomial 1.
template <EngineBuild B> int comp_cofactors(const ExpoWord* a, const ExpoWord* b) {
  if (a && b)
    return comp_Expos<B>(a, b);
  if (!a && !b)
    return 0;
  // With one side null the other is compared with 1; when that other is b, the sign is flipped
  // because the arguments change places.
  return a ? comp_with_one<B>(a) : -comp_with_one<B>(b);
}

/// Merge of a and b: the head of a is taken when it comes strictly first, else the head of b.
template <EngineBuild B>
Crit<B>* merge_Crit(Crit<B>* a, Crit<B>* b, int (*order)(const Crit<B>*, const Crit<B>*)) {
  Crit<B>* merged = nullptr;
  Crit<B>** tail = &merged;
  while (a && b) {
    // A reference to the chosen head, so that advancing first below moves a or b itself.
    Crit<B>*& first = order(a, b) < 0 ? a : b;
    *tail = first;
    // Must come before first advances, since afterwards first names the next record and the link
    // to patch would be lost.
    tail = &first->next;
    first = first->next;
  }
  *tail = a ? a : b;
  return merged;
}

/// Removes and frees, along the chain from *link, every pair for which drop holds.
template <EngineBuild B, class Drop> void drop_pairs(Crit<B>** link, Drop drop) {
  // After a removal link stays where it is, because it already holds the successor, which still
  // has to be tested; it moves on only past a kept pair.
  while (Crit<B>* c = *link) {
    if (drop(c))
      *link = kill_deep_Crit<B>(c);
    else
      link = &c->next;
  }
}

} // namespace

template <EngineBuild B> Crit<B>* make_sentinel_Crit() {
  CritMemory<B>& s = crit_memory<B>;
  // Repeated calls return the same record until a memory reset clears the pointer.
  if (!s.sentinel) {
    set_pool_object_size<B>(PoolKind::Crit, kCritRecordBytes);
    // The sentinel's next points to itself, not to null, so it must not be handed to walkers that
    // stop at null, such as kill_all_Crit.
    Crit<B>* c = new_Crit<B>();
    *c = Crit<B>{0, nullptr, nullptr, nullptr, nullptr, nullptr, c};
    s.sentinel = c;
  }
  return s.sentinel;
}

// For leading monomials x^2*y and x*y^3 the lcm is x^2*y^3 of degree 5, cof1 is y^2 and cof2 is x.
// The caller puts the smaller id first; the order is not checked here.
template <EngineBuild B> Crit<B>* make_Crit1(Dpol<B>* p, Dpol<B>* q) {
  const ExpoWord* lp = leading_words(p);
  const ExpoWord* lq = leading_words(q);
  ExpoWord* L = lcm_Expos<B>(lp, lq);
  const std::int64_t d = TotalDegree<B>(L);
  const CritState<B>& s = crit_state<B>;
  // The window is open below and closed above. With the default lower limit 0, a pair whose lcm is
  // constant is refused. The lcm is the only allocation so far, so it is all that has to go back.
  if (d > s.Dlim || d <= s.Dlim_min) {
    kill_Expos<B>(L);
    return nullptr;
  }
  Crit<B>* c = new_Crit<B>();
  c->degree = static_cast<std::uint32_t>(d);
  // The pair takes over L here; kill_deep_Crit later returns it along with the cofactors.
  c->lcm = L;
  c->cof1 = nil_or_sub_Expos<B>(L, lp);
  c->cof2 = nil_or_sub_Expos<B>(L, lq);
  c->p = p;
  c->q = q;
  c->next = nullptr;
  return c;
}

template <EngineBuild B>
Crit<B>* generate_Crit(Dpol<B>* f, Dpol<B>* const* basis, std::uint32_t n) {
  Crit<B>* list = nullptr;
  for (std::uint32_t i = 0; i < n; ++i) {
    Dpol<B>* g = basis[i];
    // f may be the older of the two, so the ids decide which polynomial becomes p and hence which
    // cofactor is cof1.
    Crit<B>* c = g->id < f->id ? make_Crit1<B>(g, f) : make_Crit1<B>(f, g);
    if (c) {
      // Prepending reverses the basis order, and trier_Crit reverses ties again, so new pairs that
      // compare equal end up in basis order.
      c->next = list;
      list = c;
    }
  }
  return list;
}

// The degree compares upwards, but the two monomial comparisons are negated so that larger ones
// come first. Equal lcms therefore end up next to each other, which critBackEtrangeronLPC needs.
template <EngineBuild B> int comp_Crit(const Crit<B>* a, const Crit<B>* b) {
  if (a->degree != b->degree)
    return a->degree < b->degree ? -1 : 1;
  if (const int r = comp_Expos<B>(a->lcm, b->lcm))
    return -r;
  return -comp_cofactors<B>(a->cof1, b->cof1);
}

template <EngineBuild B>
Crit<B>* trier_Crit(Crit<B>* list, int (*order)(const Crit<B>*, const Crit<B>*)) {
  // Bottom-up merge sort: runs[k] holds 2^k pairs that precede those of every lower run, and
  // each merge takes the later run's pair on equality.
  Crit<B>* runs[64] = {};
  // Works like a binary counter: the first pair fills runs[0], the second merges with it into
  // runs[1], the third fills runs[0] again. An empty list leaves all slots null and returns null.
  while (list) {
    Crit<B>* run = list;
    list = list->next;
    // Cuts the pair out as a run of length one; list has already moved on, so the rest of the
    // chain is not lost.
    run->next = nullptr;
    std::uint32_t k = 0;
    for (; runs[k]; ++k) {
      run = merge_Crit<B>(runs[k], run, order);
      runs[k] = nullptr;
    }
    runs[k] = run;
  }
  Crit<B>* sorted = nullptr;
  // Goes from the latest pairs to the earliest, so sorted is always the later part and belongs in
  // the second argument, where merge_Crit lets it win ties.
  for (Crit<B>* run : runs)
    if (run)
      sorted = sorted ? merge_Crit<B>(run, sorted, order) : run;
  return sorted;
}

// The pair is redundant when m divides L and both pairs with the new polynomial have an lcm other
// than L. For lp = x^2, lq = y^2 and m = x*y, L is x^2*y^2 while the others are x^2*y and x*y^2,
// so the result is 1. If either lcm equalled L, the old pair would have to stay.
template <EngineBuild B>
int crit2(const ExpoWord* m, const ExpoWord* L, const ExpoWord* lp, const ExpoWord* lq) {
  return is_sub_Expos1<B>(L, m) && !lcm_is<B>(m, lp, L) && !lcm_is<B>(m, lq, L);
}

template <EngineBuild B> Crit<B>* crit2onLPC(const ExpoWord* m, Crit<B>* list) {
  drop_pairs<B>(&list, [m](const Crit<B>* c) {
    return crit2<B>(m, c->lcm, leading_words(c->p), leading_words(c->q)) != 0;
  });
  return list;
}

template <EngineBuild B> int Disjoint(const Crit<B>* c) {
  // The lcm is a multiple of the product exactly when no variable occurs in both.
  const ExpoWord* a = leading_words(c->p);
  const ExpoWord* b = leading_words(c->q);
  // This slot is masked out below, so a homogenising variable present in both monomials does not
  // count as shared.
  const Slot h = expos_layout<B>.nb_of_affine_variables;
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    acc |= nonzero_lanes<B>(a[w]) & nonzero_lanes<B>(b[w]) & ~slot_range_mask<B>(w, h, h + 1);
  return acc == 0;
}

// The pair that supplies L must not be in the list, because its own lcm divides itself and it
// would be freed while L is still being read.
template <EngineBuild B> Crit<B>* critBackonD1(std::uint32_t d, const ExpoWord* L, Crit<B>* list) {
  drop_pairs<B>(&list,
                [d, L](const Crit<B>* c) { return c->degree >= d && is_sub_Expos1<B>(c->lcm, L); });
  return list;
}

template <EngineBuild B> Crit<B>* critBackEtrangeronLPC(Crit<B>* list) {
  Crit<B>** link = &list; // the link that holds the current pair
  while (Crit<B>* c = *link) {
    Crit<B>* s = c->next;
    // The last pair has no successor to compare with, so only the product criterion is left to
    // apply.
    if (!s) {
      if (Disjoint<B>(c))
        *link = kill_deep_Crit<B>(c);
      break;
    }
    // In a comp_Crit-sorted list pairs with one lcm are neighbours, so looking at the direct
    // successor is enough to find a duplicate.
    if (eq_Expos<B>(s->lcm, c->lcm)) {
      if (Disjoint<B>(c)) {
        c->next = kill_deep_Crit<B>(s);
        link = &c->next;
      } else {
        *link = kill_deep_Crit<B>(c);
      }
    } else {
      // The sweep over the later multiples of this lcm comes before the Disjoint test, because
      // dropping c would free the lcm that the sweep reads.
      c->next = critBackonD1<B>(c->degree, c->lcm, s);
      if (Disjoint<B>(c))
        *link = kill_deep_Crit<B>(c);
      else
        link = &c->next;
    }
  }
  return list;
}

template <EngineBuild B> Crit<B>* updatD(Crit<B>* a, Crit<B>* b) {
  return merge_Crit<B>(a, b, comp_Crit<B>);
}

template <EngineBuild B>
std::uint32_t updatF(const ExpoWord* m, Dpol<B>* f, Dpol<B>** basis, std::uint32_t n,
                     std::uint32_t capacity) {
  // kept never exceeds i, so packing in place does not overwrite an element that is still to be
  // read. Dropped polynomials only leave the array and are not freed, since pairs may still point
  // to them.
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < n; ++i)
    if (!is_sub_Expos1<B>(leading_words(basis[i]), m))
      basis[kept++] = basis[i];
  if (kept >= capacity)
    fatal<B>("Not enough memory to store the result (base) !%s", "\n");
  basis[kept++] = f;
  return kept;
}

template <EngineBuild B>
void reductors(Dpol<B>** table, std::uint32_t& len, Dpol<B>* const* fresh, std::uint32_t k,
               std::uint32_t capacity) {
  // The sum is taken in 64 bits so it cannot wrap. One slot stays unused: with capacity 10, len 7
  // and k 3 is already fatal.
  if (std::uint64_t{len} + k >= capacity)
    fatal<B>("Not enough memory for the table of reductors!\n");
  for (std::uint32_t i = 0; i < k; ++i)
    table[len + i] = fresh[i];
  len += k;
  shell_sort(
      len,
      [table](std::uint32_t earlier, std::uint32_t later) {
        // The test is strict, so entries with equal leading monomials are not reported as out of
        // order.
        return lex_greater<B>(leading_words(table[later]), leading_words(table[earlier]));
      },
      [table](std::uint32_t i, std::uint32_t j) { std::swap(table[i], table[j]); });
}

template <EngineBuild B> Crit<B>* kill_deep_Crit(Crit<B>* c) {
  // Read before the record goes back, because from then on it belongs to the pool, which reuses
  // its fields.
  Crit<B>* next = c->next;
  kill_Expos<B>(c->lcm);
  kill_Expos<B>(c->cof1);
  kill_Expos<B>(c->cof2);
  pool_give<B>(PoolKind::Crit, c);
  return next;
}

template <EngineBuild B> void kill_all_Crit(Crit<B>* list) {
  while (list)
    list = kill_deep_Crit<B>(list);
}

template <EngineBuild B>
std::uint32_t join_pairs_and_basis(Dpol<B>* f, Crit<B>*& pairs, Dpol<B>** basis, std::uint32_t n) {
  const ExpoWord* m = leading_words(f);
  // New pairs are made before updatF runs, so f is also paired with the elements that updatF then
  // drops for being multiples of its leading monomial.
  Crit<B>* fresh = trier_Crit<B>(generate_Crit<B>(f, basis, n), comp_Crit<B>);
  pairs = crit2onLPC<B>(m, pairs);
  // Both arguments must be sorted by comp_Crit, so the pairs passed in by the caller must be too.
  // The new pairs go first in the call, which puts old ones ahead on ties.
  pairs = updatD<B>(critBackEtrangeronLPC<B>(fresh), pairs);
  return updatF<B>(m, f, basis, n, kBasisCapacity);
}

// The template bodies live in this source file, so other units can link only against what is
// instantiated here for both builds; a new public template needs its own entry.
#define QOV_CRIT_INSTANTIATE(B)                                                                    \
  template Crit<B>* make_sentinel_Crit<B>();                                                       \
  template Crit<B>* make_Crit1<B>(Dpol<B>*, Dpol<B>*);                                             \
  template Crit<B>* generate_Crit<B>(Dpol<B>*, Dpol<B>* const*, std::uint32_t);                    \
  template int comp_Crit<B>(const Crit<B>*, const Crit<B>*);                                       \
  template Crit<B>* trier_Crit<B>(Crit<B>*, int (*)(const Crit<B>*, const Crit<B>*));              \
  template int crit2<B>(const ExpoWord*, const ExpoWord*, const ExpoWord*, const ExpoWord*);       \
  template Crit<B>* crit2onLPC<B>(const ExpoWord*, Crit<B>*);                                      \
  template int Disjoint<B>(const Crit<B>*);                                                        \
  template Crit<B>* critBackonD1<B>(std::uint32_t, const ExpoWord*, Crit<B>*);                     \
  template Crit<B>* critBackEtrangeronLPC<B>(Crit<B>*);                                            \
  template Crit<B>* updatD<B>(Crit<B>*, Crit<B>*);                                                 \
  template std::uint32_t updatF<B>(const ExpoWord*, Dpol<B>*, Dpol<B>**, std::uint32_t,            \
                                   std::uint32_t);                                                 \
  template void reductors<B>(Dpol<B>**, std::uint32_t&, Dpol<B>* const*, std::uint32_t,            \
                             std::uint32_t);                                                       \
  template Crit<B>* kill_deep_Crit<B>(Crit<B>*);                                                   \
  template void kill_all_Crit<B>(Crit<B>*);                                                        \
  template std::uint32_t join_pairs_and_basis<B>(Dpol<B>*, Crit<B>*&, Dpol<B>**, std::uint32_t);
QOV_CRIT_INSTANTIATE(IntBuild)
QOV_CRIT_INSTANTIATE(ModpBuild)
#undef QOV_CRIT_INSTANTIATE

} // namespace qov

using qov::Crit;
using qov::Dpol;
using qov::IntBuild;
using qov::ModpBuild;

// These wrappers get their C linkage from the extern "C" declarations in the header, so the
// signatures here must match those exactly.
Crit<IntBuild>* Qov_int_make_Crit1(Dpol<IntBuild>* p, Dpol<IntBuild>* q) {
  return qov::make_Crit1<IntBuild>(p, q);
}
Crit<ModpBuild>* Qov_make_Crit1(Dpol<ModpBuild>* p, Dpol<ModpBuild>* q) {
  return qov::make_Crit1<ModpBuild>(p, q);
}
Crit<IntBuild>* Qov_int_generate_Crit(Dpol<IntBuild>* f, Dpol<IntBuild>* const* basis,
                                      std::uint32_t n) {
  return qov::generate_Crit<IntBuild>(f, basis, n);
}
Crit<ModpBuild>* Qov_generate_Crit(Dpol<ModpBuild>* f, Dpol<ModpBuild>* const* basis,
                                   std::uint32_t n) {
  return qov::generate_Crit<ModpBuild>(f, basis, n);
}
