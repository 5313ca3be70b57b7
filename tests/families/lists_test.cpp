// Lists and lists of lists (cons, reverse, concat, elt, delete, insert), the copies of
// polynomials, lists and records, and the pool accounting across them.
#include "tests/families/family_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qov::test {
namespace {

// Checks the list layer of the families: which operations build new cells, which relink the ones
// they get, and who still owns the polynomials afterwards. The fixture builds polynomials with
// predictable values and flattens lists into vectors of element or cell addresses, so most checks
// are about pointer identity rather than value. The later tests turn the same ownership rules into
// arithmetic on the pools' free counts, where free_all gives back cells only and kill_all gives
// back the contents too.
template <class I> class FamilyLists : public FamilyTest<I> {
protected:
  using N = FamilyNames<I>;
  using P = typename I::Node*;
  using L = typename I::List*;

  // The vector length has to be settled before poly() runs, since poly() fills size_of_vectors
  // residues per term.
  void SetUp() override {
    FamilyTest<I>::SetUp();
    if constexpr (std::is_same_v<typename I::Coef, qov::fam::VgfCoef>)
      set_VGF(3); // three working primes
  }

  /// A polynomial of n terms with distinct exponent words and coefficients (unordered: the
  /// package's term order is not needed here).
  P poly(int n) {
    // Built from the last term to the first, so the head is the term with k = 0. Two calls with
    // the same n give equal values at different addresses, which the pointer checks rely on.
    P first = nullptr;
    for (int k = n; k-- > 0;) {
      P t = N::new_();
      // For k = 1 every byte of word 0 is 2, and word w is that value plus w.
      for (std::uint32_t w = 0; w < I::Exp::words(); ++w)
        t->exp()[w] = 0x0101010101010101ull * static_cast<std::uint64_t>(k + 1) + w;
      if constexpr (std::is_same_v<typename I::Coef, qov::fam::VgfCoef>) {
        t->coef.v = new_Implement_VGF();
        // Term k = 1 gets 1000, 1001, 1002 with three primes; the head term gets 0, 1, 2, and the
        // copy test counts on that leading 0.
        for (std::uint32_t r = 0; r < size_of_vectors; ++r)
          t->coef.v[r] = 1000u * static_cast<std::uint32_t>(k) + r;
      } else {
        t->coef = static_cast<GFC>(100 + k);
      }
      t->next = first;
      first = t;
    }
    return first;
  }
  /// A list holding elems in order.
  L list(std::initializer_list<P> elems) {
    L l = nullptr;
    // cons_List_ puts its element in front, so the walk goes from the end backwards to keep the
    // given order. Null elements are accepted and stand for zero polynomials.
    for (auto it = elems.end(); it != elems.begin();)
      l = N::cons_List_(*--it, l);
    return l;
  }
  static std::vector<P> read(L l) {
    std::vector<P> out;
    for (; l; l = l->next)
      out.push_back(l->element);
    return out;
  }
  // Cell addresses, as opposed to the elements read() returns: they tell whether an operation
  // reused or relinked cells.
  static std::vector<L> cells(L l) {
    std::vector<L> out;
    for (; l; l = l->next)
      out.push_back(l);
    return out;
  }
  /// Whether two terms have equal exponents and equal coefficient values.
  static bool same_term(P a, P b) {
    // Compares the raw exponent words, 8 bytes each, and then the residue values instead of the
    // handles. The next pointers are left out, so terms from different chains can be equal.
    if (std::memcmp(a->exp(), b->exp(), 8 * I::Exp::words()) != 0)
      return false;
    if constexpr (std::is_same_v<typename I::Coef, qov::fam::VgfCoef>)
      return std::memcmp(a->coef.v, b->coef.v, 4 * size_of_vectors) == 0;
    else
      return a->coef == b->coef;
  }
};
TYPED_TEST_SUITE(FamilyLists, Families, FamilyTypeNames);

TYPED_TEST(FamilyLists, ConsEltReverseConcat) {
  using N = FamilyNames<TypeParam>;
  auto p = this->poly(1), q = this->poly(2), r = this->poly(3);
  auto l = this->list({p, q, r});
  struct Case {
    std::int32_t i;
    decltype(p) expected;
  };
  // Positions count from 1. Anything below that, down to the smallest int32, gives the first
  // element, and one past the end gives null.
  for (const Case& c : {Case{INT32_MIN, p}, Case{-1, p}, Case{0, p}, Case{1, p}, Case{2, q},
                        Case{3, r}, Case{4, nullptr}}) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(N::elt_List_(l, c.i), c.expected);
  }
  EXPECT_EQ(N::elt_List_(nullptr, 1), nullptr);

