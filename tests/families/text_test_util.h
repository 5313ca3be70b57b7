// Helpers of the text-form and staircase tests: a family set up with its coefficient domain (one
// or two word primes, or a small prime field) and variables named x0, x1, ..., polynomials built
// term by term from signed integers or residues, and the captured streams.
#pragma once

#include "domains/gfc.h"
#include "families/text_traits.h"
#include "runtime/log.h"
#include "runtime/options.h"
#include "runtime/printer.h"
#include "tests/domains/vgf_test_util.h"
#include "tests/support/families.h"
#include "tests/support/memory_stream.h"
#include "tests/support/ref_poly.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qov::test {

template <class I>
constexpr bool kResidueVectors = std::is_same_v<typename I::Coef, qov::fam::VgfCoef>;

/// Family I over n variables (first block b), with `primes` word primes (the residue-vector
/// families) or the prime field `field`; variables named x0, x1, ...; restored on exit.
template <class I> class TextScope {
public:
  TextScope(std::uint32_t n, std::uint32_t primes = 1, std::uint32_t field = 65521,
            std::uint32_t b = 0) {
    start_family<I>(n, b == 0 ? n : b);
    if constexpr (kResidueVectors<I>)
      domain_ = std::make_unique<DomainScope>(primes);
    else
      field_.emplace(field);
    for (std::uint32_t i = 0; i < n && i < kNames; ++i) {
      names_[i] = "x" + std::to_string(i);
      pointers_[i] = names_[i].data();
    }
    saved_names_ = global_List_variables;
    global_List_variables = pointers_;
  }
  /// The same over the given word primes (residue-vector families).
  TextScope(std::uint32_t n, const std::vector<std::uint32_t>& word_primes) : TextScope(n) {
    static_assert(kResidueVectors<I>);
    domain_.reset(); // the default primes' scope ends before the new one saves the state
    domain_ = std::make_unique<DomainScope>(word_primes);
  }
  ~TextScope() {
    global_List_variables = saved_names_;
    field_.reset();
    domain_.reset();
    reset_family<I>();
  }
  TextScope(const TextScope&) = delete;
  TextScope& operator=(const TextScope&) = delete;

private:
  static constexpr std::uint32_t kNames = 16;
  std::unique_ptr<DomainScope> domain_;
  std::optional<qov::gfc::PrimeScope> field_; ///< the prime field's, after the family's set-up
  std::string names_[kNames];
  char* pointers_[kNames] = {};
  char** saved_names_ = nullptr;
};

/// The working primes (one for the prime field).
template <class I> std::vector<std::uint32_t> working_primes() {
  using C = qov::fam::CoefText<typename I::Coef>;
  std::vector<std::uint32_t> p;
  for (std::uint32_t i = 0; i < C::count(); ++i)
    p.push_back(C::prime(i));
  return p;
}

/// A coefficient with the given residues (one per working prime).
template <class I> typename I::Coef::Value coef_of(const std::vector<std::uint32_t>& residues) {
  if constexpr (kResidueVectors<I>)
    return make_vgf(residues);
  else
    return residues.at(0);
}
/// An integer coefficient, reduced by each working prime.
template <class I> typename I::Coef::Value coef_of(const mpz_class& v) {
  std::vector<std::uint32_t> r;
  for (std::uint32_t p : working_primes<I>()) {
    mpz_class m = v % p;
    if (m < 0)
      m += p;
    r.push_back(static_cast<std::uint32_t>(m.get_ui()));
  }
  return coef_of<I>(r);
}

using Exps = std::vector<std::uint32_t>;

/// One term node c * x^e (e lists the first exponents, the rest 0), linked to nothing.
template <class I> typename I::Node* term(typename I::Coef::Value c, const Exps& e) {
  using E = qov::fam::ExpText<typename I::Exp>;
  typename I::Node* t = FamilyNames<I>::new_();
  t->coef = c;
  t->next = nullptr;
  E::set_one(t->exp());
  for (std::uint32_t i = 0; i < e.size(); ++i)
    E::put(t->exp(), e[i], i);
  return t;
}

/// A polynomial from (integer coefficient, exponents) terms, in the order given.
template <class I> typename I::Node* poly(const std::vector<std::pair<long, Exps>>& terms) {
  typename I::Node* first = nullptr;
  typename I::Node** link = &first;
  for (const auto& [c, e] : terms) {
    *link = term<I>(coef_of<I>(mpz_class(c)), e);
    link = &(*link)->next;
  }
  return first;
}

/// The family's term order as a comparator (negative: the first argument leads).
template <class I> int family_order(typename I::Node* a, typename I::Node* b) {
  return qov::fam::ExpText<typename I::Exp>::compare(a->exp(), b->exp());
}

/// A polynomial of a fixture, its terms sorted in the family's order.
template <class I> typename I::Node* from_fixture(const qov::ref::IntPoly& f) {
  typename I::Node* first = nullptr;
  for (const auto& [e, c] : f.terms) {
    Exps exps(e.begin(), e.end());
    typename I::Node* t = term<I>(coef_of<I>(c), exps);
    t->next = first;
    first = t;
  }
  return FamilyNames<I>::trier_(first, &family_order<I>);
}

/// A list holding the polynomials in order.
template <class I> typename I::List* list_of(const std::vector<typename I::Node*>& polys) {
  typename I::List* l = nullptr;
  for (auto it = polys.rbegin(); it != polys.rend(); ++it)
    l = FamilyNames<I>::cons_List_(*it, l);
  return l;
}

/// The same list with every polynomial behind a sentinel head.
template <class I> typename I::List* headed(const typename I::List* l) {
  std::vector<typename I::Node*> polys;
  for (; l; l = l->next)
    polys.push_back(FamilyNames<I>::link_one_(l->element));
  return list_of<I>(polys);
}

/// The exponents of the first n variables of a term.
template <class I> Exps exponents(const typename I::Node* t, std::uint32_t n) {
  Exps e;
  for (std::uint32_t i = 0; i < n; ++i)
    e.push_back(qov::fam::ExpText<typename I::Exp>::get(t->exp(), i));
  return e;
}

/// The base line of the pretty printer's last three-line block (trailing blanks dropped).
inline std::string base_line(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  if (lines.size() < 3)
    return "";
  std::string base = lines[lines.size() - 2];
  while (!base.empty() && base.back() == ' ')
    base.pop_back();
  return base;
}

} // namespace qov::test
