// Set-up of a family (init_, set_), its status report, the sentinel heads that give basis
// polynomials their ids, the small accessors and the stubs of what this system does not compute,
// written once over the family's traits I. The family's status handler (DMP__..._handler) points
// at the status report; callers test it for null.
#pragma once

#include "families/pool.h"
#include "runtime/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qov::fam {

template <class I> using TermPool = Pool<I, typename I::Node>;
template <class I> using ListPool = Pool<I, typename I::List>;
template <class I> using ListListPool = Pool<I, typename I::ListList>;
template <class I> using RecordPool = Pool<I, typename I::Stats>;

template <class I> void inter_info();

/// The state of a family before its first init_ (also what a test reset restores).
template <class I> [[nodiscard]] constexpr FamilyState<I> fresh_state() {
  FamilyState<I> s;
  s.handler = &inter_info<I>;
  return s;
}

/// Default and bounds of WZ_MAX_COEF, the coefficient-gathering buffer's initial capacity.
inline constexpr std::size_t kDefaultMaxCoef = 600000;
inline constexpr long kLargestMaxCoef = long{1} << 26;

/// The capacity WZ_MAX_COEF asks for; a value atoi reads as 0 or less, or above 2^26, is refused
/// with a warning quoting it.
[[nodiscard]] inline std::size_t max_coef_from_environment() {
  const char* text = std::getenv("WZ_MAX_COEF");
  if (!text)
    return kDefaultMaxCoef;
  const long v = std::atoi(text);
  if (v <= 0 || v > kLargestMaxCoef) {
    Warning("WZ_MAX_COEF=\"%s\" is not a capacity from 1 to %ld: %zu used\n", text, kLargestMaxCoef,
            kDefaultMaxCoef);
    return kDefaultMaxCoef;
  }
  return static_cast<std::size_t>(v);
}

/// One-time set-up: the buffer capacity, the coefficient domain, the exponent type and the list,
/// list-of-lists and record pools (the term pool waits for set_). Later calls return at once.
template <class I> void init() {
  FamilyState<I>& s = I::state_;
  if (s.initialised)
    return;
  s.MAX_COEF = max_coef_from_environment();
  I::Coef::init();
  I::Exp::init();
  ListPool<I>::create();
  ListListPool<I>::create();
  RecordPool<I>::create();
  s.initialised = true;
}

/// Sets the exponent domain; the term pool is created again when its word count changed (the
/// polynomials built before are then abandoned, never given back).
template <class I> void set(std::uint32_t n, std::uint32_t b, std::uint32_t x) {
  I::Exp::set_nb_var(n, b, x);
  TermPool<I>::create();
}

/// The package's status report (reached through the family's handler).
template <class I> void inter_info() {
  const char* family = I::kNames.family;
  Output("Polynomes(%s) a coef ", family);
  if (void (*h)() = I::Coef::handler())
    h();
  else
    Output("%s\n", I::Coef::kName);
  (void)TermPool<I>::how_much();
  if (I::state_.info_string)
    Output("package %s: %s\n", family, I::state_.info_string);
  else
    Output("package %s non actif ou pas d'infos !\n", family);
}

template <class I> void set_sentinel_mode(bool on) {
  I::state_.have_sentinelle = on ? 1 : 0;
}

/// Puts a sentinel head (a node whose slot points to a new record holding id) in front of p.
template <class I> [[nodiscard]] typename I::Node* link_one(typename I::Node* p, PolyId id) {
  typename I::Node* h = TermPool<I>::take();
  typename I::Stats* r = RecordPool<I>::take();
  r->word2 = id;
  h->stats = r;
  h->next = p;
  return h;
}
/// The same with the family's next id (ids start at 1 and are never reused).
template <class I> [[nodiscard]] typename I::Node* link_one(typename I::Node* p) {
  return link_one<I>(p, ++I::state_.gensym);
}

/// The sentinel-headed polynomial of l with that id, or null.
template <class I> [[nodiscard]] typename I::Node* find(PolyId id, typename I::List* l) {
  for (; l; l = l->next)
    if (l->element->stats->id == id)
      return l->element;
  return nullptr;
}
template <class I>
[[nodiscard]] typename I::Node* find(PolyId id, typename I::List* l1, typename I::List* l2) {
  typename I::Node* h = find<I>(id, l1);
  return h ? h : find<I>(id, l2);
}

/// Sets the printers' coefficient switch; answers its former value.
template <class I> int print_coef(int on) {
  const int previous = I::state_.memo_print_coef;
  I::state_.memo_print_coef = on;
  return previous;
}

/// The number of gathered monomials, which go back to the term pool.
template <class I> std::uint32_t compute_sparse_dim() {
  typename I::Node*& monoms = I::state_.memo_all_monoms;
  const std::uint32_t n = TermPool<I>::size(monoms);
  TermPool<I>::give_chain(monoms);
  monoms = nullptr;
  return n;
}

/// Terms of the list's first polynomial; all bits set for the empty list.
template <class I> [[nodiscard]] std::uint32_t size_first_list(const typename I::List* l) {
  return l ? TermPool<I>::size(l->element) : UINT32_MAX;
}
/// The size of the polynomial's largest coefficient: 1 for a non-zero polynomial, 0 for zero.
template <class I> [[nodiscard]] int coef_size(const typename I::Node* p) {
  return p ? 1 : 0;
}
template <class I> [[nodiscard]] int coef_size(const typename I::List* l) {
  int m = 0;
  for (; l; l = l->next)
    m = std::max(m, coef_size<I>(l->element));
  return m;
}

/// Factoring is not compiled in: fatal.
[[noreturn]] inline void ntl_not_compiled() {
  Fatal("NTL not compiled\n");
}

/// How an entry refuses input it cannot work on: with an error line, its caller going on with the
/// entry's stated answer, or with the fatal end, for a caller that has no answer to give.
enum class Refusal : std::uint8_t { Error, Fatal };

/// The refusal's line, formatted: after "Error: ", or as the fatal message.
inline void refuse(Refusal how, const char* format, ...) QOV_PRINTF(2, 3);
inline void refuse(Refusal how, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (how == Refusal::Fatal)
    Fatal("%s", text);
  Erreur("%s", text);
}

} // namespace qov::fam