  // Taken before the reversal so that the later comparisons can show l kept both its cells and
  // their order.
  const auto before = this->cells(l);
  auto rev = N::reverse_List_(l);
  EXPECT_EQ(this->read(rev), (std::vector{r, q, p}));
  EXPECT_EQ(this->cells(l), before);
  EXPECT_EQ(this->read(l), (std::vector{p, q, r}));
  for (auto c : this->cells(rev))
    for (auto old : before)
      EXPECT_NE(c, old);
  EXPECT_EQ(N::reverse_List_(nullptr), nullptr);

  EXPECT_EQ(N::concat_List_(nullptr, nullptr), nullptr);
  auto one = this->list({p});
  // Even with nothing to append, the result is a new cell, so the caller may free it apart from
  // its operand.
  auto c1 = N::concat_List_(one, nullptr);
  EXPECT_EQ(this->read(c1), (std::vector{p}));
  EXPECT_NE(c1, one);
  auto c2 = N::concat_List_(rev, l);
  EXPECT_EQ(this->read(c2), (std::vector{r, q, p, p, q, r}));
  EXPECT_EQ(this->read(N::concat_List_(nullptr, one)), (std::vector{p}));
  EXPECT_EQ(this->cells(l), before);

  // Lists of lists: the same shapes.
  auto ll = N::cons_List_List_(l, N::cons_List_List_(rev, nullptr));
  EXPECT_EQ(N::elt_List_List_(ll, 2), rev);
  EXPECT_EQ(N::elt_List_List_(ll, 3), nullptr);
  auto rll = N::reverse_List_List_(ll);
  EXPECT_EQ(rll->element, rev);
  EXPECT_EQ(rll->next->element, l);
  EXPECT_EQ(rll->next->next, nullptr);
  // ll is [l, rev] and rll is [rev, l], so the joined list is [l, rev, rev, l] and its fourth
  // element is l.
  auto cll = N::concat_List_List_(ll, rll);
  EXPECT_EQ(N::size_List_List_(cll), 4u);
  EXPECT_EQ(N::elt_List_List_(cll, 4), l);
}

TYPED_TEST(FamilyLists, DeleteRemovesEveryCellOfThatPointer) {
  using N = FamilyNames<TypeParam>;
  // p and q hold equal values, so the deletions below succeed only if elements are matched by
  // address.
  auto p = this->poly(1), q = this->poly(1);
  auto l = this->list({p, q, p});
  // The cell after the deleted head must itself become the new head: deletion relinks in place,
  // and the caller has to go on with the returned pointer.
  const auto second = l->next;
  auto d = N::delete_List_(p, l);
  EXPECT_EQ(d, second);
  EXPECT_EQ(this->read(d), (std::vector{q}));
  EXPECT_EQ(N::delete_List_(q, d), nullptr);
  EXPECT_EQ(N::delete_List_(p, nullptr), nullptr);
  // Covers a match at the head, two adjacent matches in the middle and a survivor at the end.
  auto l3 = this->list({q, p, q, q, p});
  EXPECT_EQ(this->read(N::delete_List_(q, l3)), (std::vector{p, p}));
  EXPECT_EQ(q->next, nullptr); // the polynomial is kept

  auto a = this->list({p}), b = this->list({q});
  auto ll = N::cons_List_List_(a, N::cons_List_List_(b, N::cons_List_List_(a, nullptr)));
  auto dl = N::delete_List_List_(a, ll);
  EXPECT_EQ(dl->element, b);
  EXPECT_EQ(dl->next, nullptr);
}

