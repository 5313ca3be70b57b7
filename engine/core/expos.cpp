// Monomial layout set-up, monomials with storage, homogenisation, term sorts and the
// monomial-list toolkit, for both builds.
#include "engine/core/expos.h"

#include "engine/core/engine_state.h"
#include "engine/core/poly_monomials.h"

#include "engine/core/pending_hooks.h"
#include "engine/core/shell_sort.h"
#include "engine/core/zones.h"
#include "include/qov_export.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qov {

// Fixes how a build packs exponents into words, then creates, homogenises and sorts monomials
// under that layout. Set-up has to come first: the allocations and word loops read the word count
// and record size back from the shared layout. Homogenising and sorting work in place on terms the
// caller owns. The list functions relink cells and take any order they need from a callback. The C
// functions at the end each forward to the matching template or list function.
template <EngineBuild B> void set_Expos(std::uint32_t n) {
  constexpr std::uint32_t kLanes = ExposTraits<B>::kLanesPerWord;
  ExposLayout& l = expos_layout<B>;
  l.nb_of_affine_variables = n;
  l.real_nb_of_affine_variables = n;
  l.nb_of_variables = n + 1;
  // Rounds the n + 1 slots up to whole words. For n = 5 both builds get 8 slots, which is two
  // words and 24-byte records in the integer build, one word and 16-byte records in the
  // prime-field build.
  const std::uint32_t slots = (n + 1 + kLanes - 1) / kLanes * kLanes;
  l.nb_of_blocks_of_variables = slots / kLanes;
  l.max_nb_of_variables = slots - 1;
  l.sz_Expos = 8 * l.nb_of_blocks_of_variables + 8;
  // The pool must hand out objects of the new size, because headed monomials fill all sz_Expos
  // bytes.
  set_pool_object_size<B>(PoolKind::Expos, l.sz_Expos);
  if (!hooks::want_quiet<B>)
    hooks::output<B>("Blocks %u %u\n", l.var_second_block, n - l.var_second_block);
}

template <EngineBuild B> ExpoWord* zero_Expos() {
  // The returned pointer lies one word past the start of the pool object; expos_of leads back to
  // that start.
  return set_null_Expos<B>(static_cast<Expos<B>*>(pool_take<B>(PoolKind::Expos))->words());
}

template <EngineBuild B> ExpoWord* assign_expos(const std::int32_t* e, std::uint32_t m) {
  ExpoWord* d = zero_Expos<B>();
  // Values are cut to the lane, so e[k] = -1 is stored as 65535 in the integer build and 255 in
  // the prime-field build. m must not exceed the layout's slot count, or the writes leave the
  // record.
  for (std::uint32_t k = 0; k < m; ++k)
    ranger_add_Expos<B>(d, static_cast<std::uint32_t>(e[k]), k);
  return d;
}

template <EngineBuild B> ExpoWord* nil_or_sub_Expos(const ExpoWord* a, const ExpoWord* b) {
  auto* d = static_cast<ExpoWord*>(pool_take<B>(PoolKind::Expos)); // raw: words from the start
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w) {
    d[w] = a[w] - b[w];
    acc |= d[w];
  }
  // The accumulated words are zero exactly when a equals b. The object was taken before this was
  // known, so it goes back to the pool before null is returned.
  if (acc == 0) {
    pool_give<B>(PoolKind::Expos, d);
    return nullptr;
  }
  return d;
}

template <EngineBuild B> ExpoWord* lcm_Expos(const ExpoWord* a, const ExpoWord* b) {
  using T = ExposTraits<B>;
  auto* d = static_cast<ExpoWord*>(pool_take<B>(PoolKind::Expos));
  const std::uint32_t n = expos_words<B>();
  ExpoWord high = 0;
  // lane_max needs the top bit of each lane clear in both operands. With 8-bit lanes, 3 against
  // 200 would compute 131 - 200 and borrow from the neighbouring lane, so one such lane sends the
  // whole monomial to the slot loop below.
  for (std::uint32_t w = 0; w < n; ++w)
    high |= (a[w] | b[w]) & T::kBorrowMask;
  if (high == 0) {
    // Every lane below half its range: word-wise maximum.
    // Callgrind qov_gbasis noon-7 1105.9 M -> 1083.0 M instructions, cyclic-7 -1.2%.
    for (std::uint32_t w = 0; w < n; ++w)
      d[w] = lane_max<B>(a[w], b[w]);
    return d;
  }
  // ranger_Expos reads the word it changes, so the fresh object's words are cleared first.
  set_null_Expos<B>(d);
  // max_nb_of_variables is the index of the last slot, not a count, hence the <=; the padding
  // slots are covered too.
  for (Slot k = 0, last = expos_layout<B>.max_nb_of_variables; k <= last; ++k)
    ranger_Expos<B>(d, std::max(extraire_Expos<B>(a, k), extraire_Expos<B>(b, k)), k);
  return d;
}

