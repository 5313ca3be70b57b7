// A prime-field computation driven only through the public interface: set-up, staging of
// reference polynomials term by term, Qov_groebner, and reading the results back as reference
// polynomials.  Used by the basis tests and the benchmark of whole systems.
#pragma once

#include "call_qov.h"

#include "tests/support/ref_poly.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qov_test {

using RefPoly = qov::ref::Poly<qov::ref::Zp>;

/// Names x1, x2, ... that stay alive for the session (the engine keeps the pointers).
class ModpSession {
public:
  ModpSession(std::uint32_t prime, std::uint32_t nvars, std::uint32_t block1)
      : prime_(prime), nvars_(nvars), block1_(block1) {
    for (std::uint32_t k = 0; k < nvars; ++k)
      names_.push_back("x" + std::to_string(k + 1));
    for (std::string& s : names_)
      name_ptrs_.push_back(s.data());
    name_ptrs_.push_back(nullptr);
    Qov_reset_memory();
    Qov_init_urgent(2, 1, "DRLDRL", 100000, 0);
    Qov_init(1, 0, 0, nullptr);
    const std::uint32_t primes[] = {prime};
    Qov_reset_coeffs(1, primes);
    Qov_reset_expos(block1, nvars - block1, name_ptrs_.data());
  }
  ModpSession(const ModpSession&) = delete;
  ModpSession& operator=(const ModpSession&) = delete;
  ~ModpSession() { Qov_reset_memory(); }

  [[nodiscard]] qov::ref::Zp field() const { return {prime_}; }
  [[nodiscard]] qov::ref::Order order() const {
    return {static_cast<int>(nvars_), static_cast<int>(block1_)};
  }
  [[nodiscard]] const std::vector<std::string>& names() const { return names_; }

  /// Stages f (coefficients reduced modulo the prime) the way the host's send does.
  void stage(const qov::ref::IntPoly& f) {
    const auto t = static_cast<UI32>(f.terms.size());
    Dpol d = Qov_creat_poly(t);
    std::vector<I32> e(nvars_);
    for (UI32 i = 0; i < t; ++i) {
      for (std::uint32_t k = 0; k < nvars_; ++k)
        e[k] = f.terms[i].first[k];
      Qov_set_expos2(d, i, e.data(), nvars_);
      mpz_class r = f.terms[i].second % prime_;
      if (r < 0)
        r += prime_;
      Qov_set_coeff_I32(d, i, static_cast<I32>(r.get_si()));
    }
    Qov_full_sort_poly2(d);
    staged_.push_back(d);
  }
  void stage_all(const std::vector<qov::ref::IntPoly>& system) {
    for (const auto& f : system)
      stage(f);
  }

  /// Runs Qov_groebner on everything staged; the results become the staged polynomials, as the
  /// host's compute entry does.  Answers the count.
  int compute(std::int32_t restriction = 0, std::int32_t index = 0, double* seconds = nullptr) {
    sQOV_Comp_Desc options{1, 0, 0, 0, index, 0, 0};
    results_.assign(100000, nullptr);
    double time = 0;
    const int count = Qov_groebner(staged_.data(), static_cast<UI32>(staged_.size()),
                                   results_.data(), 0, 0, &time, 0, 0, restriction, &options);
    if (seconds)
      *seconds = time;
    results_.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    staged_ = results_;
    return count;
  }

  /// The results of the last compute, read through the exporter, terms in the engine's order.
  [[nodiscard]] std::vector<qov::ref::IntPoly> exported() const {
    std::vector<qov::ref::IntPoly> out;
    for (Dpol d : results_) {
      const UI32 t = Qov_nb_terms(d);
      std::vector<I32> e(static_cast<std::size_t>(t) * nvars_), c(t);
      qov::ref::IntPoly f;
      if (Qov_export_poly(nvars_, t, e.data(), c.data(), d) == 1)
        for (UI32 j = 0; j < t; ++j)
          f.terms.emplace_back(qov::ref::Exps(e.begin() + j * nvars_, e.begin() + (j + 1) * nvars_),
                               mpz_class(c[j]));
      out.push_back(std::move(f));
    }
    return out;
  }
  /// The same as reference polynomials modulo the prime.
  [[nodiscard]] std::vector<RefPoly> results() const {
    std::vector<RefPoly> out;
    for (const auto& f : exported())
      out.push_back(qov::ref::convert(field(), order(), f));
    return out;
  }
  [[nodiscard]] const std::vector<Dpol>& result_handles() const { return results_; }

private:
  std::uint32_t prime_, nvars_, block1_;
  std::vector<std::string> names_;
  std::vector<char*> name_ptrs_;
  std::vector<Dpol> staged_;
  std::vector<Dpol> results_;
};

} // namespace qov_test
