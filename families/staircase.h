// The staircase of a basis and what is read from it, written once over the family's traits I:
// the standard monomials under the leading monomials of old_base, the staircase lists, the
// zero-dimension tests, the number of solutions (counted by slices), the univariate test, the
// common monomial factor and the debugging stop permut_fast_. Every entry that enumerates first
// refuses a basis that is not zero-dimensional (a peer can hand the server any), never loops.
#pragma once

#include "families/package.h"
#include "families/sort.h"
#include "families/text.h"
#include "runtime/log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace qov::fam {

/// The answer of the counts for a basis that is not zero-dimensional (all bits set).
inline constexpr std::uint32_t kNotZeroDimensional = UINT32_MAX;
/// A 64-bit count that does not fit in 64 bits (all bits set).
inline constexpr std::uint64_t kCountTooLarge = UINT64_MAX;

/// The leading term of a basis element, behind its head when headed (by default: in the current
/// sentinel mode); null for zero.
template <class I>
[[nodiscard]] typename I::Node* leading_term(const typename I::List* cell,
                                             bool headed = I::state_.have_sentinelle != 0) {
  typename I::Node* p = cell->element;
  return p && headed ? p->next : p;
}

/// The variables the staircase counts: all, or all but the homogenising last one.
template <class I> [[nodiscard]] std::uint32_t counted_variables() {
  const std::uint32_t n = ExpTextOf<I>::nvars();
  return want_qhomogene && n > 0 ? n - 1 : n;
}

/// What the leading monomials' parts in the first `count` variables hold.
enum class PurePowers : std::uint8_t {
  One,      ///< some part is 1: no standard monomial at all
  Complete, ///< a pure power of every counted variable
  Missing,  ///< some counted variable has none: not zero-dimensional
};

/// headed: the elements carry heads (by default: in the current sentinel mode).
template <class I>
[[nodiscard]] PurePowers pure_powers(const typename I::List* l, std::uint32_t count,
                                     bool headed = I::state_.have_sentinelle != 0) {
  std::vector<bool> seen(count, false);
  std::uint32_t missing = count;
  for (const typename I::List* c = l; c; c = c->next) {
    const typename I::Node* t = leading_term<I>(c, headed);
    if (!t)
      continue;
    std::uint32_t v = count;
    bool single = true;
    for (std::uint32_t i = 0; i < count; ++i)
      if (ExpTextOf<I>::get(t->exp(), i) != 0) {
        if (v != count) {
          single = false;
          break;
        }
        v = i;
      }
    if (v == count)
      return PurePowers::One;
    if (single && !seen[v]) {
      seen[v] = true;
      --missing;
    }
  }
  return missing == 0 ? PurePowers::Complete : PurePowers::Missing;
}

/// False, with the error line "Not a zero-dimensional basis in ..." naming operation, when the
/// basis has no pure power of some counted variable (a leading monomial whose part is 1 is
/// accepted: it ends at once): the enumeration would not end. A refusing entry answers zero (all
/// bits set for a count); with Refusal::Fatal the line is the fatal end instead. Zero polynomials
/// of a basis have no leading term and are skipped.
template <class I>
[[nodiscard]] bool enumerable(const typename I::List* l, std::uint32_t count, const char* operation,
                              bool with_family = true, Refusal how = Refusal::Error) {
  if (pure_powers<I>(l, count) != PurePowers::Missing)
    return true;
  refuse(how, "Not a zero-dimensional basis in %s%s\n", operation,
         with_family ? I::kNames.family : "");
  return false;
}

