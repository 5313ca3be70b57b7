// Test fixture of the integer build's host entries: a computation opened through
// qov_int_gbasis_init, polynomials sent through both send entries and read back through
// qov_int_receive_poly, with the transfer format written and read independently of the engine.
#pragma once

#include "qov_host.h"

#include "call_qov.h"
#include "engine/core/engine_state.h"
#include "engine/host/staging.h"
#include "olvex/harness.h"
#include "tests/engine/host_modp_util.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qov::test {

using Words = std::vector<std::int32_t>;
using Exps = std::vector<std::int32_t>;

inline std::int32_t staged() {
  return qov::staging_memory<IntBuild>.global_nb;
}

/// An entry's call that must be refused: the raised text and values (their printed forms).
struct RefusedCall {
  const char* what;
  std::vector<OlvexValue> args;
  const char* text;
  std::vector<std::string> values;
};

/// Each call raises its text and values; the staging count is staged_after after each when
/// given (a refused call stages nothing and keeps what was staged).
inline void expect_refused(OlvexEntry entry, std::span<const RefusedCall> cases,
                           std::optional<std::int32_t> staged_after = std::nullopt) {
  for (const RefusedCall& c : cases) {
    SCOPED_TRACE(c.what);
    expect_raised(olvex::call(entry, c.args), c.text, c.values);
    if (staged_after) {
      EXPECT_EQ(staging_memory<IntBuild>.global_nb, *staged_after);
    }
  }
}

/// A name never used before in the process (host names live until the process ends).
inline OlvexValue fresh_name(const std::string& prefix) {
  static long count = 0;
  return olvex::name(prefix + "_" + std::to_string(++count));
}

/// The transfer format of c in exactly width words (width large enough).
inline Words encode(const mpz_class& c, std::size_t width) {
  Words w(width, 0);
  w[0] = sgn(c) < 0 ? -1 : 1;
  const mpz_class m = abs(c);
  std::size_t count = 0;
  mpz_export(w.data() + 1, &count, -1, sizeof(std::int32_t), 0, 0, m.get_mpz_t());
  EXPECT_LT(count, width);
  return w;
}

/// The coefficient in a row of the transfer format.
inline mpz_class decode(const std::int32_t* row, std::size_t width) {
  mpz_class m;
  mpz_import(m.get_mpz_t(), width - 1, -1, sizeof(std::int32_t), 0, 0, row + 1);
  return row[0] < 0 ? mpz_class(-m) : m;
}

/// One term: exponents and coefficient.
struct IntTerm {
  Exps exponents;
  mpz_class coefficient;
  bool operator==(const IntTerm&) const = default;
};
using IntTerms = std::vector<IntTerm>;

inline std::string show(const IntTerms& f) {
  std::string s;
  for (const IntTerm& t : f) {
    s += t.coefficient.get_str() + "*[";
    for (std::int32_t e : t.exponents)
      s += std::to_string(e) + " ";
    s += "] ";
  }
  return s;
}

class HostInt : public ::testing::Test {
protected:
  void SetUp() override {
    olvex::reset();
    init(2, 0);
  }
  void init(std::int32_t b1, std::int32_t b2) {
    nvars_ = b1 + b2;
    const olvex::CallResult r = olvex::call(qov_int_gbasis_init, {i(b1), i(b2), i(0), i(0)});
    ASSERT_TRUE(r.returned()) << r.error;
    EXPECT_EQ(olvex::to_text(r.value), "1");
  }
  /// The arguments of qov_int_send_poly for f with w words per coefficient.
  Args send_args(const IntTerms& f, std::int32_t w = 0) {
    if (w == 0)
      for (const IntTerm& t : f)
        w = std::max<std::int32_t>(
            w, static_cast<std::int32_t>(mpz_sizeinbase(t.coefficient.get_mpz_t(), 2) / 32 + 2));
    Words e, c;
    for (const IntTerm& t : f) {
      e.insert(e.end(), t.exponents.begin(), t.exponents.end());
      const Words words = encode(t.coefficient, static_cast<std::size_t>(std::max(w, 1)));
      c.insert(c.end(), words.begin(), words.end());
    }
    return {i(std::max(w, 1)), i(nvars_), i(static_cast<std::int64_t>(f.size())),
            olvex::int32_table(e), olvex::int32_table(c)};
  }
  olvex::CallResult send(const IntTerms& f) { return olvex::call(qov_int_send_poly, send_args(f)); }
  /// The arguments of qov_int_send_poly_gmp for f.
  Args send_gmp_args(const IntTerms& f) {
    Words e;
    std::vector<OlvexValue> coefficients;
    for (const IntTerm& t : f) {
      e.insert(e.end(), t.exponents.begin(), t.exponents.end());
      coefficients.push_back(olvex::integer(t.coefficient.get_str()));
    }
    OlvexValue list = olvex::list({});
    if (!coefficients.empty()) {
      list = OlvexListAlloc(olvex::kernel(), static_cast<long>(coefficients.size()));
      for (std::size_t k = 0; k < coefficients.size(); ++k)
        OlvexListAssign(olvex::kernel(), list, static_cast<long>(k + 1), coefficients[k]);
    }
    return {i(nvars_), i(static_cast<std::int64_t>(f.size())), olvex::int32_table(e), list};
  }
  /// IntTerm count of staged entry k.
  std::int32_t terms_of(std::int32_t k) {
    return static_cast<std::int32_t>(
        Qov_int_nb_terms(static_cast<::Dpol>(qov::g_staging<IntBuild>.base[k])));
  }
  /// Entry k through qov_int_receive_poly; next is the name of argument 5.
  IntTerms receive(std::int32_t k, OlvexValue next = nullptr) {
    const std::int32_t t = terms_of(k);
    OlvexValue exponents = olvex::int32_table(Words(static_cast<std::size_t>(t * nvars_)));
    if (!next)
      next = fresh_name("next");
    const olvex::CallResult r =
        olvex::call(qov_int_receive_poly, {i(k), i(nvars_), i(t), exponents, next});
    EXPECT_TRUE(r.returned()) << r.error;
    if (!r.returned())
      return {};
    const auto bounds = olvex::table_bounds(r.value);
    EXPECT_EQ(bounds.size(), 2u);
    EXPECT_EQ(olvex::protect_count(r.value), 1);
    EXPECT_EQ(olvex::table_settings(r.value).order, OLVEX_RTABLE_ROW_MAJOR);
    const auto width = static_cast<std::size_t>(bounds[1].second);
    width_ = width;
    const auto rows = olvex::table_data(r.value);
    const auto e = olvex::table_data(exponents);
    IntTerms out;
    for (std::int32_t j = 0; j < t; ++j)
      out.push_back({{e.begin() + j * nvars_, e.begin() + (j + 1) * nvars_},
                     decode(rows.data() + j * width, width)});
    return out;
  }
  std::int32_t nvars_ = 0;
  std::size_t width_ = 0;
};

} // namespace qov::test
