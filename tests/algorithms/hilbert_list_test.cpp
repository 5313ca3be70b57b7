// The series of a family list: create_stairs reads each polynomial's leading monomial through the
// family's exponent extraction; start_Hilbert, compute_Hilbert and hilbertFunction over lists
// built with the family pools, in both builds.
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "tests/algorithms/hilbert_test_util.h"

#include <string>

namespace qov::test {
namespace {

/// The family names of each build that the tests build lists with.
template <class B> struct FamilyOf;
template <> struct FamilyOf<qov::hilbert::IntHilbert> {
  using List = sList_DMP__BigDexp__VGF;
  static constexpr auto init = init_DMP__BigDexp__VGF;
  static constexpr auto set = set_DMP__BigDexp__VGF;
  static constexpr auto new_node = new_DMP__BigDexp__VGF;
  static constexpr auto clear = set_null_BigDexp;
  static constexpr auto store = ranger_BigDexp;
  static constexpr auto cons = cons_List_DMP__BigDexp__VGF;
  static constexpr auto kill = kill_all_List_DMP__BigDexp__VGF;
};
template <> struct FamilyOf<qov::hilbert::ModpHilbert> {
  using List = sList_DMP__DRLDRL__GFC;
  static constexpr auto init = init_DMP__DRLDRL__GFC;
  static constexpr auto set = set_DMP__DRLDRL__GFC;
  static constexpr auto new_node = new_DMP__DRLDRL__GFC;
  static constexpr auto clear = set_null_DRLDRL;
  static constexpr auto store = ranger_DRLDRL;
  static constexpr auto cons = cons_List_DMP__DRLDRL__GFC;
  static constexpr auto kill = kill_all_List_DMP__DRLDRL__GFC;
};

template <class B> class HilbertListTest : public HilbertTest<B> {
protected:
  using F = FamilyOf<B>;
  using List = typename F::List;
  /// A one-term polynomial x^m (the zero polynomial for no exponents) consed in front of l.
  static List* cons_monomial(const Monomial& m, List* l) {
    auto* p = m.empty() ? nullptr : F::new_node();
    if (p != nullptr) {
      p->next = nullptr;
      F::clear(p->exp());
      for (std::uint32_t i = 0; i < m.size(); ++i)
        F::store(p->exp(), m[i], i);
    }
    return F::cons(p, l);
  }
  /// The list holding the monomials in this order (cons pushes on the front).
  static List* list(const std::vector<Monomial>& ms) {
    List* l = nullptr;
    for (auto m = ms.rbegin(); m != ms.rend(); ++m)
      l = cons_monomial(*m, l);
    return l;
  }
  /// Both blocks' variables in the first block unless b1 says otherwise.
  void use_family(std::uint32_t n, std::uint32_t b1 = 0) {
    F::init();
    F::set(n, b1 == 0 ? n : b1, 0);
    this->use_vars(n, b1);
  }
};
TYPED_TEST_SUITE(HilbertListTest, HilbertBuilds, HilbertBuildName);

TYPED_TEST(HilbertListTest, StairsHoldTheLeadingMonomialsInListOrder) {
  using F = typename TestFixture::F;
  // Two blocks in the prime-field build: the extraction knows where each variable sits.
  this->use_family(5, 2);
  const std::vector<Monomial> ms = {
      {0, 1, 0, 3, 0}, {2, 0, 1, 0, 0}, {0, 0, 0, 0, 7}, {1, 1, 1, 1, 1}};
  auto* l = this->list(ms);
  // A second term behind the leading one is not read.
  auto* lead = l->element;
  auto* tail = this->cons_monomial({9, 9, 9, 9, 9}, nullptr);
  lead->next = tail->element;
  tail->element = nullptr;
  auto* s = create_stairs(l);
  EXPECT_EQ(this->monomials(s, 5), ms);
  TestFixture::H::kill_all_stairs(s);
  EXPECT_EQ(create_stairs(static_cast<typename TestFixture::List*>(nullptr)), nullptr);
  F::kill(tail);
  F::kill(l);
}

TYPED_TEST(HilbertListTest, SeriesOfABasisList) {
  using H = typename TestFixture::H;
  this->use_family(3);
  auto* l = this->list({{1, 1, 0}, {1, 0, 1}, {0, 1, 1}});
  typename H::univarpoly* R = nullptr;
  std::int32_t dim = -1;
  std::int32_t deg = -1;
  auto* N = start_Hilbert(l, R, dim, deg);
  EXPECT_EQ(this->terms(N), (Terms{{0, 1}, {2, -3}, {3, 2}}));
  EXPECT_EQ(this->terms(R), (Terms{{0, 1}, {1, 2}}));
  EXPECT_EQ(dim, 1);
  EXPECT_EQ(deg, 3);
  EXPECT_EQ(H::pourf_h(), 1);
  EXPECT_EQ(H::pourf_v(), 0);
  H::kill_all_hilb(R);
  H::kill_all_hilb(N);

  // The forwarder of the main program and the dispatcher gives the same.
  R = nullptr;
  N = compute_Hilbert(l, R, dim, deg);
  EXPECT_EQ(this->terms(R), (Terms{{0, 1}, {1, 2}}));
  H::kill_all_hilb(R);
  H::kill_all_hilb(N);

  const std::int32_t hilb_free = H::size_hilb(H::alloc_hilb());
  const std::int32_t stairs_free = H::size_stairs(H::alloc_stairs());
  dim = deg = -1;
  hilbertFunction(l, dim, deg);
  EXPECT_EQ(dim, 1);
  EXPECT_EQ(deg, 3);
  EXPECT_EQ(H::size_hilb(H::alloc_hilb()), hilb_free) << "N and R are given back";
  EXPECT_EQ(H::size_stairs(H::alloc_stairs()), stairs_free);
  TestFixture::F::kill(l);

  // A null list leaves dim and deg; a constant first polynomial is the unit ideal.
  dim = deg = 42;
  hilbertFunction(static_cast<typename TestFixture::List*>(nullptr), dim, deg);
  EXPECT_EQ(dim, 42);
  EXPECT_EQ(deg, 42);
  auto* unit = this->list({{0, 0, 0}, {1, 0, 0}});
  R = reinterpret_cast<typename H::univarpoly*>(&dim);
  EXPECT_EQ(start_Hilbert(unit, R, dim, deg), nullptr);
  EXPECT_EQ(R, nullptr);
  EXPECT_EQ(dim, 0);
  EXPECT_EQ(deg, 0);
  TestFixture::F::kill(unit);
}

TYPED_TEST(HilbertListTest, ZeroPolynomialsGenerateNothing) {
  using H = typename TestFixture::H;
  this->use_family(2);
  auto* l = this->list({{}, {1, 1}, {}});
  typename H::univarpoly* R = nullptr;
  std::int32_t dim = 0;
  std::int32_t deg = 0;
  auto* N = start_Hilbert(l, R, dim, deg);
  EXPECT_EQ(this->terms(N), (Terms{{0, 1}, {2, -1}}));
  EXPECT_EQ(dim, 1);
  EXPECT_EQ(deg, 2);
  H::kill_all_hilb(R);
  H::kill_all_hilb(N);
  TestFixture::F::kill(l);
}

} // namespace
} // namespace qov::test
