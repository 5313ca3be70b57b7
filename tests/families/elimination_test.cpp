// The elimination tests and the partition of a list by them, the size estimates and the dense NTL
// text form of every family, through the fixed names.
#include "tests/families/poly_model.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qov::test {
namespace {

// Runs each case once per family in Families, calling the members through FamilyNames so that one
// body covers them all. Small polynomials come from poly and build, and results are held against
// values written out by hand. The partition case compares addresses rather than contents: elements
// returns the node pointers themselves, and the cells are recorded before the call that relinks
// them.
template <class I> class FamilyElimination : public ::testing::Test {};
TYPED_TEST_SUITE(FamilyElimination, Families, FamilyTypeNames);

template <class I>
typename I::Node* poly(const ModelDomain<I>& d, const std::vector<ref::Exps>& monomials,
                       std::uint64_t c = 1) {
  std::vector<ModelTerm> t;
  for (const auto& e : monomials)
    t.emplace_back(e, Residues(d.fields().size(), c));
  return build(d, t);
}

template <class I> std::vector<typename I::Node*> elements(typename I::List* l) {
  std::vector<typename I::Node*> v;
  for (; l; l = l->next)
    v.push_back(l->element);
  return v;
}

TYPED_TEST(FamilyElimination, EliminationTests) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 1, prime_sets<I>()[1]);
  const ref::Exps x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, one{0, 0, 0};
  auto* p = poly(d, {y, z, one});
  auto* q = poly(d, {x, z});
  // The count asks whether the first n variables are absent. p = y + z + 1 passes for 1 but fails
  // for 2 because of y; q = x + z fails as soon as x is counted. Null and a count of 0 pass
  // trivially.
  EXPECT_TRUE(N::is_eliminated_n(nullptr, 2));
  EXPECT_TRUE(N::is_eliminated_n(q, 0));
  EXPECT_TRUE(N::is_eliminated_n(p, 1));
  EXPECT_FALSE(N::is_eliminated_n(p, 2));
  EXPECT_FALSE(N::is_eliminated_n(q, 1));
  EXPECT_TRUE(N::is_eliminated_n(poly(d, {z}), 2));
  // Without a count: the first block, which the residue-vector types do not have.
  EXPECT_TRUE(N::is_eliminated_(p));
  // q contains x, so it fails where a first block exists; without one there is nothing to exclude
  // and the answer is 1.
  EXPECT_EQ(N::is_eliminated_(q), (std::is_same_v<I, qov::fam::DrldrlGfc> ? 0 : 1));
}

TYPED_TEST(FamilyElimination, RetainPolysPartitionsInPlace) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(2, 1, prime_sets<I>()[1]);
  const ref::Exps x{1, 0}, y{0, 1}, one{0, 0};
  auto* xy = poly(d, {x, y});
  auto* py = poly(d, {y});
  auto* px = poly(d, {x});
  auto* y1 = poly(d, {y, one});
  auto list_of = [&](const std::vector<typename I::Node*>& v) {
    typename I::List* l = nullptr;
    // Consing prepends, so walking v backwards gives a list in v's order.
    for (auto it = v.rbegin(); it != v.rend(); ++it)
      l = N::cons_List_(*it, l);
    return l;
  };
  struct Case {
    const char* what;
    std::vector<typename I::Node*> in, free, bound;
  };
  const std::vector<Case> cases = {
      {"mixed", {xy, py, px, y1}, {py, y1}, {xy, px}},
      {"all free", {py, y1}, {py, y1}, {}},
      {"none free", {xy, px}, {}, {xy, px}},
      {"free first", {py, xy, y1, px}, {py, y1}, {xy, px}},
      {"empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* l = list_of(c.in);
    std::vector<const void*> cells;
    for (auto* k = l; k; k = k->next)
      cells.push_back(k);
    // A cell distinct from those of l serves as the start value: null could not show that out was
    // written, since null is the right result when nothing is bound.
    typename I::List* const unset = N::new_List_();
    typename I::List* out = unset; // written in every case
    auto* kept = N::retain_polys_l(l, out, 1);
    EXPECT_NE(out, unset);
    N::kill_List_(unset);
    auto kept_elements = elements<I>(kept);
    // Only the bound list's order is checked; the free one is compared as a set of pointers,
    // sorted on both sides.
    std::sort(kept_elements.begin(), kept_elements.end());
    auto want_free = c.free;
    std::sort(want_free.begin(), want_free.end());
    EXPECT_EQ(kept_elements, want_free);
    EXPECT_EQ(elements<I>(out), c.bound) << "the others keep their order";
    // The cells are l's own: none taken, none given back.
    std::vector<const void*> after;
    // The two lists together must hold the recorded addresses, each once: a lost cell, a new cell
    // or one linked into both would make the sorted vectors differ.
    for (auto* k = out; k; k = k->next)
      after.push_back(k);
    for (auto* k = kept; k; k = k->next)
      after.push_back(k);
    std::sort(after.begin(), after.end());
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(after, cells);
  }
  // The first cell from l on that is not free of x0.
  auto* l = list_of({py, y1, px, xy});
  // px is third, so the search returns that cell; started on it, it returns the same cell. With a
  // count of 0 nothing is bound, hence null.
  EXPECT_EQ(N::next_not_retain_l(l, 1), l->next->next);
  EXPECT_EQ(N::next_not_retain_l(l->next->next, 1), l->next->next);
  EXPECT_EQ(N::next_not_retain_l(l, 0), nullptr);
  EXPECT_EQ(N::next_not_retain_l(nullptr, 1), nullptr);
}

TYPED_TEST(FamilyElimination, EstimatesAndDenseText) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(1, 1, prime_sets<I>().back());
  auto* p =
      build(d, {{{2}, Residues(d.fields().size(), 5)}, {{0}, Residues(d.fields().size(), 3)}});
  EXPECT_EQ(estime_log(p), 0.0);
  EXPECT_EQ(estime_log(static_cast<typename I::Node*>(nullptr)), 0.0);
  EXPECT_EQ(estime_log(N::cons_List_(p, nullptr)), 0.0);
  EXPECT_EQ(estime_log(static_cast<typename I::List*>(nullptr)), 0.0);
  // 3 + 5 x^2 prints [ 3 0 5]; the constant 4 [ 4]; zero [ 0]. A residue vector prints in its
  // plain form (bare with one prime, <r0 r1 ...> with several).
  auto form = [&](std::uint64_t v) {
    if (d.fields().size() == 1)
      return std::to_string(v);
    std::string s = "<";
    for (std::size_t i = 0; i < d.fields().size(); ++i)
      s += (i ? " " : "") + std::to_string(v);
    return s + ">";
  };
  RedirectStream out(Fortran.stream);
  N::NTL_(p);
  N::NTL_(build(d, {{{0}, Residues(d.fields().size(), 4)}}));
  N::NTL_(nullptr);
  // The null element must print as the zero polynomial, not be skipped, so this list gives two
  // lines.
  N::NTL_List_(N::cons_List_(p, N::cons_List_(nullptr, nullptr)));
  const std::string line3 = "[ " + form(3) + " " + form(0) + " " + form(5) + "]\n";
  EXPECT_EQ(out.text(), line3 + "[ " + form(4) + "]\n" + "[ " + form(0) + "]\n" + line3 + "[ " +
                            form(0) + "]\n");
}

} // namespace
} // namespace qov::test
