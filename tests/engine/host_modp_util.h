// Test fixture of the prime-field host entries: a computation opened through qov_gbasis_init,
// sending and reading polynomials through the plain C entries; for the entries of both builds,
// the compute entries' arguments and the check of a raised error.
#pragma once

#include "qov_host.h"

#include "call_qov.h"
#include "engine/core/engine_state.h"
#include "engine/host/staging.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qov::test {

using Args = std::vector<OlvexValue>;

inline OlvexValue i(std::int64_t v) {
  return olvex::integer(v);
}

/// The twelve compute arguments: names T, N1, NB, then 0, sink 0, step -1, block 0,
/// restriction 0, the mode text, 0, 0 and the option table (default {4, 0, 0, 0}).
inline Args compute_args(const std::string& mode = "QOV_COMPUTE_GBASIS",
                         OlvexValue options = nullptr) {
  if (!options)
    options = olvex::int32_table({4, 0, 0, 0});
  return {olvex::name("T"),
          olvex::name("N1"),
          olvex::name("NB"),
          i(0),
          i(0),
          i(-1),
          i(0),
          i(0),
          olvex::string(mode),
          i(0),
          i(0),
          options};
}

/// Expects the call raised text with the given values (their printed forms).
inline void expect_raised(const olvex::CallResult& r, const std::string& text,
                          const std::vector<std::string>& values = {}) {
  ASSERT_TRUE(r.raised) << "answered " << (r.value ? olvex::to_text(r.value) : "nothing");
  EXPECT_EQ(r.error, text);
  std::vector<std::string> got;
  for (OlvexValue v : r.values)
    got.push_back(olvex::to_text(v));
  EXPECT_EQ(got, values);
}

/// One term read back: exponents and residue.
struct Term {
  std::vector<std::int32_t> exponents;
  std::int32_t coefficient;
  bool operator==(const Term&) const = default;
};
using Terms = std::vector<Term>;

class HostModp : public ::testing::Test {
protected:
  void SetUp() override {
    olvex::reset();
    init(2, 0, 65521);
  }
  void init(std::int32_t b1, std::int32_t b2, std::int32_t p) {
    nvars_ = b1 + b2;
    const olvex::CallResult r = olvex::call(qov_gbasis_init, {i(b1), i(b2), i(0), i(p), i(0)});
    ASSERT_TRUE(r.returned()) << r.error;
  }
  /// Sends one polynomial: the exponents of each term and the coefficients.
  int send(const std::vector<std::vector<std::int32_t>>& exponents,
           const std::vector<std::int32_t>& coefficients) {
    std::vector<std::int32_t> flat;
    for (const auto& e : exponents)
      flat.insert(flat.end(), e.begin(), e.end());
    return qov_send_poly(nvars_, static_cast<std::int32_t>(coefficients.size()), flat.data(),
                         coefficients.data());
  }
  /// Staged entry k, read through qov_receive_poly with its own term count.
  Terms read(std::int32_t k, std::int32_t terms) {
    std::vector<std::int32_t> e(static_cast<std::size_t>(terms * nvars_) + 1), c(terms + 1);
    if (qov_receive_poly(k, nvars_, terms, e.data(), c.data(), nullptr) != 1)
      return {{{-1}, -1}};
    Terms out;
    for (std::int32_t j = 0; j < terms; ++j)
      out.push_back({{e.begin() + j * nvars_, e.begin() + (j + 1) * nvars_}, c[j]});
    return out;
  }
  Terms read(std::int32_t k) {
    const auto& s = qov::g_staging<qov::ModpBuild>;
    if (k < 0 || k >= qov::staging_memory<qov::ModpBuild>.global_nb)
      return {{{-1}, -1}};
    return read(k, static_cast<std::int32_t>(Qov_nb_terms(static_cast<::Dpol>(s.base[k]))));
  }
  std::int32_t nvars_ = 0;
};

} // namespace qov::test