/// The monomials in the first `count` variables that no leading monomial of basis divides (in
/// the sense of `divides`), in increasing lexicographic order; null for an empty basis. The
/// coefficient slots are cleared, not set. Needs the pure powers (see enumerable). headed: the
/// basis elements carry heads (by default: in the current sentinel mode).
template <class I, class Divides>
[[nodiscard]] typename I::Node* standard_monomials(typename I::List* basis, std::uint32_t count,
                                                   Divides divides,
                                                   bool headed = I::state_.have_sentinelle != 0) {
  using N = typename I::Node;
  using E = ExpTextOf<I>;
  if (!basis)
    return nullptr;
  auto in_ideal = [&](const N* u) {
    for (typename I::List* c = basis; c; c = c->next)
      if (N* t = leading_term<I>(c, headed); t && divides(u->exp(), t->exp()))
        return true;
    return false;
  };
  auto fresh = [] {
    N* t = TermPool<I>::take();
    t->slot = 0;
    return t;
  };
  N* chain = fresh();
  E::set_one(chain->exp());
  chain->next = nullptr;
  for (std::uint32_t i = 0; i < count && chain; ++i) {
    N* first = nullptr;
    N** link = &first;
    for (N* u = chain; u; u = u->next)
      for (std::uint32_t j = 0;; ++j) {
        E::put(u->exp(), j, i);
        if (in_ideal(u))
          break;
        N* t = fresh();
        E::copy(t->exp(), u->exp());
        *link = t;
        link = &t->next;
      }
    *link = nullptr;
    TermPool<I>::give_chain(chain);
    chain = first;
  }
  return chain;
}

/// The standard monomials of old_base over the counted variables.
template <class I> [[nodiscard]] typename I::Node* irreductibles() {
  using E = ExpTextOf<I>;
  using W = qov::wz::ExpWord;
  if (want_qhomogene)
    return standard_monomials<I>(I::state_.old_base, counted_variables<I>(),
                                 [](const W* a, W* b) { return E::homog_divides(a, b); });
  return standard_monomials<I>(I::state_.old_base, counted_variables<I>(),
                               [](const W* a, W* b) { return E::divides(a, b); });
}

/// The number of monomials in `count` variables that no generator divides, without listing
/// them: for the first variable, between two successive exponents it takes in the generators
/// (from 0 up to its smallest pure power) the slice of the generators it allows is the same, so
/// the count is the width of the interval times the count of that slice over the remaining
/// variables. Needs a pure power of every variable (see enumerable); every slice keeps those of
/// the remaining variables. count answers counts from kNotZeroDimensional on as one less;
/// count_wide answers the count itself, kCountTooLarge from there on.
class StaircaseCounter {
public:
  using Gens = std::vector<std::vector<std::uint32_t>>;

  [[nodiscard]] static std::uint32_t count(const Gens& gens) {
    const std::uint64_t c = slices(gens, 0);
    return c >= kNotZeroDimensional ? kNotZeroDimensional - 1 : static_cast<std::uint32_t>(c);
  }
  [[nodiscard]] static std::uint64_t count_wide(const Gens& gens) { return slices(gens, 0); }

private:
  static constexpr std::uint64_t kCap = kCountTooLarge;

  [[nodiscard]] static bool is_one_from(const std::vector<std::uint32_t>& g, std::size_t i) {
    for (std::size_t j = i; j < g.size(); ++j)
      if (g[j] != 0)
        return false;
    return true;
  }

  /// The count over variables i.. of gens (capped at kCap).
  [[nodiscard]] static std::uint64_t slices(const Gens& gens, std::size_t i) {
    for (const auto& g : gens)
      if (is_one_from(g, i))
        return 0;
    if (gens.empty() || i == gens.front().size())
      return 1;
    std::uint32_t power = UINT32_MAX;
    std::vector<std::uint32_t> steps{0};
    for (const auto& g : gens) {
      if (is_one_from(g, i + 1))
        power = std::min(power, g[i]);
      steps.push_back(g[i]);
    }
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    std::uint64_t total = 0;
    Gens slice;
    for (std::size_t k = 0; k < steps.size() && steps[k] < power; ++k) {
      const std::uint32_t end = k + 1 < steps.size() ? std::min(steps[k + 1], power) : power;
      slice.clear();
      for (const auto& g : gens)
        if (g[i] <= steps[k])
          slice.push_back(g);
      const std::uint64_t width = end - steps[k];
      const std::uint64_t below = slices(slice, i + 1);
      if (below != 0 && width > (kCap - total) / below)
        return kCap;
      total += width * below;
    }
    return total;
  }
};

/// The generators' exponents over the counted variables (see StaircaseCounter) of old_base;
/// under want_qhomogene the last variable is not counted.
template <class I> [[nodiscard]] StaircaseCounter::Gens staircase_generators() {
  using E = ExpTextOf<I>;
  const std::uint32_t n = counted_variables<I>();
  StaircaseCounter::Gens gens;
  for (const typename I::List* c = I::state_.old_base; c; c = c->next)
    if (const typename I::Node* t = leading_term<I>(c)) {
      std::vector<std::uint32_t> g(n);
      for (std::uint32_t i = 0; i < n; ++i)
        g[i] = E::get(t->exp(), i);
      gens.push_back(std::move(g));
    }
  return gens;
}

