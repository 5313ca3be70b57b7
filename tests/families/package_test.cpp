// Set-up of a family (init_ once, WZ_MAX_COEF, set_), its status report, sentinel heads and ids,
// the switches, the accessors and measures, and the stubs.
#include "tests/families/family_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qov::test {
namespace {

// An alias rather than a new class, so this suite and the death-test suite further down share one
// fixture while keeping separate names in the test output.
template <class I> using FamilyPackage = FamilyTest<I>;
TYPED_TEST_SUITE(FamilyPackage, Families, FamilyTypeNames);

TYPED_TEST(FamilyPackage, StatusReport) {
  using N = FamilyNames<TypeParam>;
  const std::string f = TypeParam::kNames.family;
  const std::string coef = TypeParam::Coef::kName;
  // A reference to the global pointer, not a copy: clearing it below and putting the saved handler
  // back both act on the global itself.
  void (*&coef_handler)() = coef == "VGF" ? VGF_handler : GFC_handler;
  void (*saved)() = coef_handler;
  coef_handler = nullptr;
  const bool blocks = pools_use_blocks();
  // With block pools the report shows one block with 49999 of its 50000 elements free; without
  // them both counts are 0. The element size depends on the family, 32 or 24.
  const std::string pool_line =
      "Nb block " + f + " = " + (blocks ? "1" : "0") +
      ", Nb elts par block= 50000, taille elt= " + (f == "DMP__BigDexp__VGF" ? "32" : "24") +
      ",\n libre = 0 block(s) + " + (blocks ? "49999" : "0") + "\n";
  {
    RedirectStream log(log_output);
    ASSERT_NE(N::handler(), nullptr);
    N::handler()();
    EXPECT_EQ(log.text(), "Polynomes(" + f + ") a coef " + coef + "\n" + pool_line + "package " +
                              f + " non actif ou pas d'infos !\n");
  }
  {
    // The last line of the report follows this pointer: null gave the "non actif" text above, a
    // string is printed after the package name. Calling inter_info_ directly must give the same
    // leading lines as going through handler().
    TypeParam::state_.info_string = "reduction 3/7";
    RedirectStream log(log_output);
    N::inter_info_();
    EXPECT_EQ(log.text(), "Polynomes(" + f + ") a coef " + coef + "\n" + pool_line + "package " +
                              f + ": reduction 3/7\n");
  }
  coef_handler = saved;
}

// The expected ids 1 and 2 hold only if no head was made in this family state before the test.
TYPED_TEST(FamilyPackage, SentinelHeadsCountIdsFromOneAndAreFound) {
  using N = FamilyNames<TypeParam>;
  auto* p = N::new_();
  p->next = nullptr;
  auto* h1 = N::link_one_(p);
  auto* h2 = N::link_one_(nullptr);
  EXPECT_EQ(h1->next, p);
  EXPECT_EQ(h2->next, nullptr);
  EXPECT_EQ(h1->stats->id, 1u);
  EXPECT_EQ(h2->stats->id, 2u);
  // gensym_ reports the last id handed out without advancing it. It still answers 2 after
  // link_one_id, so an explicit id such as 77 leaves the counter alone.
  EXPECT_EQ(N::gensym_(), 2u);
  auto* h77 = N::link_one_id(nullptr, 77);
  EXPECT_EQ(h77->stats->id, 77u);
  EXPECT_EQ(N::gensym_(), 2u);

  auto* l = N::cons_List_(h1, N::cons_List_(h2, nullptr));
  auto* l2 = N::cons_List_(h77, nullptr);
  // A search returns the head itself, not its cell, and null when the id is absent: 77 is only in
  // l2. find_2 must succeed whichever of its two lists holds the id.
  EXPECT_EQ(N::find_(2, l), h2);
  EXPECT_EQ(N::find_(1, l), h1);
  EXPECT_EQ(N::find_(77, l), nullptr);
  EXPECT_EQ(N::find_(3, nullptr), nullptr);
  EXPECT_EQ(N::find_2(77, l, l2), h77);
  EXPECT_EQ(N::find_2(2, l2, l), h2);
  EXPECT_EQ(N::find_2(5, l, l2), nullptr);
}

TYPED_TEST(FamilyPackage, SwitchesAndAccessors) {
  using N = FamilyNames<TypeParam>;
  auto& s = TypeParam::state_;
  EXPECT_EQ(s.have_sentinelle, 1);
  N::no_sentinelle_();
  EXPECT_EQ(s.have_sentinelle, 0);
  N::sentinelle_();
  EXPECT_EQ(s.have_sentinelle, 1);
  // print_coef_ returns the setting it replaces, so the calls give 1 and then 0; memo_print_coef_
  // reads the current one.
  EXPECT_EQ(N::print_coef_(0), 1);
  EXPECT_EQ(N::print_coef_(1), 0);
  EXPECT_EQ(N::memo_print_coef_(), 1);

  auto* p = N::new_();
  p->next = N::new_();
  p->next->next = nullptr;
  // The second cell holds the zero polynomial (null), which the size checks below must tell apart
  // from an absent list: size_first_List_ gives 0 for the first and 0xFFFFFFFF for the second.
  auto* l = N::cons_List_(p, N::cons_List_(nullptr, nullptr));
  EXPECT_EQ(N::first_List_(l), p);
  EXPECT_EQ(N::rest_List_1(l), l->next);
  EXPECT_EQ(N::safe_rest_List_(l), l->next);
  EXPECT_EQ(N::safe_rest_List_(nullptr), nullptr);
  EXPECT_EQ(N::rest_1(p), p->next);
  // The coefficient type differs between families and may be a struct around a pointer, so a raw
  // pattern is stored and compared bytewise over sizeof c. The pattern is never dereferenced.
  p->slot = 0x1234;
  const auto c = N::lc_(p);
  EXPECT_EQ(std::memcmp(&c, &p->slot, sizeof c), 0);
  EXPECT_EQ(N::size_first_List_(l), 2u);
  EXPECT_EQ(N::size_first_List_(l->next), 0u);
  EXPECT_EQ(N::size_first_List_(nullptr), 0xFFFFFFFFu);
  // size_p is not a length: it gives 1 for this chain of two nodes, where size_first_List_ counts
  // 2.
  EXPECT_EQ(N::size_p(p), 1);
  EXPECT_EQ(N::size_p(nullptr), 0);
  EXPECT_EQ(N::size_l(l), 1);
  EXPECT_EQ(N::size_l(l->next), 0);
  EXPECT_EQ(N::size_l(nullptr), 0);
}

TYPED_TEST(FamilyPackage, SparseDimensionGivesTheGatheredMonomialsBack) {
  using N = FamilyNames<TypeParam>;
  RedirectStream quiet(log_output);
  // Read before the three nodes are taken, so that equality at the end proves all of them went
  // back to the pool.
  const std::uint32_t free_before = N::how_much_();
  // Bound by reference so that the chain is stored in the family state, and the reset to null is
  // seen there after the call.
  auto*& monoms = TypeParam::state_.memo_all_monoms;
  monoms = N::new_();
  monoms->next = N::new_();
  monoms->next->next = N::new_();
  monoms->next->next->next = nullptr;
  EXPECT_EQ(N::compute_sparse_dim_(), 3u);
  EXPECT_EQ(monoms, nullptr);
  EXPECT_EQ(N::how_much_(), free_before);
  EXPECT_EQ(N::compute_sparse_dim_(), 0u);
}

TYPED_TEST(FamilyPackage, Stubs) {
  using N = FamilyNames<TypeParam>;
  auto* p = N::new_();
  p->next = nullptr;
  // The square-free stubs answer null even for a nonzero argument; the void ones below need only
  // return, the list ones also on null.
  EXPECT_EQ(N::sqfr_(p), nullptr);
  EXPECT_EQ(N::sqfr_radical_(p), nullptr);
  EXPECT_EQ(N::uspensky_p(p), 0);
  N::info_factors_();
  N::integrite_p(p);
  N::integrite_l(nullptr);
  N::integrite_garb_l(nullptr);
}

// Googletest runs suites whose names end in DeathTest before the others, hence the separate name
// over the same fixture.
template <class I> using FamilyPackageDeathTest = FamilyTest<I>;
TYPED_TEST_SUITE(FamilyPackageDeathTest, Families, FamilyTypeNames);

TYPED_TEST(FamilyPackageDeathTest, FactoringIsNotCompiled) {
  using N = FamilyNames<TypeParam>;
  QOV_EXPECT_WZ_FATAL((void)N::ntl_factor_p(nullptr, 1), "NTL not compiled\n");
}

// init_ reads WZ_MAX_COEF at its first call only (shown in a child, which owns its environment).
TYPED_TEST(FamilyPackageDeathTest, ASecondInitReadsTheEnvironmentNoMore) {
  using N = FamilyNames<TypeParam>;
  // The child reports through its exit status, 0 only if 1234 was read first and survived the
  // second init_ with 99 in the environment. The reset comes first so that the next init_ counts
  // as a first call.
  EXPECT_EXIT(
      {
        reset_family<TypeParam>();
        setenv("WZ_MAX_COEF", "1234", 1);
        N::init_();
        const bool first = N::MAX_COEF_() == 1234;
        setenv("WZ_MAX_COEF", "99", 1);
        N::init_();
        std::exit(first && N::MAX_COEF_() == 1234 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Each value needs its own child because init_ reads the variable once per set-up. The cases cover
// both sides of the upper bound, zero, a negative number, text without digits, and "12abc", where
// the leading 12 is accepted without a warning.
TYPED_TEST(FamilyPackageDeathTest, MaxCoefValues) {
  using N = FamilyNames<TypeParam>;
  struct Case {
    const char* text; // null: unset
    std::size_t capacity;
    // When false, init_ must write nothing at all to the log.
    bool warns;
  };
  for (const Case& c :
       {Case{nullptr, 600000, false}, Case{"1000", 1000, false}, Case{"67108864", 67108864, false},
        Case{"67108865", 600000, true}, Case{"0", 600000, true}, Case{"-5", 600000, true},
        Case{"many", 600000, true}, Case{"12abc", 12, false}}) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    // Also built for the unset case, where it goes unused because no warning is expected there.
    const std::string warning = std::string("#C Warning: WZ_MAX_COEF=\"") + (c.text ? c.text : "") +
                                "\" is not a capacity from 1 to 67108864: 600000 used\n";
    EXPECT_EXIT(
        {
          reset_family<TypeParam>();
          if (c.text)
            setenv("WZ_MAX_COEF", c.text, 1);
          else
            unsetenv("WZ_MAX_COEF");
          RedirectStream log(log_output);
          N::init_();
          const std::string text = log.text();
          const bool ok = N::MAX_COEF_() == c.capacity && (c.warns ? text == warning : text == "");
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

} // namespace
} // namespace qov::test
