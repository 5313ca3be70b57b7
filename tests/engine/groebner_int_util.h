// What the integer build's basis tests share: a computation staged through the public interface
// with the host printing its progress, and the checks of an integer basis (primitive results,
// the canonical text over the rationals).
#pragma once

#include "tests/engine/int_session.h"

#include "engine/base/glue.h"
#include "engine/core/log.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qov_test {

using qov::ref::IntPoly;
using qov::ref::PolyFile;

/// Every result is a primitive integer polynomial with a positive leading coefficient.
inline void expect_primitive(const std::vector<IntPoly>& g) {
  for (const IntPoly& f : g) {
    ASSERT_FALSE(f.terms.empty());
    EXPECT_GT(sgn(f.terms[0].second), 0);
    mpz_class content = 0;
    for (const auto& term : f.terms)
      content = gcd(content, term.second);
    EXPECT_EQ(content, 1);
  }
}

/// Sends the log sink to the host's printing for the scope (captured by the harness).
class HostPrinting {
public:
  HostPrinting() : saved_(Qov_verb_info) { Qov_verb_info = 4; }
  ~HostPrinting() { Qov_verb_info = saved_; }
  HostPrinting(const HostPrinting&) = delete;
  HostPrinting& operator=(const HostPrinting&) = delete;

private:
  int saved_;
};

/// One computation: the call's end, the count it answered and the results read back.
struct Outcome {
  std::vector<IntPoly> basis;
  olvex::CallResult call;
  int count = -1;
};

/// Stages sys (its first block when stage_block) in a new session and computes its basis.
inline Outcome compute(const PolyFile& sys, IntCall c, bool stage_block = true) {
  IntSession s(static_cast<std::uint32_t>(sys.vars.size()),
               stage_block ? static_cast<std::uint32_t>(sys.block1) : 0);
  s.stage_all(sys.polys);
  HostPrinting printing;
  Outcome r;
  r.call = s.compute(c);
  r.count = s.count();
  r.basis = s.results();
  return r;
}

/// The canonical text of an integer basis over the rationals.
inline std::string canonical(const std::vector<IntPoly>& g, const PolyFile& sys) {
  return qov::ref::canonical(qov::ref::Qq{}, g, sys.vars);
}

} // namespace qov_test
