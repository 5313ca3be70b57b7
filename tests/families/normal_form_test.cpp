// Normal forms through the one-step reduction against normal forms computed by another system:
// six polynomials modulo the reduced bases of katsura-4 (degree order, modulo 65521 and over Q),
// of katsura-4 in the lexicographic order (over Q) and of cyclic-5 in the two-block order with a
// first block of one (modulo 65521). The rational fixtures are reduced modulo two word primes in
// the residue-vector families; the prime-field family works modulo 65521.
#include "tests/families/poly_model.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qov::test {
namespace {

struct Case {
  const char* basis; ///< bases/NAME.txt, its normal forms in normal-forms/NAME.inputs-5.txt
  std::uint32_t b1;  ///< the first block of the prime-field family's order
};

template <class I> std::vector<Case> cases();
template <> std::vector<Case> cases<qov::fam::BigDexpVgf>() {
  return {{"katsura-4.q", 5}};
}
template <> std::vector<Case> cases<qov::fam::BigLexpVgf>() {
  return {{"katsura-4.lex.q", 5}};
}
template <> std::vector<Case> cases<qov::fam::DrldrlGfc>() {
  return {{"katsura-4.p65521", 5}, {"cyclic-5-block1.p65521", 1}};
}
template <class I> Residues primes() {
  if constexpr (Model<I>::kVector)
    return {kLargestWordPrime, 4294967279u};
  else
    return {65521};
}

template <class I> class FamilyNormalForm : public ::testing::Test {};
TYPED_TEST_SUITE(FamilyNormalForm, Families, FamilyTypeNames);

TYPED_TEST(FamilyNormalForm, FixtureNormalForms) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  const ref::PolyFile inputs = ref::read_fixture("normal-forms/inputs-5.txt");
  for (const Case& c : cases<I>()) {
    SCOPED_TRACE(c.basis);
    const ref::PolyFile basis = ref::read_fixture(std::string("bases/") + c.basis + ".txt");
    const ref::RatPolyFile forms = ref::read_rational_file(
        ref::data_path(std::string("fixtures/normal-forms/") + c.basis + ".inputs-5.txt"));
    ASSERT_EQ(basis.vars, inputs.vars);
    ASSERT_EQ(forms.vars, inputs.vars);
    ASSERT_EQ(forms.polys.size(), inputs.polys.size());
    ModelDomain<I> d(static_cast<std::uint32_t>(inputs.vars.size()), c.b1, primes<I>());
    typename I::List* l = nullptr;
    for (auto it = basis.polys.rbegin(); it != basis.polys.rend(); ++it)
      l = N::cons_List_(N::hMonic_(build(d, residue_terms(d, *it))), l);
    std::uint64_t steps = 0;
    for (std::size_t k = 0; k < inputs.polys.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "input " << k + 1);
      auto* nf = normal_form_by<I>(build(d, residue_terms(d, inputs.polys[k])), l, &steps);
      EXPECT_TRUE(well_formed(d, nf));
      EXPECT_EQ(to_ref(d, nf), to_ref(d, residue_terms(d, forms.polys[k])));
      EXPECT_EQ(I::state_.info_string, nullptr);
      N::kill_all_(nf);
    }
    EXPECT_GT(steps, 50u);
    N::kill_all_List_(l);
  }
}

} // namespace
} // namespace qov::test