template <EngineBuild B> Expos<B>* new_heap_Expos() {
  return static_cast<Expos<B>*>(zone_alloc64<B>(expos_layout<B>.sz_Expos));
}

template <EngineBuild B> void in_place_copy_Expos(Expos<B>** slot) {
  Expos<B>* copy = new_heap_Expos<B>();
  // The copy includes the hash word, so the code need not be computed again. The old record is
  // left as it was, and other pointers to it still see it.
  std::memcpy(copy, *slot, expos_layout<B>.sz_Expos);
  *slot = copy;
}

template <EngineBuild B> void sort_Expos_Adresses(Expos<B>*** slots, std::uint32_t m) {
  // Only the entries of slots change places; the monomial slots they point at keep their contents.
  // A true test means that the pair is out of order.
  shell_sort(
      m, [&](std::uint32_t i, std::uint32_t j) { return *slots[i] >= *slots[j]; },
      [&](std::uint32_t i, std::uint32_t j) { std::swap(slots[i], slots[j]); });
}

// Two passes are needed, as the top degree is known only after all terms are seen. Terms of degree
// 3, 2 and 0 get 0, 1 and 3 added in slot n. TotalDegree counts that slot, so a second call on the
// result adds nothing.
template <EngineBuild B> std::uint32_t renormalize_input(ExpoWord* const* terms, std::uint32_t m) {
  std::uint32_t top = 0;
  for (std::uint32_t i = 0; i < m; ++i)
    top = std::max(top, TotalDegree<B>(terms[i]));
  const Slot h = expos_layout<B>.nb_of_affine_variables;
  for (std::uint32_t i = 0; i < m; ++i)
    if (const std::uint32_t t = TotalDegree<B>(terms[i]); t < top)
      ranger_add_Expos<B>(terms[i], top - t, h);
  return top;
}

template <EngineBuild B>
std::uint32_t renormalize_records(Expos<B>* const* records, std::uint32_t m) {
  std::uint32_t top = 0;
  for (std::uint32_t i = 0; i < m; ++i)
    top = std::max(top, TotalDegree<B>(records[i]->words()));
  // Only exponent words change below; the hash word of a record keeps whatever code it had before.
  const Slot h = expos_layout<B>.nb_of_affine_variables;
  for (std::uint32_t i = 0; i < m; ++i)
    if (const std::uint32_t t = TotalDegree<B>(records[i]->words()); t < top)
      ranger_add_Expos<B>(records[i]->words(), top - t, h);
  return top;
}

template <EngineBuild B>
void sort_terms_comp5(Expos<B>** records, typename B::Dom* const* residues, std::uint32_t nprimes,
                      std::uint32_t m) {
  // A term is one position shared by records and each residue array, so a swap must move all of
  // them together or coefficients end up on the wrong monomials. The strict test leaves equal
  // monomials unswapped.
  shell_sort(
      m,
      [&](std::uint32_t earlier, std::uint32_t later) {
        return comp5_Expos<B>(records[later]->words(), records[earlier]->words()) > 0;
      },
      [&](std::uint32_t i, std::uint32_t j) {
        std::swap(records[i], records[j]);
        for (std::uint32_t p = 0; p < nprimes; ++p)
          std::swap(residues[p][i], residues[p][j]);
      });
}

template <EngineBuild B> ListExpos* init_Objet_List_Expos() {
  auto* c = static_cast<ListExpos*>(pool_take<B>(PoolKind::ListExpos));
  c->element = nullptr;
  // A cell linked to itself marks the end of a list, which is why the walks below test for q->next
  // == q as well as for null.
  c->next = c;
  return c;
}

template <EngineBuild B>
ListExpos* merge_boolean_List_Expos(ListExpos* c, ListExpos* list, ListBefore before) {
  // With an empty list, c is returned with its own link untouched, so a fresh cell becomes a
  // self-ended list of one.
  if (!list)
    return c;
  if (before(c, list)) {
    c->next = list;
    return c;
  }
  // Inserts the single cell c into an ordered list. The walk stops at the last cell before which c
  // does not belong, so c lands after cells it ties with: 4 put into 1, 3, 5 stops at 3 and is
  // linked to 5.
  ListExpos* q = list;
  while (q->next && q->next != q && !before(c, q->next))
    q = q->next;
  // At the end of the list c keeps its own link, so it must arrive ending in null or in itself. It
  // then takes over as the end, and the old last cell's self-link is overwritten.
  if (q->next && q->next != q)
    c->next = q->next;
  q->next = c;
  return list;
}