TYPED_TEST(FamilyLists, InsertSentinelHeadedPolynomials) {
  using N = FamilyNames<TypeParam>;
  // A bare head with no terms behind it; insert_ orders by the id in the head's record, so nothing
  // more is needed.
  auto head = [](std::uint32_t id) { return N::link_one_id(nullptr, id); };
  auto ids = [this](auto l) {
    std::vector<std::uint32_t> out;
    for (auto h : this->read(l))
      out.push_back(h->stats->id);
    return out;
  };
  auto h2 = head(2), h7 = head(7);
  auto l = this->list({h2, h7});
  l = N::insert_(head(5), l);
  EXPECT_EQ(ids(l), (std::vector<std::uint32_t>{2, 5, 7}));
  auto l1 = N::insert_(head(1), l);
  EXPECT_EQ(ids(l1), (std::vector<std::uint32_t>{1, 2, 5, 7}));
  // An insertion in front returns a new first cell and leaves l as the tail, so l1 has to be used
  // from here on.
  EXPECT_EQ(l1->next, l);
  auto h7b = head(7);
  l1 = N::insert_(h7b, l1);
  EXPECT_EQ(this->read(l1)[3], h7b); // before the equal id
  EXPECT_EQ(ids(N::insert_(head(9), nullptr)), (std::vector<std::uint32_t>{9}));
  // Read as a signed number this id would be negative and would sort to the front instead of the
  // back.
  EXPECT_EQ(ids(N::insert_(head(0x80000000u), l1)).back(), 0x80000000u); // unsigned

  // By comparator on the heads' successors, cmp(element's, p's): p goes in front of the first
  // element where it is negative (zero too after the first cell). The list is kept in
  // decreasing key order by a comparator negative when p's key is larger.
  auto keyed = [&](std::uint64_t k) {
    // The key sits in the slot of the node behind the head, because the comparator is handed the
    // successors and not the heads. These nodes carry no usable coefficient.
    auto t = N::new_();
    t->slot = k;
    t->next = nullptr;
    return N::link_one_(t);
  };
  auto cmp = [](decltype(h2) a, decltype(h2) b) {
    return a->slot < b->slot ? -1 : a->slot > b->slot ? 1 : 0;
  };
  auto k5 = keyed(5), k3 = keyed(3), k1 = keyed(1);
  auto lk = this->list({k5, k3, k1});
  auto k4 = keyed(4);
  // cmp(5, 4) is 1 and the walk goes on; cmp(3, 4) is -1, so 4 lands in front of 3.
  lk = N::insert_cmp(k4, lk, cmp);
  EXPECT_EQ(this->read(lk), (std::vector{k5, k4, k3, k1}));
  auto k9 = keyed(9);
  lk = N::insert_cmp(k9, lk, cmp);
  EXPECT_EQ(this->read(lk)[0], k9);
  auto k3b = keyed(3);
  lk = N::insert_cmp(k3b, lk, cmp); // later cells: before the first that is not after it
  EXPECT_EQ(this->read(lk), (std::vector{k9, k5, k4, k3b, k3, k1}));
  auto k0 = keyed(0);
  // The comparator gives 1 against every element, so the walk reaches the end and the new cell is
  // appended.
  lk = N::insert_cmp(k0, lk, cmp);
  EXPECT_EQ(this->read(lk).back(), k0);
}

