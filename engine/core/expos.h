// Engine monomials (Expos): exponent lanes packed into 64-bit words, four 16-bit lanes per word
// in the integer build and eight 8-bit lanes in the prime-field build; slot k is lane k % L of
// word k / L, least significant lane first.  Slots 0..n-1 hold the variables (first block first),
// slot n the homogenising exponent, the rest zero padding.  Exponents stay below half the lane
// range, so word-wise sums never carry and every lane's top bit is free for the borrow test.
#pragma once

#include "engine/base/build.h"
#include "engine/core/modular.h"
#include "engine/core/pools.h"
#include "engine/core/records.h"

#include <cstddef>
#include <cstdint>

namespace qov {

using ExpoWord = std::uint64_t; ///< one word of exponent lanes
using Slot = std::uint32_t;     ///< index of an exponent lane

/// Lane geometry of build B.
template <EngineBuild B> struct ExposTraits {
  static constexpr unsigned kLaneBits = B::kLaneBits;
  static constexpr unsigned kLanesPerWord = 64 / kLaneBits;
  static constexpr ExpoWord kLaneMask = (ExpoWord{1} << kLaneBits) - 1;
  /// The top bit of every lane: a lane that went negative in a word subtraction shows here.
  static constexpr ExpoWord kBorrowMask =
      kLaneBits == 16 ? ExpoWord{0x8000800080008000} : ExpoWord{0x8080808080808080};
  /// Largest exponent an input may carry (and largest degree the F4 loop reaches).
  static constexpr std::uint32_t kMaxExponent = (1u << (kLaneBits - 1)) - 1;
};
static_assert(ExposTraits<IntBuild>::kLanesPerWord == 4 &&
              ExposTraits<IntBuild>::kBorrowMask == 0x8000800080008000 &&
              ExposTraits<IntBuild>::kMaxExponent == 32767);
static_assert(ExposTraits<ModpBuild>::kLanesPerWord == 8 &&
              ExposTraits<ModpBuild>::kBorrowMask == 0x8080808080808080 &&
              ExposTraits<ModpBuild>::kMaxExponent == 127);

/// Layout values of one build, fixed by set_Expos (integer build) or the prime-field layout
/// set-up; a monomial made under one layout is meaningless under another.
struct ExposLayout {
  std::uint32_t nb_of_affine_variables = 0;      ///< n
  std::uint32_t real_nb_of_affine_variables = 0; ///< n
  std::uint32_t nb_of_variables = 0;             ///< n + 1 (with the homogenising slot)
  std::uint32_t nb_of_blocks_of_variables = 0;   ///< exponent words per monomial
  std::uint32_t max_nb_of_variables = 0;         ///< index of the last slot
  std::uint32_t sz_Expos = 0;                    ///< bytes of a headed record: 8 + 8 * words
  std::uint32_t var_second_block = 0;            ///< b1, the length of the first block
};

template <EngineBuild B> inline constexpr ExposLayout& expos_layout = g_engine<B>.layout;

/// A headed monomial record: the hash code word (below the hash table's prime, by that table's
/// contract), then nb_of_blocks_of_variables exponent words.  Records are sz_Expos bytes.
template <EngineBuild B> struct Expos {
  ExpoWord hash;
  [[nodiscard]] ExpoWord* words() { return reinterpret_cast<ExpoWord*>(this) + 1; }
  [[nodiscard]] const ExpoWord* words() const {
    return reinterpret_cast<const ExpoWord*>(this) + 1;
  }
};
static_assert(sizeof(Expos<IntBuild>) == 8);

/// The record whose exponent words start at words.
template <EngineBuild B> [[nodiscard]] inline Expos<B>* expos_of(ExpoWord* words) {
  return reinterpret_cast<Expos<B>*>(words - 1);
}
template <EngineBuild B> [[nodiscard]] inline const Expos<B>* expos_of(const ExpoWord* words) {
  return reinterpret_cast<const Expos<B>*>(words - 1);
}

/// Lays out monomials for n variables with the current var_second_block as first block.
template <EngineBuild B> void set_Expos(std::uint32_t n);

// ---- single slots ----------------------------------------------------------------------------

template <EngineBuild B>
[[nodiscard]] inline std::uint32_t extraire_Expos(const ExpoWord* d, Slot k) {
  using T = ExposTraits<B>;
  return static_cast<std::uint32_t>(
      (d[k / T::kLanesPerWord] >> (k % T::kLanesPerWord * T::kLaneBits)) & T::kLaneMask);
}

/// Slot k of d := v, truncated to the lane.
template <EngineBuild B> inline void ranger_Expos(ExpoWord* d, std::uint32_t v, Slot k) {
  using T = ExposTraits<B>;
  const unsigned shift = k % T::kLanesPerWord * T::kLaneBits;
  ExpoWord& w = d[k / T::kLanesPerWord];
  w = (w & ~(T::kLaneMask << shift)) | ((ExpoWord{v} & T::kLaneMask) << shift);
}

/// Slot k of d += v, wrapping inside the lane.
template <EngineBuild B> inline void ranger_add_Expos(ExpoWord* d, std::uint32_t v, Slot k) {
  ranger_Expos<B>(d, extraire_Expos<B>(d, k) + v, k);
}

// ---- whole monomials: one operation per word -------------------------------------------------

template <EngineBuild B> inline std::uint32_t expos_words() {
  return expos_layout<B>.nb_of_blocks_of_variables;
}

template <EngineBuild B> inline ExpoWord* set_null_Expos(ExpoWord* d) {
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    d[w] = 0;
  return d;
}

template <EngineBuild B> [[nodiscard]] inline bool is_null_Expos(const ExpoWord* d) {
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    acc |= d[w];
  return acc == 0;
}

template <EngineBuild B> [[nodiscard]] inline bool eq_Expos(const ExpoWord* a, const ExpoWord* b) {
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    acc |= a[w] ^ b[w];
  return acc == 0;
}

/// a == b + c, the product tested without being formed.
template <EngineBuild B>
[[nodiscard]] inline bool eq_Expos3(const ExpoWord* a, const ExpoWord* b, const ExpoWord* c) {
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    acc |= a[w] ^ (b[w] + c[w]);
  return acc == 0;
}

/// d := a + b (the product); d may alias a or b.
template <EngineBuild B> inline void add_Expos(ExpoWord* d, const ExpoWord* a, const ExpoWord* b) {
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    d[w] = a[w] + b[w];
}

/// Lane-wise maximum of a and b when every lane is below half its range: (a | top bits) - b keeps
/// a lane's top bit exactly where a >= b, without borrows between lanes; that bit spread over its
/// lane picks a or b.
template <EngineBuild B> [[nodiscard]] inline ExpoWord lane_max(ExpoWord a, ExpoWord b) {
  using T = ExposTraits<B>;
  const ExpoWord a_ge_b = ((a | T::kBorrowMask) - b) & T::kBorrowMask;
  const ExpoWord mask = (a_ge_b >> (T::kLaneBits - 1)) * T::kLaneMask;
  return (a & mask) | (b & ~mask);
}

/// True when b divides a.  Needs every lane of b within the exponent limit; a lane of b above
/// the same lane of a makes the lowest such lane of a - b negative, which its top bit shows.
template <EngineBuild B>
[[nodiscard]] inline bool is_sub_Expos1(const ExpoWord* a, const ExpoWord* b) {
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    acc |= a[w] - b[w];
  return (acc & ExposTraits<B>::kBorrowMask) == 0;
}

/// True when b divides a, a's lanes using their whole range (the final reduction's products) and
/// b's within the exponent limit.  A lane of a with its top bit set holds any lane of b; below
/// that, (a | top) - b keeps the top bit exactly where a >= b, with no borrow between lanes.
template <EngineBuild B>
[[nodiscard]] inline bool divides_full_lanes(const ExpoWord* a, const ExpoWord* b) {
  constexpr ExpoWord kTop = ExposTraits<B>::kBorrowMask;
  ExpoWord ok = kTop;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    ok &= a[w] | ((a[w] | kTop) - b[w]);
  return ok == kTop;
}

/// When b divides a: d := a - b and true.  Otherwise false and d holds garbage; d may alias a.
template <EngineBuild B>
[[nodiscard]] inline bool is_sub_in_place_Expos(const ExpoWord* a, const ExpoWord* b, ExpoWord* d) {
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w) {
    const ExpoWord q = a[w] - b[w];
    acc |= q;
    d[w] = q;
  }
  return (acc & ExposTraits<B>::kBorrowMask) == 0;
}