/// The number of standard monomials of old_base over the counted variables.
template <class I> [[nodiscard]] std::uint32_t count_irreductibles() {
  const StaircaseCounter::Gens gens = staircase_generators<I>();
  return gens.empty() ? 0 : StaircaseCounter::count(gens);
}

template <class I> int term_order(typename I::Node* a, typename I::Node* b) {
  return ExpTextOf<I>::compare(a->exp(), b->exp());
}
template <class I> int lex_order(typename I::Node* a, typename I::Node* b) {
  return ExpTextOf<I>::lex_greater(a->exp(), b->exp());
}

/// is_dim0 in 64 bits: 0, the count (kCountTooLarge when 64 bits do not hold it), or no value
/// when a counted variable has no pure power.
template <class I> [[nodiscard]] std::optional<std::uint64_t> is_dim0_wide(typename I::List* l) {
  I::state_.old_base = l;
  switch (pure_powers<I>(l, counted_variables<I>())) {
  case PurePowers::One:
    return 0;
  case PurePowers::Missing:
    return std::nullopt;
  case PurePowers::Complete:
    break;
  }
  const StaircaseCounter::Gens gens = staircase_generators<I>();
  return gens.empty() ? 0 : StaircaseCounter::count_wide(gens);
}

/// A 64-bit answer of is_dim0_wide in 32 bits: all bits set for no value, counts from there on
/// one less.
[[nodiscard]] inline std::uint32_t narrow_count(std::optional<std::uint64_t> c) {
  if (!c)
    return kNotZeroDimensional;
  return *c >= kNotZeroDimensional ? kNotZeroDimensional - 1 : static_cast<std::uint32_t>(*c);
}

/// 0 when a leading monomial's counted part is 1, all bits set when a counted variable has no
/// pure power, else the number of standard monomials; reads l in the current sentinel mode.
template <class I> [[nodiscard]] std::uint32_t is_dim0(typename I::List* l) {
  return narrow_count(is_dim0_wide<I>(l));
}

/// The number of standard monomials of l (current sentinel mode); refused as by is_dim0.
template <class I> [[nodiscard]] std::uint32_t nb_sol_dim0(typename I::List* l) {
  if (!enumerable<I>(l, counted_variables<I>(), "nb_sol_dim0_"))
    return kNotZeroDimensional;
  I::state_.old_base = l;
  return count_irreductibles<I>();
}

/// is_dim0_wide of a plain basis; sentinel mode is on afterwards.
template <class I>
[[nodiscard]] std::optional<std::uint64_t> calculer_nb_solutions_wide(typename I::List* l) {
  set_sentinel_mode<I>(false);
  const std::optional<std::uint64_t> r = is_dim0_wide<I>(l);
  set_sentinel_mode<I>(true);
  return r;
}

/// is_dim0 of a plain basis; sentinel mode is on afterwards.
template <class I> [[nodiscard]] std::uint32_t calculer_nb_solutions(typename I::List* l) {
  return narrow_count(calculer_nb_solutions_wide<I>(l));
}

/// The staircase of a plain basis in decreasing term order (zero when refused); sentinel mode is
/// on afterwards.
template <class I> [[nodiscard]] typename I::Node* escalier(typename I::List* l) {
  set_sentinel_mode<I>(false);
  I::state_.old_base = l;
  typename I::Node* s = nullptr;
  if (enumerable<I>(l, counted_variables<I>(), "escalier_"))
    s = irreductibles<I>();
  set_sentinel_mode<I>(true);
  return merge_sort<I>(s, IntOrder<typename I::Node>{&term_order<I>});
}