TYPED_TEST(FamilyLists, CopiesOwnNewCoefficients) {
  using N = FamilyNames<TypeParam>;
  auto p = this->poly(3);
  auto c = N::copy_(p);
  ASSERT_EQ(N::size_(c), 3u);
  // The size check above guarantees that t does not run out before s.
  for (auto s = p, t = c; s; s = s->next, t = t->next) {
    EXPECT_NE(s, t);
    EXPECT_TRUE(this->same_term(s, t));
    if constexpr (std::is_same_v<typename TypeParam::Coef, qov::fam::VgfCoef>) {
      EXPECT_NE(s->coef.v, t->coef.v);
    }
  }
  // Changing the copy leaves the source as it was.
  if constexpr (std::is_same_v<typename TypeParam::Coef, qov::fam::VgfCoef>) {
    c->coef.v[0] = 424242;
    EXPECT_EQ(p->coef.v[0], 0u);
  } else {
    c->coef = 1;
    EXPECT_EQ(p->coef, 100u);
  }
  c->exp()[0] ^= 1;
  EXPECT_FALSE(this->same_term(p, c));
  EXPECT_EQ(N::copy_(nullptr), nullptr);

  // Only the leading term is new; the tail is shared with p, so the two chains must not both be
  // given back whole.
  auto one = N::copy_one_(p);
  EXPECT_NE(one, p);
  EXPECT_EQ(one->next, p->next);
  EXPECT_TRUE(this->same_term(one, p));
  EXPECT_EQ(N::copy_one_(nullptr), nullptr);

  // The third element is the tail of the first. Copying gives it a chain of its own, so the
  // sharing is not carried over.
  auto l = this->list({p, nullptr, p->next});
  auto cl = N::copy_all_List_(l);
  ASSERT_EQ(N::size_List_(cl), 3u);
  EXPECT_EQ(cl->next->element, nullptr);
  EXPECT_EQ(N::size_(cl->element), 3u);
  EXPECT_NE(cl->element, p);
  EXPECT_TRUE(this->same_term(cl->next->next->element, p->next));
  EXPECT_EQ(N::copy_List_(nullptr), nullptr);
  auto ll = N::cons_List_List_(l, N::cons_List_List_(nullptr, nullptr));
  auto cll = N::copy_List_List_(ll);
  ASSERT_EQ(N::size_List_List_(cll), 2u);
  EXPECT_EQ(N::size_List_(cll->element), 3u);
  EXPECT_NE(cll->element, l);
  EXPECT_EQ(cll->next->element, nullptr);
  EXPECT_EQ(N::copy_all_List_List_(nullptr), nullptr);
}

// A prime-field residue is narrower than the node's slot: the copy of a sentinel head still
// carries the head's whole record pointer (a residue vector family would copy the record as
// residues, so only the prime field is checked).
TYPED_TEST(FamilyLists, CopyOfASentinelHeadKeepsItsRecord) {
  using N = FamilyNames<TypeParam>;
  if constexpr (!std::is_same_v<typename TypeParam::Coef, qov::fam::GfcCoef>) {
    GTEST_SKIP() << "residue vectors own their coefficient";
  } else {
    // The head counts as a node, hence a size of 3 for two terms. Its record is shared by the
    // copy, not duplicated, as the equal stats pointers show.
    auto h = N::link_one_id(this->poly(2), 77);
    auto c = N::copy_(h);
    ASSERT_NE(c, h);
    EXPECT_EQ(c->slot, h->slot);
    EXPECT_EQ(c->stats, h->stats);
    EXPECT_EQ(c->stats->id, 77u);
    EXPECT_EQ(N::size_(c), 3u);
    EXPECT_TRUE(this->same_term(c->next, h->next));
    auto one = N::copy_one_(h);
    EXPECT_EQ(one->stats, h->stats);
    EXPECT_EQ(one->next, h->next);
  }
}

TYPED_TEST(FamilyLists, RecordCopies) {
  using N = FamilyNames<TypeParam>;
  using S = decltype(N::new_Statistiques_());
  S r[3];
  for (int k = 0; k < 3; ++k) {
    r[k] = N::new_Statistiques_();
    r[k]->word0 = 10 + k;
    r[k]->word1 = 20 + k;
  }
  r[0]->next = r[1];
  r[1]->next = r[2];
  r[2]->next = nullptr;
  S c = N::copy_Statistiques_(r[0]);
  int k = 0;
  for (S x = c; x; x = x->next, ++k) {
    EXPECT_EQ(x->word0, 10u + k);
    EXPECT_EQ(x->word1, 20u + k);
    EXPECT_NE(x, r[k]);
  }
  EXPECT_EQ(k, 3);
  EXPECT_EQ(N::copy_Statistiques_(nullptr), nullptr);
  // The single copy keeps the source's link, so it leads on to the original r[2].
  S one = N::copy_one_Statistiques_(r[1]);
  EXPECT_EQ(one->word0, 11u);
  EXPECT_EQ(one->word1, 21u);
  EXPECT_EQ(one->next, r[2]);
  EXPECT_EQ(N::copy_one_Statistiques_(nullptr), nullptr);
}