// ---- lane sums and the orders ----------------------------------------------------------------

/// Sum of the lanes of one word (no lane overflows: lanes are summed in widening steps).
template <EngineBuild B> [[nodiscard]] inline std::uint32_t lane_sum(ExpoWord x) {
  if constexpr (ExposTraits<B>::kLaneBits == 8)
    x = (x & 0x00FF00FF00FF00FF) + ((x >> 8) & 0x00FF00FF00FF00FF);
  x = (x & 0x0000FFFF0000FFFF) + ((x >> 16) & 0x0000FFFF0000FFFF);
  return static_cast<std::uint32_t>((x & 0xFFFFFFFF) + (x >> 32));
}

/// Mask of the lanes of word w that lie in slots [lo, hi).
template <EngineBuild B>
[[nodiscard]] inline ExpoWord slot_range_mask(std::uint32_t w, Slot lo, Slot hi) {
  using T = ExposTraits<B>;
  const Slot first = w * T::kLanesPerWord;
  ExpoWord mask = ~ExpoWord{0};
  if (hi < first + T::kLanesPerWord)
    mask = hi <= first ? 0 : mask >> (64 - (hi - first) * T::kLaneBits);
  if (lo > first)
    mask &= lo >= first + T::kLanesPerWord ? 0 : ~ExpoWord{0} << ((lo - first) * T::kLaneBits);
  return mask;
}