// Overwrites the end link of l1, whether null or a self-link, so the result ends the way l2 does.
// The two lists must not share cells, and l1 is walked in full on each call.
ListExpos* append_List_Expos(ListExpos* l1, ListExpos* l2) {
  if (!l1)
    return l2;
  ListExpos* q = l1;
  while (q->next && q->next != q)
    q = q->next;
  q->next = l2;
  return l1;
}

ListExpos* trier_boolean_List_Expos(ListExpos* list, ListBefore before) {
  // Bottom-up merge sort of runs of doubling length; stable: on a tie the earlier cell stays first.
  if (!list || !list->next)
    return list;
  std::size_t n = 0;
  for (ListExpos* q = list; q; q = q->next)
    ++n;
  // A head cell on the stack lets the first merged cell be linked like the others.
  ListExpos head{nullptr, list};
  // Each pass merges neighbouring runs, so 5 cells need passes with runs of 1, 2 and 4.
  for (std::size_t run = 1; run < n; run *= 2) {
    ListExpos* tail = &head;
    ListExpos* rest = head.next;
    while (rest) {
      ListExpos* left = rest;
      ListExpos* q = left;
      // Walks to the end of the left run, which may be shorter than run; the right run is then
      // empty.
      for (std::size_t k = 1; k < run && q->next; ++k)
        q = q->next;
      ListExpos* right = q->next;
      q->next = nullptr;
      q = right;
      for (std::size_t k = 1; k < run && q && q->next; ++k)
        q = q->next;
      // The start of the next pair is saved before the right run is cut off, since the cut drops
      // the only link to it.
      rest = q ? q->next : nullptr;
      if (q)
        q->next = nullptr;
      while (left && right) {
        if (before(right, left)) {
          tail->next = right;
          right = right->next;
        } else {
          tail->next = left;
          left = left->next;
        }
        tail = tail->next;
      }
      // One run is used up, so the remainder of the other is already in order and is attached
      // whole. The tail then moves to its end, where the next pair is joined.
      tail->next = left ? left : right;
      while (tail->next)
        tail = tail->next;
    }
  }
  return head.next;
}

// The template bodies live in this source, so other sources can link only to the instantiations
// listed here; a new template needs its own line. The append and sort functions for lists take no
// build parameter and are absent for that reason.
#define QOV_EXPOS_INSTANTIATE(B)                                                                   \
  template void set_Expos<B>(std::uint32_t);                                                       \
  template ExpoWord* zero_Expos<B>();                                                              \
  template ExpoWord* assign_expos<B>(const std::int32_t*, std::uint32_t);                          \
  template ExpoWord* nil_or_sub_Expos<B>(const ExpoWord*, const ExpoWord*);                        \
  template ExpoWord* lcm_Expos<B>(const ExpoWord*, const ExpoWord*);                               \
  template Expos<B>* new_heap_Expos<B>();                                                          \
  template void in_place_copy_Expos<B>(Expos<B>**);                                                \
  template void sort_Expos_Adresses<B>(Expos<B>***, std::uint32_t);                                \
  template std::uint32_t renormalize_input<B>(ExpoWord* const*, std::uint32_t);                    \
  template std::uint32_t renormalize_records<B>(Expos<B>* const*, std::uint32_t);                  \
  template void sort_terms_comp5<B>(Expos<B>**, B::Dom* const*, std::uint32_t, std::uint32_t);     \
  template ListExpos* init_Objet_List_Expos<B>();                                                  \
  template ListExpos* merge_boolean_List_Expos<B>(ListExpos*, ListExpos*, ListBefore);
QOV_EXPOS_INSTANTIATE(IntBuild)
QOV_EXPOS_INSTANTIATE(ModpBuild)
#undef QOV_EXPOS_INSTANTIATE

} // namespace qov

using qov::ExpoWord;
using qov::IntBuild;
using qov::ListExpos;
using qov::ModpBuild;