// The free counts of the four pools come back to what they were, less what is still held.
TYPED_TEST(FamilyLists, PoolAccountingAcrossListOperations) {
  if (!pools_use_blocks())
    GTEST_SKIP() << "free lists are not kept in pool-debug mode";
  using N = FamilyNames<TypeParam>;
  RedirectStream quiet(log_output);
  // Free counts before this test takes anything; each later expectation is a difference from
  // these.
  const std::uint32_t terms = N::how_much_(), cells = N::how_much_List_(),
                      list_cells = N::how_much_List_List_(), records = N::how_much_Statistiques_();

  auto p = this->poly(4), q = this->poly(2);
  auto l = this->list({p, q, nullptr});
  auto copies = N::copy_all_List_(l);     // 6 terms, 3 cells
  auto both = N::concat_List_(l, copies); // 6 cells
  auto rev = N::reverse_List_(both);      // 6 cells
  rev = N::trier_List_(rev, [](decltype(l) a, decltype(l) b) { return a < b ? -1 : 1; });
  // Only the six cells go back. The polynomials are still reachable through l and copies and are
  // given back once, further down.
  N::free_all_List_(rev);
  N::free_all_List_(both);
  auto ll = N::cons_List_List_(copies, nullptr);
  // Two copied terms plus the head make the 3 terms missing at the end; the head's record is the 1
  // missing record.
  auto held = N::link_one_(N::copy_(q)); // kept: 3 terms, 1 record
  auto sorted = N::trier_(N::copy_(p), [](decltype(p) a, decltype(p) b) { return a < b ? 1 : -1; });
  N::kill_all_(sorted);
  auto again = N::copy_all_List_(l);
  auto q_copy = again->next->element;
  // Deletion gives back the cell but not the polynomial, so q_copy is fetched first and killed
  // separately.
  auto dl = N::delete_List_(q_copy, again); // p's copy and the zero stay, in 2 cells
  N::kill_all_(q_copy);
  N::kill_all_List_(dl);
  // Goes through all levels: the outer cell, the 3 cells of copies and their 6 terms.
  N::kill_all_List_List_(ll);
  N::kill_all_List_(l);

  EXPECT_EQ(N::how_much_(), terms - 3);
  EXPECT_EQ(N::how_much_List_(), cells);
  EXPECT_EQ(N::how_much_List_List_(), list_cells);
  EXPECT_EQ(N::how_much_Statistiques_(), records - 1);
  EXPECT_EQ(held->stats->id, 1u);
}

TYPED_TEST(FamilyLists, KillAllListGivesThePolynomialsBackFreeAllListDoesNot) {
  if (!pools_use_blocks())
    GTEST_SKIP() << "free lists are not kept in pool-debug mode";
  using N = FamilyNames<TypeParam>;
  RedirectStream quiet(log_output);
  auto p = this->poly(2);
  // Counted after p was built, so killing p must raise the free terms to 2 above this.
  const std::uint32_t terms = N::how_much_(), cells = N::how_much_List_();
  // p may appear twice here because its terms are not touched; kill_all_List_ on this list would
  // give them back twice.
  N::free_all_List_(this->list({p, p}));
  EXPECT_EQ(N::how_much_(), terms);
  EXPECT_EQ(N::how_much_List_(), cells);
  EXPECT_EQ(p->next->next, nullptr); // still whole
  // The null element is passed over, and p must not be used after this call.
  N::kill_all_List_(this->list({p, nullptr}));
  EXPECT_EQ(N::how_much_(), terms + 2);
  EXPECT_EQ(N::how_much_List_(), cells);
}

} // namespace
} // namespace qov::test