/// Sum of slots [lo, hi).
template <EngineBuild B>
[[nodiscard]] inline std::uint32_t slot_sum(const ExpoWord* a, Slot lo, Slot hi) {
  using T = ExposTraits<B>;
  std::uint32_t s = 0;
  if (lo >= hi)
    return 0;
  for (std::uint32_t w = lo / T::kLanesPerWord, last = (hi - 1) / T::kLanesPerWord; w <= last; ++w)
    s += lane_sum<B>(a[w] & slot_range_mask<B>(w, lo, hi));
  return s;
}

/// Reverse lexicographic test on slots hi-1 down to lo: the first slot that differs decides,
/// the larger exponent there giving -1 and the smaller 1; 0 when all agree.  Within a word the
/// higher slot is the more significant lane, so one unsigned compare per word does it.
template <EngineBuild B>
[[nodiscard]] inline int revlex_slots(const ExpoWord* a, const ExpoWord* b, Slot lo, Slot hi) {
  using T = ExposTraits<B>;
  if (lo >= hi)
    return 0;
  const std::uint32_t first = lo / T::kLanesPerWord;
  for (std::uint32_t w = (hi - 1) / T::kLanesPerWord + 1; w-- > first;) {
    const ExpoWord mask = slot_range_mask<B>(w, lo, hi);
    const ExpoWord x = a[w] & mask, y = b[w] & mask;
    if (x != y)
      return x > y ? -1 : 1;
  }
  return 0;
}

/// Sum of every slot, the homogenising slot included; 0 for null.
template <EngineBuild B> [[nodiscard]] inline std::uint32_t TotalDegree(const ExpoWord* a) {
  if (!a)
    return 0;
  std::uint32_t s = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    s += lane_sum<B>(a[w]);
  return s;
}

