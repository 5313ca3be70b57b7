// Coefficient gathering for the sliding compaction: overflow reports and retries, what each
// member gathers, and the end-to-end slide after a heap mark is restored.
#include "tests/families/io_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qov::test {
namespace {

using VgfFamilies = ::testing::Types<qov::fam::BigDexpVgf, qov::fam::BigLexpVgf>;

// Checks the members that gather pointers to live coefficient handles and move their vectors
// together. The sliding cases save a heap mark, allocate a dead vector and the survivors, restore
// the mark and then call a glisser member; the survivors must end up packed from the mark. handles
// returns pointers to the nodes' own coef fields, so expect_packed_from reads the addresses as the
// slide left them. Values are compared with a freshly built polynomial, built only after the
// slide.
template <class I> class Gather : public IoTest<I> {
protected:
  using P = typename I::Node*;
  /// A polynomial of n terms with coefficients base, base + 1, ... (in every residue).
  P poly(int n, std::uint32_t base) {
    Plain t;
    // Exponents fall from n to 1, so no two terms share a monomial and none is constant: poly(3,
    // 20) has coefficients 20, 21, 22 at exponents 3, 2, 1.
    for (int k = 0; k < n; ++k)
      t.push_back({this->c(base + static_cast<std::uint32_t>(k)),
                   {static_cast<std::uint32_t>(n - k), 0, 0}});
    return this->make(t);
  }
  static std::vector<VGF*> handles(P p) {
    std::vector<VGF*> h;
    for (; p; p = p->next)
      h.push_back(&p->coef);
    return h;
  }
  /// The handles' vectors lie one after another from the mark's top, in some order.
  static void expect_packed_from(const Garbage_State& mark, std::vector<VGF*> hs) {
    std::vector<char*> at;
    for (VGF* h : hs)
      at.push_back(reinterpret_cast<char*>(h->v));
    // Sorted because the packing order is left open; the k-th address must then be k vectors of 4
    // * size_of_vectors bytes above the mark, so a gap would show.
    std::sort(at.begin(), at.end());
    for (std::size_t k = 0; k < at.size(); ++k)
      EXPECT_EQ(at[k], mark.top + k * 4 * size_of_vectors) << k;
  }
  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }
};
TYPED_TEST_SUITE(Gather, VgfFamilies, FamilyTypeNames);

TYPED_TEST(Gather, OverflowIsReportedOnceThenRetriedAndTheCapacityIsKept) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  N::MAX_COEF_() = 6;
  const std::string text = std::string("Error: Trop d'entiers a glisser dans glisser_") +
                           I::kNames.family + "(VGF& a,VGF& b,VGF& c," + I::kNames.family + " p," +
                           I::kNames.family + " q) !\n";
  // The second round shows that the enlarged capacity was not stored: had the limit become 12,
  // nothing would be logged and count would be 0.
  for (int call = 0; call < 2; ++call) {
    Garbage_State mark{};
    save_wz_state_VGF(&mark);
    (void)new_Implement_VGF(); // dead space below the survivors
    VGF a{new_Implement_VGF()};
    std::fill_n(a.v, size_of_vectors, 77u);
    typename I::Node* p = this->poly(5, 10);
    // From here the survivors lie above the heap's top, so no vector may be allocated before
    // glisser_a has moved them.
    restore_wz_state_VGF(&mark);
    RedirectStream log(log_output);
    N::glisser_a(a, p, nullptr);
    EXPECT_EQ(this->count(log.text(), text), 1u) << call; // 6 pointers reach 6; 12 hold them
    EXPECT_EQ(N::MAX_COEF_(), 6u);
    EXPECT_EQ(std::vector<std::uint32_t>(a.v, a.v + size_of_vectors), this->c(77));
    EXPECT_EQ(this->plain(p), this->plain(this->poly(5, 10)));
    std::vector<VGF*> hs = this->handles(p);
    hs.push_back(&a);
    this->expect_packed_from(mark, hs);
  }
}