/// The staircase in the first block's variables against the first-block parts of the leading
/// monomials of a plain basis, each with a new coefficient one, in increasing lexicographic
/// order (zero when refused, or the fatal end with Refusal::Fatal); sentinel mode is on
/// afterwards. The residue-vector families have one block: theirs takes all the variables as the
/// first block.
template <class I>
[[nodiscard]] typename I::Node* escalier_block1(typename I::List* l, Refusal how = Refusal::Error) {
  using E = ExpTextOf<I>;
  using W = qov::wz::ExpWord;
  set_sentinel_mode<I>(false);
  I::state_.old_base = l;
  typename I::Node* s = nullptr;
  if (const std::uint32_t b1 = E::first_block();
      enumerable<I>(l, b1, "escalier_block1_", true, how))
    s = standard_monomials<I>(l, b1, [](const W* a, W* b) { return E::block1_divides(a, b); });
  for (typename I::Node* t = s; t; t = t->next)
    t->coef = CoefTextOf<I>::one();
  set_sentinel_mode<I>(true);
  return merge_sort<I>(s, IntOrder<typename I::Node>{&lex_order<I>});
}

/// 1 when a leading monomial of the plain list is 1 or at least n of them are pure powers.
template <class I> [[nodiscard]] int dimension0(const typename I::List* l) {
  using E = ExpTextOf<I>;
  const std::uint32_t n = E::nvars();
  std::uint32_t powers = 0;
  for (; l && powers < n; l = l->next) {
    const typename I::Node* t = l->element;
    if (!t)
      continue;
    std::uint32_t occurring = 0;
    for (std::uint32_t i = 0; i < n && occurring < 2; ++i)
      occurring += E::get(t->exp(), i) != 0 ? 1 : 0;
    if (occurring == 0)
      return 1;
    powers += occurring == 1 ? 1 : 0;
  }
  return powers >= n ? 1 : 0;
}

/// The index of the only variable occurring in p; -1 when none or several do.
template <class I> [[nodiscard]] int is_univariate(const typename I::Node* p) {
  using E = ExpTextOf<I>;
  const std::uint32_t n = E::nvars();
  int v = -1;
  for (; p; p = p->next)
    for (std::uint32_t i = 0; i < n; ++i)
      if (E::get(p->exp(), i) != 0) {
        if (v >= 0 && static_cast<std::uint32_t>(v) != i)
          return -1;
        v = static_cast<int>(i);
      }
  return v;
}

/// A one-term polynomial with coefficient one over a frame buffer, for printing a monomial.
template <class I> class FrameMonomial {
public:
  explicit FrameMonomial(const qov::wz::ExpWord* m)
      : node_(reinterpret_cast<typename I::Node*>(storage_)) {
    node_->coef = CoefTextOf<I>::one();
    node_->next = nullptr;
    ExpTextOf<I>::copy(node_->exp(), m);
  }
  [[nodiscard]] const typename I::Node* get() const { return node_; }

private:
  alignas(16) std::byte storage_[kTermHeadBytes + sizeof(qov::wz::ExpWord) * kMaxExpWords];
  typename I::Node* node_;
};

/// Divides p in place by the gcd of its monomials and answers that monomial's degree, after
/// "Divise par " and the monomial on Fortran; 0, and p unchanged, when the gcd is 1.
template <class I> int simpl_factor(typename I::Node* p) {
  using E = ExpTextOf<I>;
  if (!p)
    return 0;
  qov::wz::ExpWord g[kMaxExpWords];
  E::copy(g, p->exp());
  for (const typename I::Node* t = p->next; t && !E::is_one(g); t = t->next)
    E::gcd(g, t->exp(), g);
  if (E::is_one(g))
    return 0;
  const FrameMonomial<I> divisor(g);
  plain_poly<I>(Fortran << "Divise par ", divisor.get(), PlainCoef::Plain);
  Fortran << '\n';
  for (typename I::Node* t = p; t; t = t->next)
    E::quotient(t->exp(), g, t->exp());
  return static_cast<int>(E::degree(g));
}

/// Debugging stop: p before and after on Fortran, then the end of the run. The exponent types
/// without a debugging permutation end it at the first term.
template <class I>
[[noreturn]] void permut_fast(const typename I::Node* p, const std::uint32_t* perm) {
  plain_poly<I>(Fortran << "Avant ", p, PlainCoef::Plain);
  Fortran << '\n';
  if (p) {
    qov::wz::ExpWord scratch[kMaxExpWords];
    ExpTextOf<I>::permut_fast(scratch, p->exp(), perm);
  }
  plain_poly<I>(Fortran << "Apres ", p, PlainCoef::Plain);
  Fortran << '\n';
  Fatal("ici\n");
}

} // namespace qov::fam