/// Degree, then reverse lexicographic order, on the first block slots 0..b1-1 (0 when b1 = 0).
template <EngineBuild B>
[[nodiscard]] inline int first_block_order(const ExpoWord* a, const ExpoWord* b, Slot b1) {
  if (b1 == 0)
    return 0;
  const std::uint32_t da = slot_sum<B>(a, 0, b1), db = slot_sum<B>(b, 0, b1);
  if (da != db)
    return da > db ? 1 : -1;
  return revlex_slots<B>(a, b, 0, b1);
}

/// The engine's monomial order: 1 when a is greater, -1 when b is, 0 when equal.  First-block
/// degree, then reverse lexicographic on the first block, then reverse lexicographic from the
/// homogenising slot down through the second block.
template <EngineBuild B> [[nodiscard]] inline int comp_Expos(const ExpoWord* a, const ExpoWord* b) {
  const ExposLayout& l = expos_layout<B>;
  const Slot b1 = l.var_second_block;
  if (const int r = first_block_order<B>(a, b, b1))
    return r;
  return revlex_slots<B>(a, b, b1, l.nb_of_variables);
}

/// As comp_Expos with the degree of slots b1..n (homogenising slot included) compared before the
/// second block's reverse lexicographic step: an order on affine monomials.
template <EngineBuild B>
[[nodiscard]] inline int comp5_Expos(const ExpoWord* a, const ExpoWord* b) {
  const ExposLayout& l = expos_layout<B>;
  const Slot b1 = l.var_second_block;
  if (const int r = first_block_order<B>(a, b, b1))
    return r;
  const std::uint32_t ea = slot_sum<B>(a, b1, l.nb_of_variables);
  const std::uint32_t eb = slot_sum<B>(b, b1, l.nb_of_variables);
  if (ea != eb)
    return ea > eb ? 1 : -1;
  return revlex_slots<B>(a, b, b1, l.nb_of_variables);
}

/// A 128-bit key that sorts as comp_Expos: the first block's degree (a 16-bit field, when the
/// block is not empty), then each slot's complement (lane maximum minus exponent) from slot b1-1
/// down to 0 and from slot n down to b1, most significant first.  The column numbering sorts these
/// keys instead of comparing monomials through pointers.
template <EngineBuild B> struct OrderKey {
  /// True when the current layout's keys fit in 128 bits.
  [[nodiscard]] static bool fits() {
    const ExposLayout& l = expos_layout<B>;
    const unsigned degree_bits = l.var_second_block ? 16 : 0;
    return degree_bits + l.nb_of_variables * ExposTraits<B>::kLaneBits <= 128;
  }
  /// The key of a (needs fits()); false when the first block's degree passes its field.
  [[nodiscard]] static bool make(const ExpoWord* a, u128& key) {
    using T = ExposTraits<B>;
    const ExposLayout& l = expos_layout<B>;
    const Slot b1 = l.var_second_block;
    u128 k = 0;
    if (b1) {
      const std::uint32_t d = slot_sum<B>(a, 0, b1);
      if (d > 0xFFFF)
        return false;
      k = d;
    }
    for (Slot s = b1; s-- > 0;)
      k = (k << T::kLaneBits) | (T::kLaneMask - extraire_Expos<B>(a, s));
    for (Slot s = l.nb_of_variables; s-- > b1;)
      k = (k << T::kLaneBits) | (T::kLaneMask - extraire_Expos<B>(a, s));
    key = k;
    return true;
  }
};

// ---- block helpers ---------------------------------------------------------------------------

/// d := 0, then slots 0..b1-1 of d := those of the headed monomial h.
template <EngineBuild B> inline void copy_block1_Expos(ExpoWord* d, const Expos<B>* h) {
  const ExpoWord* a = h->words();
  const Slot b1 = expos_layout<B>.var_second_block;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    d[w] = a[w] & slot_range_mask<B>(w, 0, b1);
}

