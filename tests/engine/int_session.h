// A computation over the rationals driven through the public interface: set-up, staging of
// integer reference polynomials term by term, Qov_int_groebner inside a host call, and reading
// the integer results back.  Used by the driver tests and the benchmark of whole systems.
#pragma once

#include <gmpxx.h> // before call_qov.h: its GMP entry points need gmp.h

#include "call_qov.h"

#include "olvex/harness.h"
#include "tests/support/ref_poly.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qov_test {

/// The options record with the compute code 1 and the given offset rule.
inline sQOV_Comp_Desc gbasis_options(std::int32_t off = 0) {
  return sQOV_Comp_Desc{QOV_COMPUTE_GBASIS, 0, 0, off, 0, 0, 0};
}

/// One call's arguments besides the inputs.
struct IntCall {
  sQOV_Comp_Desc options = gbasis_options();
  std::int32_t step = -1;
  std::int32_t strong = 1;
  std::int32_t pass_block = 0;
  std::int32_t final_restriction = 0;
};

class IntSession {
public:
  IntSession(std::uint32_t nvars, std::uint32_t block1) : nvars_(nvars), block1_(block1) {
    for (std::uint32_t k = 0; k < nvars; ++k)
      names_.push_back("x" + std::to_string(k + 1));
    for (std::string& s : names_)
      name_ptrs_.push_back(s.data());
    name_ptrs_.push_back(nullptr);
    Qov_int_reset_memory();
    Qov_int_init_urgent(4, 2, "DRLDRL", 100000, 0);
    Qov_int_init(1, 0, 0, nullptr);
    Qov_int_reset_coeffs(1);
    Qov_int_reset_expos(block1, nvars - block1, name_ptrs_.data());
  }
  IntSession(const IntSession&) = delete;
  IntSession& operator=(const IntSession&) = delete;
  ~IntSession() { Qov_int_reset_memory(); }

  [[nodiscard]] qov::ref::Order order() const {
    return {static_cast<int>(nvars_), static_cast<int>(block1_)};
  }

  /// Stages f with its integer coefficients, as the host's send does.
  void stage(const qov::ref::IntPoly& f) {
    const auto t = static_cast<UI32>(f.terms.size());
    Dpol_INT d = Qov_int_creat_poly(t);
    std::vector<I32> e(nvars_);
    for (UI32 i = 0; i < t; ++i) {
      for (std::uint32_t k = 0; k < nvars_; ++k)
        e[k] = f.terms[i].first[k];
      Qov_int_set_expos2(d, i, e.data(), nvars_);
      Qov_int_set_coeff_gmp(d, i, f.terms[i].second.get_mpz_t());
    }
    Qov_int_full_sort_poly2(d);
    staged_.push_back(d);
  }
  void stage_all(const std::vector<qov::ref::IntPoly>& system) {
    for (const auto& f : system)
      stage(f);
  }

  /// Runs Qov_int_groebner on everything staged inside a host call; the results become the
  /// staged polynomials.  Answers the host call's outcome; count() has the answer.
  olvex::CallResult compute(IntCall c = {}) {
    results_.assign(100000, nullptr);
    count_ = -1;
    olvex::CallResult r = olvex::call_direct([&] {
      count_ = Qov_int_groebner(staged_.data(), static_cast<UI32>(staged_.size()), results_.data(),
                                c.strong, c.pass_block, &seconds_, 0, c.step, c.final_restriction,
                                &c.options);
    });
    results_.resize(static_cast<std::size_t>(count_ > 0 ? count_ : 0));
    if (r.returned())
      staged_ = results_;
    return r;
  }
  /// Forgets the staged polynomials (their records stay in the engine's zones).
  void clear_staged() { staged_.clear(); }
  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] const std::vector<Dpol_INT>& staged() const { return staged_; }
  [[nodiscard]] double seconds() const { return seconds_; }

  /// The results of the last compute, terms in the engine's order.
  [[nodiscard]] std::vector<qov::ref::IntPoly> results() const {
    std::vector<qov::ref::IntPoly> out;
    for (Dpol_INT d : results_) {
      const UI32 t = Qov_int_nb_terms(d);
      std::vector<I32> e(static_cast<std::size_t>(t) * nvars_ + 1);
      qov::ref::IntPoly f;
      mpz_ptr* refs = Qov_int_export_poly_INT_gmp(nvars_, t, e.data(), d);
      for (UI32 j = 0; refs && j < t; ++j)
        f.terms.emplace_back(qov::ref::Exps(e.begin() + j * nvars_, e.begin() + (j + 1) * nvars_),
                             mpz_class(refs[j]));
      out.push_back(std::move(f));
    }
    return out;
  }

private:
  std::uint32_t nvars_, block1_;
  std::vector<std::string> names_;
  std::vector<char*> name_ptrs_;
  std::vector<Dpol_INT> staged_;
  std::vector<Dpol_INT> results_;
  int count_ = -1;
  double seconds_ = 0;
};

} // namespace qov_test
