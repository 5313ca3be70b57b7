// The reference side of the family tests: each family's order in the reference polynomials of
// tests/support/ref_poly.h, its coefficient domains (prime sets), and conversions between the
// family's chains and one reference polynomial per prime. Chains are built node by node from the
// reference's sorted terms and read back lane by lane, so the family's own arithmetic is not
// involved on either side.
#pragma once

#include "domains/gfc.h"
#include "domains/vgf.h"
#include "tests/support/families.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qov::test {

using Residues = std::vector<std::uint64_t>;
/// A term as the tests write it: exponents x0 ... x(n-1), one residue per prime.
using ModelTerm = std::pair<ref::Exps, Residues>;

template <class I> struct Model;

template <> struct Model<qov::fam::BigDexpVgf> {
  static constexpr bool kVector = true;
  static constexpr std::uint32_t kExponentLimit = 1u << 15;
  [[nodiscard]] static ref::Order order(int n, int) { return {n, 0, false}; }
};
template <> struct Model<qov::fam::BigLexpVgf> {
  static constexpr bool kVector = true;
  static constexpr std::uint32_t kExponentLimit = 1u << 15;
  [[nodiscard]] static ref::Order order(int n, int) { return {n, 0, true}; }
};
template <> struct Model<qov::fam::DrldrlGfc> {
  static constexpr bool kVector = false;
  static constexpr std::uint32_t kExponentLimit = 1u << 7;
  [[nodiscard]] static ref::Order order(int n, int b1) { return {n, std::min(b1, n), false}; }
};

/// The word primes the residue-vector tests run over: the smallest and the largest accepted.
inline constexpr std::uint32_t kSmallestWordPrime = 2147483659u;
inline constexpr std::uint32_t kLargestWordPrime = 4294967291u;

/// The prime sets of family I: 2, 7 and 65521 for the prime field, one to three word primes for
/// the residue vectors.
template <class I> [[nodiscard]] std::vector<Residues> prime_sets() {
  if constexpr (Model<I>::kVector)
    return {{kSmallestWordPrime},
            {kLargestWordPrime, kSmallestWordPrime},
            {kLargestWordPrime, 4294967279u, kSmallestWordPrime}};
  else
    return {{2}, {7}, {65521}};
}

/// A family of n variables (first block b1) over the given primes; the residue heap is marked
/// here and released by the destructor, and the primes from before come back, so that a test
/// leaves nothing behind.
template <class I> class ModelDomain {
public:
  ModelDomain(std::uint32_t n, std::uint32_t b1, const Residues& primes) : n_(n), b1_(b1) {
    start_family<I>(n, b1);
    if constexpr (Model<I>::kVector) {
      std::vector<std::uint32_t> ps(primes.begin(), primes.end());
      primes_.emplace(static_cast<std::uint32_t>(ps.size()), ps.data());
      save_wz_state_VGF(&mark_);
    } else {
      primes_.emplace(static_cast<std::int64_t>(primes.at(0)));
    }
    for (const std::uint64_t p : primes)
      fields_.push_back(ref::Zp{p});
  }
  ~ModelDomain() {
    if constexpr (Model<I>::kVector)
      restore_wz_state_VGF(&mark_);
    reset_family<I>();
  }
  ModelDomain(const ModelDomain&) = delete;
  ModelDomain& operator=(const ModelDomain&) = delete;

  [[nodiscard]] ref::Order order() const {
    return Model<I>::order(static_cast<int>(n_), static_cast<int>(b1_));
  }
  [[nodiscard]] const std::vector<ref::Zp>& fields() const { return fields_; }
  [[nodiscard]] std::uint32_t nvars() const { return n_; }
  [[nodiscard]] std::uint32_t b1() const { return b1_; }

private:
  std::uint32_t n_;
  std::uint32_t b1_;
  std::vector<ref::Zp> fields_;
  std::optional<std::conditional_t<Model<I>::kVector, qov::vgf::PrimeScope, qov::gfc::PrimeScope>>
      primes_; ///< installed after the family's set-up, which installs the default ones
  Garbage_State mark_{};
};