/// True when the headed monomial h and the words a agree on slots 0..b1-1.
template <EngineBuild B>
[[nodiscard]] inline bool equal_block1_Expos(const Expos<B>* h, const ExpoWord* a) {
  const ExpoWord* x = h->words();
  const Slot b1 = expos_layout<B>.var_second_block;
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    acc |= (x[w] ^ a[w]) & slot_range_mask<B>(w, 0, b1);
  return acc == 0;
}

/// True when p is null, k is 0 or slots 0..k-1 are all 0; p is a headed record when headed.
template <EngineBuild B>
[[nodiscard]] inline bool is_eliminated_Expos(const void* p, int headed, Slot k) {
  if (!p || k == 0)
    return true;
  const ExpoWord* a =
      headed ? static_cast<const Expos<B>*>(p)->words() : static_cast<const ExpoWord*>(p);
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w)
    acc |= a[w] & slot_range_mask<B>(w, 0, k);
  return acc == 0;
}

/// True when h is null, k is 0 or at most one of slots 0..k-1 of the headed h is non-zero.
template <EngineBuild B> [[nodiscard]] inline bool is_a_power_Expos(const Expos<B>* h, Slot k) {
  if (!h)
    return true;
  const ExpoWord* a = h->words();
  unsigned nonzero = 0;
  for (Slot s = 0; s < k; ++s)
    nonzero += extraire_Expos<B>(a, s) != 0;
  return nonzero <= 1;
}

/// Degree of the first block (prime-field build); 0 for null or an empty first block.
template <EngineBuild B> [[nodiscard]] inline std::uint32_t RestrictTotalDegree(const ExpoWord* a) {
  if (!a)
    return 0;
  return slot_sum<B>(a, 0, expos_layout<B>.var_second_block);
}

// ---- monomials with storage (the "Expos" pool and the zone heap) -----------------------------

/// A new headed monomial from the pool with every slot 0 (head not set); returns its words.
template <EngineBuild B> ExpoWord* zero_Expos();
/// zero_Expos, then slot k += e[k] for k < m (the lane's width of each value is used).
template <EngineBuild B> ExpoWord* assign_expos(const std::int32_t* e, std::uint32_t m);
/// b must divide a: a new raw monomial a - b from the pool, or null when a equals b.
template <EngineBuild B> ExpoWord* nil_or_sub_Expos(const ExpoWord* a, const ExpoWord* b);
/// A new raw monomial from the pool holding the larger value of a and b in every slot.
template <EngineBuild B> ExpoWord* lcm_Expos(const ExpoWord* a, const ExpoWord* b);
/// A headed record of sz_Expos bytes in the current zone, contents unset.
template <EngineBuild B> Expos<B>* new_heap_Expos();
/// Copies the headed monomial *slot points to into a new heap record and stores its address.
template <EngineBuild B> void in_place_copy_Expos(Expos<B>** slot);
/// Sorts m pointers to monomial slots by the address each slot holds, ascending.
template <EngineBuild B> void sort_Expos_Adresses(Expos<B>*** slots, std::uint32_t m);

// ---- polynomial-level operations -------------------------------------------------------------

/// Homogenises the m terms (exponent words) of one input polynomial in slot n; returns the
/// largest total degree D (0 for m = 0), which every term then has.
template <EngineBuild B> std::uint32_t renormalize_input(ExpoWord* const* terms, std::uint32_t m);
/// The same on m headed records.
template <EngineBuild B>
std::uint32_t renormalize_records(Expos<B>* const* records, std::uint32_t m);

/// Shell sort of m terms (headed records) into decreasing comp5_Expos order, carrying the
/// residues of each of the nprimes arrays along; equal monomials stay, in some order.
template <EngineBuild B>
void sort_terms_comp5(Expos<B>** records, typename B::Dom* const* residues, std::uint32_t nprimes,
                      std::uint32_t m);