TYPED_TEST(Gather, EachMemberGathersItsOwnHandles) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  Garbage_State mark{};
  save_wz_state_VGF(&mark);
  (void)new_Implement_VGF();
  VGF a{new_Implement_VGF()};
  a.v[0] = 5;
  // One loose value, null polynomials: exactly that value slides to the mark.
  restore_wz_state_VGF(&mark);
  N::glisser_a(a, nullptr, nullptr);
  EXPECT_EQ(reinterpret_cast<char*>(a.v), mark.top);
  EXPECT_EQ(a.v[0], 5u);

  // The headed-list member leaves each head alone; the plain list member takes every node.
  save_wz_state_VGF(&mark);
  (void)new_Implement_VGF();
  VGF fake{new_Implement_VGF()}; // what a gathered head would have moved
  typename I::Node* p = this->poly(2, 1);
  typename I::Node* head = N::link_one_(p);
  // record keeps the head's stats pointer while a handle is planted in head->coef; it is put back
  // once the checks on the slide are done.
  typename I::Stats* record = head->stats;
  head->coef = fake;
  typename I::List* l = N::cons_List_(head, N::cons_List_(N::link_one_(this->poly(1, 9)), nullptr));
  restore_wz_state_VGF(&mark);
  N::glisser_garb_List_(l);
  // Gathering the head would have redirected its handle. Only the address is compared, since
  // survivors may slide over fake's contents.
  EXPECT_EQ(head->coef.v, fake.v);
  std::vector<VGF*> hs = this->handles(p);
  hs.push_back(&l->next->element->next->coef);
  this->expect_packed_from(mark, hs);
  head->stats = record;
  EXPECT_EQ(this->plain(p), this->plain(this->poly(2, 1)));

  save_wz_state_VGF(&mark);
  (void)new_Implement_VGF();
  typename I::ListList* ll = N::cons_List_List_(N::cons_List_(this->poly(3, 20), nullptr),
                                                N::cons_List_List_(nullptr, nullptr));
  VGF b{new_Implement_VGF()};
  std::fill_n(b.v, size_of_vectors, 8u);
  restore_wz_state_VGF(&mark);
  // Two slides share one mark: the first leaves three vectors packed, so b must land fourth, at
  // mark.top + 3 * 4 * size_of_vectors. a is passed too but gets no slot here, since it already
  // slid to an earlier mark.
  N::glisser_List_List_(ll);
  N::glisser_ab(a, b, nullptr);

  this->expect_packed_from(mark, [&] {
    std::vector<VGF*> v = this->handles(ll->element->element);
    v.push_back(&b);
    return v;
  }());
  EXPECT_EQ(this->plain(ll->element->element), this->plain(this->poly(3, 20)));
  EXPECT_EQ(b.v[0], 8u);
}

TYPED_TEST(Gather, TheSecondZoneMemberCopiesOutOfTheHeap) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  reset_zone2(); // the process's zone, from its first block
  N::MAX_COEF_() = 3;
  typename I::Node* p = this->poly(3, 40);
  char* const top = qov::vgf::wz_bignum_tas;
  RedirectStream log(log_output);
  N::glisser2_(p);
  EXPECT_EQ(this->count(log.text(), std::string("Error: Trop d'entiers a glisser dans glisser2_") +
                                        I::kNames.family + "(" + I::kNames.family + " p) !\n"),
            1u); // 3 handles reach 3; 6 hold them
  EXPECT_EQ(qov::vgf::wz_bignum_tas, top);
  EXPECT_EQ(this->plain(p), this->plain(this->poly(3, 40)));
  // Only top is filled in: the struct merely carries the zone's start to expect_packed_from and is
  // never restored.
  Garbage_State zone_start{};
  zone_start.top = qov::vgf::second_zone.table[0];
  this->expect_packed_from(zone_start, this->handles(p));
  // Null copies nothing. A top just three vectors past the start also shows that the overflowing
  // first attempt left no copies behind.
  N::glisser2_(nullptr);
  EXPECT_EQ(qov::vgf::second_zone.top, zone_start.top + 3 * 4 * size_of_vectors);
}

template <class I> class GatherDeathTest : public Gather<I> {};
TYPED_TEST_SUITE(GatherDeathTest, VgfFamilies, FamilyTypeNames);

TYPED_TEST(GatherDeathTest, TheVerifyingListMemberStopsOnOverflow) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  N::MAX_COEF_() = 3;
  typename I::List* l = N::cons_List_(this->poly(3, 1), nullptr);
  QOV_EXPECT_WZ_FATAL(N::glisser_List_verif(l, 1),
                      std::string("Trop d'entiers a glisser dans glisser_List_") +
                          I::kNames.family + "\\(List_" + I::kNames.family +
                          " l,Boolean verif\\) !");
  // The fatal call ran in a child process, so l is unchanged here and can be used again.
  N::MAX_COEF_() = 4;
  N::glisser_List_verif(l, 1); // 3 handles fit below 4
}

} // namespace
} // namespace qov::test