/// A new coefficient holding the residues (one per prime of the domain).
template <class I> [[nodiscard]] typename I::Coef::Value make_coef(const Residues& r) {
  if constexpr (Model<I>::kVector) {
    VGF c;
    c.v = new_Implement_VGF();
    for (std::uint32_t i = 0; i < size_of_vectors; ++i)
      c.v[i] = static_cast<std::uint32_t>(r.at(i));
    return c;
  } else {
    return static_cast<GFC>(r.at(0));
  }
}
/// The same value modulo every prime.
template <class I> [[nodiscard]] typename I::Coef::Value make_coef(std::uint64_t v) {
  if constexpr (Model<I>::kVector) {
    Residues r;
    for (std::uint32_t i = 0; i < size_of_vectors; ++i)
      r.push_back(v % VGF::_prime[i]);
    return make_coef<I>(r);
  } else {
    return static_cast<GFC>(v % static_cast<std::uint64_t>(MAGIC));
  }
}
template <class I> [[nodiscard]] Residues residues_of(typename I::Coef::Value c) {
  if constexpr (Model<I>::kVector)
    return Residues(c.v, c.v + size_of_vectors);
  else
    return {c};
}

/// Exponent words holding e (x0 ... x(n-1)).
template <class I> void put_exponents(qov::fam::ExpWord* m, const ref::Exps& e) {
  I::Exp::set_one(m);
  for (std::size_t i = 0; i < e.size(); ++i)
    I::Exp::put(m, static_cast<std::uint32_t>(e[i]), static_cast<std::uint32_t>(i));
}
template <class I> [[nodiscard]] ref::Exps exponents_of(const qov::fam::ExpWord* m) {
  ref::Exps e(I::Exp::nvars());
  for (std::uint32_t i = 0; i < I::Exp::nvars(); ++i)
    e[i] = static_cast<int>(I::Exp::get(m, i));
  return e;
}
/// A monomial as its own buffer of words, for the operations that take an exponent vector.
template <class I> [[nodiscard]] std::vector<qov::fam::ExpWord> monomial(const ref::Exps& e) {
  std::vector<qov::fam::ExpWord> m(std::max<std::uint32_t>(I::state_.last_Objet, 1));
  put_exponents<I>(m.data(), e);
  return m;
}

/// A chain holding the terms in the given order, node by node (no family arithmetic).
template <class I> [[nodiscard]] typename I::Node* chain(const std::vector<ModelTerm>& terms) {
  typename I::Node* first = nullptr;
  typename I::Node** link = &first;
  for (const auto& [e, r] : terms) {
    typename I::Node* t = FamilyNames<I>::new_();
    t->coef = make_coef<I>(r);
    put_exponents<I>(t->exp(), e);
    *link = t;
    link = &t->next;
  }
  *link = nullptr;
  return first;
}

/// The terms sorted decreasing in the reference order and made distinct (repeats summed per
/// prime, terms zero modulo every prime dropped).
template <class I>
[[nodiscard]] std::vector<ModelTerm> canonical_terms(const ModelDomain<I>& d,
                                                     std::vector<ModelTerm> terms) {
  const ref::Order o = d.order();
  std::sort(terms.begin(), terms.end(),
            [&](const ModelTerm& a, const ModelTerm& b) { return o.greater(a.first, b.first); });
  std::vector<ModelTerm> out;
  for (auto& t : terms) {
    for (std::size_t i = 0; i < t.second.size(); ++i)
      t.second[i] %= d.fields()[i].p;
    if (!out.empty() && out.back().first == t.first) {
      for (std::size_t i = 0; i < t.second.size(); ++i)
        out.back().second[i] = d.fields()[i].add(out.back().second[i], t.second[i]);
    } else {
      out.push_back(t);
    }
  }
  std::erase_if(out, [](const ModelTerm& t) {
    return std::all_of(t.second.begin(), t.second.end(), [](std::uint64_t r) { return r == 0; });
  });
  return out;
}

/// A family polynomial from terms in any order.
template <class I>
[[nodiscard]] typename I::Node* build(const ModelDomain<I>& d, std::vector<ModelTerm> terms) {
  return chain<I>(canonical_terms(d, std::move(terms)));
}

/// The terms of a chain, as stored.
template <class I> [[nodiscard]] std::vector<ModelTerm> terms_of(const typename I::Node* p) {
  std::vector<ModelTerm> t;
  for (; p; p = p->next)
    t.emplace_back(exponents_of<I>(p->exp()), residues_of<I>(p->coef));
  return t;
}

/// The terms of a fixture polynomial (integer or rational coefficients), one residue per prime
/// of the domain.
template <class I, class Poly>
[[nodiscard]] std::vector<ModelTerm> residue_terms(const ModelDomain<I>& d, const Poly& f) {
  std::vector<ModelTerm> out;
  for (const auto& [e, c] : f.terms) {
    Residues r;
    for (const auto& k : d.fields()) {
      if constexpr (std::is_same_v<std::decay_t<decltype(c)>, mpq_class>)
        r.push_back(k.from_rational(c));
      else
        r.push_back(k.from(c));
    }
    out.emplace_back(e, r);
  }
  return out;
}