// ---- monomial lists (cells of the "List_Expos" pool; a list ends with null or with a sentinel
// whose next is itself) ----------------------------------------------------------------------

using ListBefore = int (*)(ListExpos*, ListExpos*);

template <EngineBuild B> ListExpos* init_Objet_List_Expos();
template <EngineBuild B>
ListExpos* merge_boolean_List_Expos(ListExpos* c, ListExpos* list, ListBefore before);
ListExpos* append_List_Expos(ListExpos* l1, ListExpos* l2);
ListExpos* trier_boolean_List_Expos(ListExpos* list, ListBefore before);

/// True when every residue of the m coefficient vectors v is 1 and no prime of the batch is 2
/// (true for m < 1).
template <EngineBuild B> [[nodiscard]] bool find_property(typename B::Dom* const* v, int m);

} // namespace qov

extern "C" {
// Fixed names of the integer build (the prime-field ones drop "_int").
void Qov_int_ranger_Expos(qov::ExpoWord* d, std::uint32_t v, std::uint32_t k);
void Qov_ranger_Expos(qov::ExpoWord* d, std::uint32_t v, std::uint32_t k);
void Qov_int_ranger_add_Expos(qov::ExpoWord* d, std::uint32_t v, std::uint32_t k);
void Qov_ranger_add_Expos(qov::ExpoWord* d, std::uint32_t v, std::uint32_t k);
qov::ExpoWord* Qov_int_assign_expos(const std::int32_t* e, std::uint32_t m);
qov::ExpoWord* Qov_assign_expos(const std::int32_t* e, std::uint32_t m);
int Qov_int_eq_Expos3(const qov::ExpoWord* a, const qov::ExpoWord* b, const qov::ExpoWord* c);
int Qov_eq_Expos3(const qov::ExpoWord* a, const qov::ExpoWord* b, const qov::ExpoWord* c);
int Qov_int_is_sub_in_place_Expos(const qov::ExpoWord* a, const qov::ExpoWord* b, qov::ExpoWord* d);
int Qov_is_sub_in_place_Expos(const qov::ExpoWord* a, const qov::ExpoWord* b, qov::ExpoWord* d);
qov::ExpoWord* Qov_int_lcm_Expos(const qov::ExpoWord* a, const qov::ExpoWord* b);
qov::ExpoWord* Qov_lcm_Expos(const qov::ExpoWord* a, const qov::ExpoWord* b);
qov::Expos<qov::IntBuild>* Qov_int_new_heap_Expos();
qov::Expos<qov::ModpBuild>* Qov_new_heap_Expos();

// Monomial-list toolkit and find_property: exported, not called inside the engine.
qov::ListExpos* Qov_int_init_Objet_List_Expos();
qov::ListExpos* Qov_init_Objet_List_Expos();
qov::ListExpos* Qov_int_merge_boolean_List_Expos(qov::ListExpos* c, qov::ListExpos* list,
                                                 qov::ListBefore before);
qov::ListExpos* Qov_merge_boolean_List_Expos(qov::ListExpos* c, qov::ListExpos* list,
                                             qov::ListBefore before);
qov::ListExpos* Qov_int_append_List_Expos(qov::ListExpos* l1, qov::ListExpos* l2);
qov::ListExpos* Qov_append_List_Expos(qov::ListExpos* l1, qov::ListExpos* l2);
qov::ListExpos* Qov_int_trier_boolean_List_Expos(qov::ListExpos* list, qov::ListBefore before);
qov::ListExpos* Qov_trier_boolean_List_Expos(qov::ListExpos* list, qov::ListBefore before);
int Qov_int_find_property(std::uint32_t* const* v, int m);
int Qov_find_property(std::uint16_t* const* v, int m);
}
