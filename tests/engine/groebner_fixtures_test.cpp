// Reduced Groebner bases of both builds through the public interface, checked against the bases
// of an independent system (tests/data/fixtures): the same systems, both block layouts with the
// restriction, one typed suite over the builds. Each build adds its own checks: integer results
// are primitive; prime-field results are reduced and minimal, exported leading term first, and
// (on the smaller systems) the inputs and S-polynomials reduce to zero by plain reference
// arithmetic.
#include "engine/core/engine_state.h"
#include "engine/core/hash_table.h"
#include "tests/engine/groebner_int_util.h"
#include "tests/engine/int_session.h"
#include "tests/engine/modp_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using qov::ref::PolyFile;
using qov::ref::read_fixture;
using qov_test::RefPoly;

struct Case {
  const char* system;
  std::uint32_t prime = 0; ///< the prime-field build's prime
  bool restricted = false; ///< two-block order with the restriction flag
  bool properties = true;  ///< also the reference checks (slow on the larger systems)
};

/// The fixture names of a case: "systems/<system>.txt" and the expected basis, whose field tag
/// is "q" over the rationals and "p<prime>" modulo a prime.
struct Fixture {
  PolyFile sys;
  PolyFile expected;
  Fixture(const Case& c, const std::string& field)
      : sys(read_fixture(std::string("systems/") + c.system + ".txt")),
        expected(read_fixture(std::string("bases/") + c.system + "." + field +
                              (c.restricted ? ".restricted.txt" : ".txt"))) {}
};

/// Leading monomials of g pairwise not dividing each other.
bool is_minimal(const std::vector<RefPoly>& g) {
  for (std::size_t i = 0; i < g.size(); ++i)
    for (std::size_t j = 0; j < g.size(); ++j)
      if (i != j && qov::ref::divides(g[i].terms[0].first, g[j].terms[0].first))
        return false;
  return true;
}

struct IntBuildBases {
  static std::vector<Case> cases() {
    return {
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
        {"cyclic-5-block1", 0, true},
        {"katsura-5-block2"},
        {"katsura-5-block2", 0, true},
        {"twisted-cubic-block1"},
        {"twisted-cubic-block1", 0, true},
    };
  }
  static void check(const Case& c) {
    const Fixture f(c, "q");
    qov_test::IntCall call;
    call.final_restriction = c.restricted ? 1 : 0;
    const qov_test::Outcome r = qov_test::compute(f.sys, call);
    ASSERT_TRUE(r.call.returned()) << r.call.error;
    ASSERT_EQ(r.count, static_cast<int>(r.basis.size()));
    qov_test::expect_primitive(r.basis);
    EXPECT_EQ(qov_test::canonical(r.basis, f.sys), qov_test::canonical(f.expected.polys, f.sys));
  }
};

struct ModpBuildBases {
  static std::vector<Case> cases() {
    return {
        {"cyclic-4", 65521},
        {"cyclic-5", 65521},
        {"cyclic-5", 2},
        {"cyclic-6", 65521},
        {"katsura-3", 65521},
        {"katsura-4", 65521},
        {"katsura-5", 65521},
        {"katsura-5", 32003},
        {"katsura-5", 7},
        {"katsura-6", 65521, false, false},
        {"katsura-7", 65521, false, false},
        {"eco-6", 65521},
        {"eco-7", 65521, false, false},
        {"noon-4", 65521},
        {"noon-5", 65521, false, false},
        {"twisted-cubic", 65521},
        {"univariate", 65521},
        {"duplicate-leading", 65521},
        {"bigcoef-quadrics-4", 65521},
        {"bigcoef-quadrics-5", 65521},
        {"zero-and-const", 65521},
        {"unit-ideal", 65521},
        {"cyclic-5-block1", 65521},
        {"cyclic-5-block1", 65521, true},
        {"katsura-5-block2", 65521},
        {"katsura-5-block2", 65521, true},
        {"twisted-cubic-block1", 65521},
        {"twisted-cubic-block1", 65521, true},
        // Past the default column limit: the tables grow on demand.
        {"sparse-9-columns", 65521, false, false},
    };
  }
  static void check(const Case& c) {
    const Fixture f(c, "p" + std::to_string(c.prime));
    const auto n = static_cast<std::uint32_t>(f.sys.vars.size());
    qov_test::ModpSession s(c.prime, n, static_cast<std::uint32_t>(f.sys.block1));
    s.stage_all(f.sys.polys);
    // A system past the default column limit raises it for the session; the next cases start
    // from the default.
    auto& sizes = qov::hash_state<qov::ModpBuild>;
    const auto saved = sizes;
    const int count = s.compute(c.restricted ? 1 : 0);
    sizes = saved;
    const std::vector<RefPoly> g = s.results();
    ASSERT_EQ(count, static_cast<int>(g.size()));
    const auto k = s.field();
    EXPECT_EQ(qov::ref::canonical(k, g, f.sys.vars),
              qov::ref::canonical(k, f.expected.polys, f.sys.vars));
    EXPECT_TRUE(qov::ref::is_reduced(k, g));
    EXPECT_TRUE(is_minimal(g));
    // The exporter gives the leading term first, in the computation's order.
    const auto exported = s.exported();
    for (std::size_t i = 0; i < g.size(); ++i)
      EXPECT_EQ(exported[i].terms[0].first, g[i].terms[0].first);
    if (!c.restricted && c.properties) {
      std::vector<RefPoly> inputs;
      for (const auto& p : f.sys.polys)
        inputs.push_back(qov::ref::convert(k, s.order(), p));
      EXPECT_TRUE(qov::ref::reduces_to_zero(k, s.order(), inputs, g));
      EXPECT_TRUE(qov::ref::is_groebner(k, s.order(), g));
    }
  }
};

template <class B> class GroebnerFixtures : public testing::Test {};
using Builds = testing::Types<IntBuildBases, ModpBuildBases>;
struct BuildNames {
  template <class B> static std::string GetName(int) {
    return std::is_same_v<B, IntBuildBases> ? "Int" : "Modp";
  }
};
TYPED_TEST_SUITE(GroebnerFixtures, Builds, BuildNames);

TYPED_TEST(GroebnerFixtures, MatchesIndependentBasis) {
  for (const Case& c : TypeParam::cases()) {
    SCOPED_TRACE(std::string(c.system) + (c.prime ? " mod " + std::to_string(c.prime) : "") +
                 (c.restricted ? ", restricted" : ""));
    TypeParam::check(c);
  }
}

} // namespace