/// The chain as one reference polynomial per prime.
template <class I>
[[nodiscard]] ref::ResiduePolys to_ref(const ModelDomain<I>& d, const typename I::Node* p) {
  return ref::split_residues(d.fields(), d.order(), terms_of<I>(p));
}
template <class I>
[[nodiscard]] ref::ResiduePolys to_ref(const ModelDomain<I>& d,
                                       const std::vector<ModelTerm>& terms) {
  return ref::split_residues(d.fields(), d.order(), terms);
}

/// A family polynomial is well formed: strictly decreasing in the reference order and, when
/// nonzero_terms, without a term that is zero modulo every prime.
template <class I>
[[nodiscard]] ::testing::AssertionResult
well_formed(const ModelDomain<I>& d, const typename I::Node* p, bool nonzero_terms = true) {
  const auto terms = terms_of<I>(p);
  for (std::size_t k = 0; k < terms.size(); ++k) {
    if (k > 0 && !d.order().greater(terms[k - 1].first, terms[k].first))
      return ::testing::AssertionFailure() << "term " << k << " is not below term " << k - 1;
    const auto& r = terms[k].second;
    if (nonzero_terms && std::all_of(r.begin(), r.end(), [](std::uint64_t x) { return x == 0; }))
      return ::testing::AssertionFailure() << "term " << k << " is zero";
  }
  return ::testing::AssertionSuccess();
}

/// Random terms: count terms, exponents below bound, residues uniform below each prime.
template <class I>
[[nodiscard]] std::vector<ModelTerm> random_terms(const ModelDomain<I>& d, std::mt19937_64& rng,
                                                  std::size_t count, int bound) {
  std::vector<ModelTerm> t;
  for (std::size_t k = 0; k < count; ++k) {
    ref::Exps e(d.nvars());
    for (auto& x : e)
      x = static_cast<int>(rng() % static_cast<std::uint64_t>(bound));
    Residues r;
    for (const auto& f : d.fields())
      r.push_back(rng() % f.p);
    t.emplace_back(std::move(e), std::move(r));
  }
  return t;
}

/// Runs body(domain, rng) once per prime set of I, n variables, first block b1.
template <class I, class Body>
void for_each_prime_set(std::uint32_t n, std::uint32_t b1, Body body) {
  for (const Residues& primes : prime_sets<I>()) {
    SCOPED_TRACE(::testing::Message() << "primes " << ::testing::PrintToString(primes));
    ModelDomain<I> d(n, b1, primes);
    std::mt19937_64 rng(20261218 + primes[0]);
    body(d, rng);
  }
}

/// x^a * x^b.
inline ref::Exps exp_sum(const ref::Exps& a, const ref::Exps& b) {
  ref::Exps c(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    c[i] = a[i] + b[i];
  return c;
}

/// A term of a small test polynomial: exponents and one value for every residue (-1 is p - 1).
struct SmallTerm {
  ref::Exps e;
  std::int64_t c;
};
template <class I>
[[nodiscard]] std::vector<ModelTerm> terms(const ModelDomain<I>& d,
                                           const std::vector<SmallTerm>& t) {
  std::vector<ModelTerm> out;
  for (const SmallTerm& x : t) {
    Residues r;
    for (const auto& f : d.fields())
      r.push_back(x.c >= 0 ? static_cast<std::uint64_t>(x.c) % f.p
                           : f.p - static_cast<std::uint64_t>(-x.c) % f.p);
    out.emplace_back(x.e, r);
  }
  return out;
}
template <class I>
[[nodiscard]] typename I::Node* poly(const ModelDomain<I>& d, const std::vector<SmallTerm>& t) {
  return build(d, terms(d, t));
}

/// Free term nodes (block pools) or, in the pool-debug mode, minus the nodes handed out: equal
/// before and after an operation exactly when it gave back every node it did not keep.
template <class I> [[nodiscard]] std::int64_t free_terms() {
  if (!pools_use_blocks())
    return -static_cast<std::int64_t>(qov::fam::debug_live(&qov::fam::TermPool<I>::state()));
  FILE* saved = log_output;
  FILE* sink = std::fopen("/dev/null", "w");
  log_output = sink;
  const std::uint32_t n = FamilyNames<I>::how_much_();
  log_output = saved;
  std::fclose(sink);
  return n;
}

/// Nodes of a chain (for the conservation counts).
template <class I> [[nodiscard]] std::int64_t length(const typename I::Node* p) {
  std::int64_t n = 0;
  for (; p; p = p->next)
    ++n;
  return n;
}

} // namespace qov::test