extern "C" {
// C linkage allows no templates, so each build has its own name. The element type of e matches the
// lane width, 16 bits here and 8 in the prime-field function.
void Qov_int_set_expos(qov::Dpol<IntBuild>* f, std::uint32_t i, const std::uint16_t* e) {
  qov::set_expos<IntBuild>(f, i, e);
}
void Qov_set_expos(qov::Dpol<ModpBuild>* f, std::uint32_t i, const std::uint8_t* e) {
  qov::set_expos<ModpBuild>(f, i, e);
}
// Only the low lane bits of v are kept: 70000 is stored as 4464 here, and 300 as 44 in the
// prime-field build.
void Qov_int_ranger_Expos(ExpoWord* d, std::uint32_t v, std::uint32_t k) {
  qov::ranger_Expos<IntBuild>(d, v, k);
}
void Qov_ranger_Expos(ExpoWord* d, std::uint32_t v, std::uint32_t k) {
  qov::ranger_Expos<ModpBuild>(d, v, k);
}
// A sum past the lane wraps without touching the next slot: in an 8-bit lane, 250 + 10 leaves 4.
void Qov_int_ranger_add_Expos(ExpoWord* d, std::uint32_t v, std::uint32_t k) {
  qov::ranger_add_Expos<IntBuild>(d, v, k);
}
void Qov_ranger_add_Expos(ExpoWord* d, std::uint32_t v, std::uint32_t k) {
  qov::ranger_add_Expos<ModpBuild>(d, v, k);
}
ExpoWord* Qov_int_assign_expos(const std::int32_t* e, std::uint32_t m) {
  return qov::assign_expos<IntBuild>(e, m);
}
ExpoWord* Qov_assign_expos(const std::int32_t* e, std::uint32_t m) {
  return qov::assign_expos<ModpBuild>(e, m);
}
int Qov_int_eq_Expos3(const ExpoWord* a, const ExpoWord* b, const ExpoWord* c) {
  return qov::eq_Expos3<IntBuild>(a, b, c);
}
int Qov_eq_Expos3(const ExpoWord* a, const ExpoWord* b, const ExpoWord* c) {
  return qov::eq_Expos3<ModpBuild>(a, b, c);
}
// d is written before the outcome is known, so it may be used only after a result of 1.
int Qov_int_is_sub_in_place_Expos(const ExpoWord* a, const ExpoWord* b, ExpoWord* d) {
  return qov::is_sub_in_place_Expos<IntBuild>(a, b, d);
}
int Qov_is_sub_in_place_Expos(const ExpoWord* a, const ExpoWord* b, ExpoWord* d) {
  return qov::is_sub_in_place_Expos<ModpBuild>(a, b, d);
}
ExpoWord* Qov_int_lcm_Expos(const ExpoWord* a, const ExpoWord* b) {
  return qov::lcm_Expos<IntBuild>(a, b);
}
ExpoWord* Qov_lcm_Expos(const ExpoWord* a, const ExpoWord* b) {
  return qov::lcm_Expos<ModpBuild>(a, b);
}
qov::Expos<IntBuild>* Qov_int_new_heap_Expos() {
  return qov::new_heap_Expos<IntBuild>();
}
qov::Expos<ModpBuild>* Qov_new_heap_Expos() {
  return qov::new_heap_Expos<ModpBuild>();
}

QOV_EXPORT ListExpos* Qov_int_init_Objet_List_Expos() {
  return qov::init_Objet_List_Expos<IntBuild>();
}
QOV_EXPORT ListExpos* Qov_init_Objet_List_Expos() {
  return qov::init_Objet_List_Expos<ModpBuild>();
}
QOV_EXPORT ListExpos* Qov_int_merge_boolean_List_Expos(ListExpos* c, ListExpos* list,
                                                       qov::ListBefore before) {
  return qov::merge_boolean_List_Expos<IntBuild>(c, list, before);
}
QOV_EXPORT ListExpos* Qov_merge_boolean_List_Expos(ListExpos* c, ListExpos* list,
                                                   qov::ListBefore before) {
  return qov::merge_boolean_List_Expos<ModpBuild>(c, list, before);
}
// Linking cells does not depend on the monomial layout, so both builds' names run the same code,
// as do the two sort functions below.
QOV_EXPORT ListExpos* Qov_int_append_List_Expos(ListExpos* l1, ListExpos* l2) {
  return qov::append_List_Expos(l1, l2);
}
QOV_EXPORT ListExpos* Qov_append_List_Expos(ListExpos* l1, ListExpos* l2) {
  return qov::append_List_Expos(l1, l2);
}
QOV_EXPORT ListExpos* Qov_int_trier_boolean_List_Expos(ListExpos* list, qov::ListBefore before) {
  return qov::trier_boolean_List_Expos(list, before);
}
QOV_EXPORT ListExpos* Qov_trier_boolean_List_Expos(ListExpos* list, qov::ListBefore before) {
  return qov::trier_boolean_List_Expos(list, before);
}
}
