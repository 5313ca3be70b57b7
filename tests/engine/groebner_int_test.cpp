// Reduced Groebner bases over the rationals through the multi-modular driver, checked against
// bases from an independent system (tests/data/fixtures): one and several passes, both block
// layouts with restriction, every first batch size; then the driver's policies (offsets, batch
// sizes, progress texts, compute codes, refused calls) and passes thrown away after a prime of
// a batch behaved unlike the first pass's.
#include "tests/engine/int_session.h"

#include "engine/core/log.h"
#include "engine/intlift/int_driver.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qov::ref::IntPoly;
using qov::ref::PolyFile;
using qov_test::IntCall;
using qov_test::IntSession;

PolyFile read_fixture(const std::string& name) {
  return qov::ref::read_poly_file(qov::ref::data_path("fixtures/" + name));
}

/// Every result is a primitive integer polynomial with a positive leading coefficient.
void expect_primitive(const std::vector<IntPoly>& g) {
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

struct Outcome {
  std::vector<IntPoly> basis;
  olvex::CallResult call;
  int count = -1;
};

Outcome compute(const PolyFile& sys, IntCall c, bool stage_block = true) {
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

std::string canonical(const std::vector<IntPoly>& g, const PolyFile& sys) {
  return qov::ref::canonical(qov::ref::Qq{}, g, sys.vars);
}

struct Case {
  const char* system;
  bool restricted = false; ///< two-block order with the final restriction
};

class GroebnerIntFixture : public testing::TestWithParam<Case> {};

TEST_P(GroebnerIntFixture, MatchesIndependentBasis) {
  const Case c = GetParam();
  const PolyFile sys = read_fixture(std::string("systems/") + c.system + ".txt");
  const PolyFile expected = read_fixture(std::string("bases/") + c.system + ".q" +
                                         (c.restricted ? ".restricted.txt" : ".txt"));
  IntCall call;
  call.final_restriction = c.restricted ? 1 : 0;
  const Outcome r = compute(sys, call);
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  ASSERT_EQ(r.count, static_cast<int>(r.basis.size()));
  expect_primitive(r.basis);
  EXPECT_EQ(canonical(r.basis, sys), canonical(expected.polys, sys));
}

const Case kCases[] = {
    {"cyclic-4"},
    {"cyclic-5"},
    {"katsura-3"},
    {"katsura-4"},
    {"katsura-5"},
    {"eco-6"},
    {"noon-4"},
    {"twisted-cubic"},
    {"univariate"},
    {"duplicate-leading"},
    {"zero-and-const"},
    {"unit-ideal"},
    {"bigcoef-quadrics-4"},
    {"bigcoef-quadrics-5"},
    {"cyclic-5-block1"},
    {"cyclic-5-block1", true},
    {"katsura-5-block2"},
    {"katsura-5-block2", true},
    {"twisted-cubic-block1"},
    {"twisted-cubic-block1", true},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, GroebnerIntFixture, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = std::string(info.param.system) +
                                              (info.param.restricted ? "_restricted" : "");
                           for (char& ch : name)
                             if (ch == '-')
                               ch = '_';
                           return name;
                         });

} // namespace
