// The eight merge sorts of every family against a plain model: the integer sort equals a stable
// sort of the reversed input, the Boolean sort a stable sort of the input, on keys with many ties.
#include "tests/families/family_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <type_traits>
#include <vector>

namespace qov::test {
namespace {

// The sort key of each chain kind, in a field the package does not read.
template <class C, class F> std::uint64_t key(const qov::fam::Term<C, F>* t) {
  return t->slot;
}
template <class E> std::uint64_t key(const qov::fam::Cell<E>* c) {
  return reinterpret_cast<std::uintptr_t>(c->element);
}
template <class F> std::uint64_t key(const qov::fam::Record<F>* r) {
  return r->word0;
}
template <class C, class F> void set_key(qov::fam::Term<C, F>* t, std::uint64_t k) {
  t->slot = k;
}
template <class E> void set_key(qov::fam::Cell<E>* c, std::uint64_t k) {
  c->element = reinterpret_cast<E*>(k);
}
template <class F> void set_key(qov::fam::Record<F>* r, std::uint64_t k) {
  r->word0 = k;
}
template <class E> int by_key(E a, E b) {
  return key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0;
}
template <class E> Boolean key_before(E a, E b) {
  return key(a) < key(b);
}

/// The free count of a pool: its free list with blocks, its live objects negated without.
template <class I, class E> std::int64_t pool_balance() {
  using P = qov::fam::Pool<I, E>;
  if (!pools_use_blocks())
    return -static_cast<std::int64_t>(qov::fam::debug_live(&P::state()));
  RedirectStream quiet(log_output);
  return P::how_much();
}

template <class I> using FamilySortProperty = FamilyTest<I>;
TYPED_TEST_SUITE(FamilySortProperty, Families, FamilyTypeNames);

template <class I, class E>
void check_sorts(E (*take)(), void (*give_all)(E), E (*sort_int)(E, int (*)(E, E)),
                 E (*sort_bool)(E, Boolean (*)(E, E)), const char* kind) {
  std::mt19937_64 rng(20261218);
  std::printf("seed 20261218, %s\n", kind);
  for (std::size_t n : {0u, 1u, 2u, 3u, 1001u, 120000u}) {
    for (bool integer : {true, false}) {
      SCOPED_TRACE(testing::Message() << kind << " n=" << n << (integer ? " int" : " bool"));
      std::vector<E> input(n);
      for (E& e : input) {
        e = take();
        set_key(e, 1 + rng() % (n / 8 + 3)); // many ties
      }
      for (std::size_t k = 0; k + 1 < n; ++k)
        input[k]->next = input[k + 1];
      if (n > 0)
        input[n - 1]->next = nullptr;

      std::vector<E> model = input;
      if (integer)
        std::reverse(model.begin(), model.end());
      std::stable_sort(model.begin(), model.end(), [](E a, E b) { return key(a) < key(b); });

      const std::int64_t balance = pool_balance<I, std::remove_pointer_t<E>>();
      E chain = n > 0 ? input[0] : nullptr;
      E sorted = integer ? sort_int(chain, by_key<E>) : sort_bool(chain, key_before<E>);
      EXPECT_EQ((pool_balance<I, std::remove_pointer_t<E>>()), balance);
      std::vector<E> got;
      for (E e = sorted; e && got.size() <= n; e = e->next)
        got.push_back(e);
      EXPECT_EQ(got, model);
      give_all(sorted);
    }
  }
}

TYPED_TEST(FamilySortProperty, EveryChainKindAgainstAStableSort) {
  using N = FamilyNames<TypeParam>;
  check_sorts<TypeParam>(N::new_, N::kill_all_, N::trier_, N::trier_boolean_, "terms");
  check_sorts<TypeParam>(N::new_List_, N::free_all_List_, N::trier_List_, N::trier_boolean_List_,
                         "lists");
  check_sorts<TypeParam>(N::new_List_List_, N::free_all_List_List_, N::trier_List_List_,
                         N::trier_boolean_List_List_, "lists of lists");
  check_sorts<TypeParam>(N::new_Statistiques_, N::free_all_Statistiques_, N::trier_Statistiques_,
                         N::trier_boolean_Statistiques_, "records");
}

template <class I> using FamilySort = FamilyTest<I>;
TYPED_TEST_SUITE(FamilySort, Families, FamilyTypeNames);

// The merge sorts' small cases: four equal keys come out reversed; keys 2, 1, 2 sorted larger first
// give R, P, Q; a one-element chain is returned unchanged and takes nothing from the pool.
TYPED_TEST(FamilySort, SmallCases) {
  using N = FamilyNames<TypeParam>;
  using L = decltype(N::new_List_());
  auto list = [](std::initializer_list<std::uint64_t> keys) {
    std::vector<L> cells;
    for (std::uint64_t k : keys) {
      cells.push_back(N::new_List_());
      set_key(cells.back(), k);
    }
    for (std::size_t i = 0; i + 1 < cells.size(); ++i)
      cells[i]->next = cells[i + 1];
    cells.back()->next = nullptr;
    return cells;
  };
  auto read = [](L l) {
    std::vector<L> out;
    for (; l; l = l->next)
      out.push_back(l);
    return out;
  };
  auto equal = list({5, 5, 5, 5});
  EXPECT_EQ(read(N::trier_List_(equal[0], by_key<L>)),
            (std::vector<L>{equal[3], equal[2], equal[1], equal[0]}));
  auto pqr = list({2, 1, 2});
  auto larger_first = [](L a, L b) { return by_key(b, a); };
  EXPECT_EQ(read(N::trier_List_(pqr[0], larger_first)), (std::vector<L>{pqr[2], pqr[0], pqr[1]}));
  auto same = list({4, 4, 4});
  EXPECT_EQ(read(N::trier_boolean_List_(same[0], key_before<L>)), same);

  auto one = list({9});
  const std::int64_t balance = pool_balance<TypeParam, typename TypeParam::List>();
  const L root = N::root_List_();
  EXPECT_EQ(N::trier_List_(one[0], by_key<L>), one[0]);
  EXPECT_EQ(one[0]->next, nullptr);
  EXPECT_EQ(N::root_List_(), root);
  EXPECT_EQ((pool_balance<TypeParam, typename TypeParam::List>()), balance);
  EXPECT_EQ(N::trier_List_(nullptr, by_key<L>), nullptr);
  EXPECT_EQ(N::trier_boolean_(nullptr, key_before<decltype(N::new_())>), nullptr);
}

} // namespace
} // namespace qov::test
