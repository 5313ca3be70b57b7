// Test support of the SUGAR loop: a build set up over chosen primes (the family, the pair pool and
// the package state fresh), systems and bases read from the fixtures and turned into family
// lists, results turned into one reference basis per prime, and the captured text of a run.
#pragma once

#include "algorithms/sugar.h"
#include "algorithms/sugar_loop.h"
#include "tests/families/poly_model.h"
#include "tests/support/memory_stream.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace qov::test {

/// A build of n variables (first block b1) over the primes, with the SUGAR package fresh and
/// quiet options restored afterwards.
template <class F> class SugarSession {
public:
  SugarSession(std::uint32_t n, std::uint32_t b1, const Residues& primes)
      : domain_((want_quiet_at_set(), n), b1, primes) {
    want_quiet = saved_quiet_;
    qov::sugar::pairs_state<F> = {};
    qov::sugar::sugar_state<F> = {};
    qov::sugar::Pairs<F>::create();
  }
  ~SugarSession() {
    qov::sugar::close_history<F>();
    qov::sugar::pairs_state<F> = {};
    qov::sugar::sugar_state<F> = {};
  }
  SugarSession(const SugarSession&) = delete;
  SugarSession& operator=(const SugarSession&) = delete;

  [[nodiscard]] const ModelDomain<F>& domain() const { return domain_; }

  /// A family list of the polynomials, in their order (integer coefficients reduced by each
  /// prime).
  [[nodiscard]] typename F::List* list(const std::vector<ref::IntPoly>& polys) const {
    typename F::List* head = nullptr;
    typename F::List** link = &head;
    for (const ref::IntPoly& f : polys) {
      std::vector<ModelTerm> terms;
      for (const auto& [e, c] : f.terms) {
        Residues r;
        for (const ref::Zp& k : domain_.fields())
          r.push_back(k.from(c));
        terms.emplace_back(e, r);
      }
      auto* cell = qov::fam::Pool<F, typename F::List>::take();
      cell->element = build<F>(domain_, terms);
      cell->next = nullptr;
      *link = cell;
      link = &cell->next;
    }
    return head;
  }
  [[nodiscard]] typename F::List* list(const std::vector<std::string>& texts,
                                       const std::vector<std::string>& vars) const {
    std::vector<ref::IntPoly> polys;
    for (const std::string& t : texts)
      polys.push_back(ref::parse_poly(t, vars));
    return list(polys);
  }

  /// The polynomials of a list (headed when headed is set) as one reference basis per prime.
  [[nodiscard]] std::vector<std::vector<ref::Poly<ref::Zp>>> bases(const typename F::List* l,
                                                                   bool headed) const {
    std::vector<std::vector<ref::Poly<ref::Zp>>> out(domain_.fields().size());
    for (; l; l = l->next) {
      const ref::ResiduePolys r = to_ref<F>(domain_, headed ? l->element->next : l->element);
      for (std::size_t k = 0; k < r.size(); ++k)
        out[k].push_back(r[k]);
    }
    return out;
  }

private:
  /// The family's block notices are left out of the tests' output.
  int want_quiet_at_set() {
    saved_quiet_ = want_quiet;
    want_quiet = 1;
    return 0;
  }
  int saved_quiet_ = 0;
  ModelDomain<F> domain_;
};

/// The text with every timing "(S.SS sec)" written "(T sec)".
inline std::string masked(const std::string& text) {
  const auto digit = [&](std::size_t at) {
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0;
  };
  std::string out;
  for (std::size_t k = 0; k < text.size();) {
    std::size_t e = k + 1;
    while (text[k] == '(' && digit(e))
      ++e;
    if (e > k + 1 && e + 8 <= text.size() && text[e] == '.' && digit(e + 1) && digit(e + 2) &&
        text.compare(e + 3, 5, " sec)") == 0) {
      out += "(T sec)";
      k = e + 8;
    } else {
      out += text[k++];
    }
  }
  return out;
}

/// The number of times needle occurs in text.
inline std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

/// Sets an option flag for the scope.
using FlagScope = qov::rt::FlagScope;

/// Captures the log stream, the error stream and the plain-text printer for the scope.
class RunText {
public:
  RunText() : saved_fortran_(Fortran.stream) {
    log_.reset(new RedirectStream(log_output));
    err_.reset(new RedirectStream(wz_stderr));
    Fortran.stream = log_output;
  }
  ~RunText() { Fortran.stream = saved_fortran_; }
  RunText(const RunText&) = delete;
  RunText& operator=(const RunText&) = delete;

  [[nodiscard]] std::string log() { return log_->text(); }
  [[nodiscard]] std::string err() { return err_->text(); }

private:
  std::unique_ptr<RedirectStream> log_;
  std::unique_ptr<RedirectStream> err_;
  std::FILE* saved_fortran_;
};

} // namespace qov::test
