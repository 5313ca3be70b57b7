// The decomposition under -rr: each triangular component of a fixture replaced by its
// derivative-scaled shape form, checked by reference arithmetic (the normal form modulo the
// univariate member, the derivative made monic), and the cut file showing that form, marked RR.
#include "algorithms/lextri.h"

#include "algorithms/normal.h"
#include "algorithms/shape.h"
#include "tests/algorithms/front_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qov::test {
namespace {

using F = DrldrlGfc;
using L = List_DMP__DRLDRL__GFC;
using LL = List_List_DMP__DRLDRL__GFC;
using RP = ref::Poly<ref::Zp>;

class LextriRrSession : public SugarSession<F> {
public:
  LextriRrSession(std::uint32_t n, std::uint32_t b1)
      : SugarSession<F>(n, b1, FrontCase<F>::one_prime()) {
    Wz_init_Normal();
    init_Objet_State();
    qov::lextri::reset_display_memo();
  }
};

/// d p / d x_v by the reference.
RP derivative(const ref::Zp& K, const ref::Order& o, const RP& p, std::size_t v) {
  std::vector<std::pair<ref::Exps, ref::Zp::Elem>> t;
  for (auto [e, c] : p.terms)
    if (e[v] > 0) {
      c = K.mul(c, static_cast<ref::Zp::Elem>(e[v]) % K.p);
      --e[v];
      t.emplace_back(e, c);
    }
  return ref::from_terms(K, o, t);
}

/// The derivative-scaled shape form of a component by the reference: sorted with the larger
/// leading monomial first, f the last member, then every other member's tail times f'_m reduced
/// modulo f, made monic.
std::vector<RP> reference_shape_form(const ref::Zp& K, const ref::Order& o, std::vector<RP> C) {
  std::stable_sort(C.begin(), C.end(), [&](const RP& a, const RP& b) {
    return o.greater(a.terms[0].first, b.terms[0].first);
  });
  const RP f = C.back();
  const std::size_t v = f.terms[0].first.size() - 1;
  const RP dm = ref::monic(K, derivative(K, o, f, v));
  std::vector<RP> out = {f};
  for (std::size_t k = 0; k + 1 < C.size(); ++k) {
    RP lead;
    lead.terms.push_back(C[k].terms[0]);
    RP tail = C[k];
    tail.terms.erase(tail.terms.begin());
    out.push_back(
        ref::monic(K, ref::add(K, o, lead, ref::normal_form(K, o, ref::mul(K, o, tail, dm), {f}))));
  }
  return out;
}

std::vector<RP> refs(const LextriRrSession& s, L l) {
  std::vector<RP> out;
  for (; l; l = l->next)
    out.push_back(to_ref<F>(s.domain(), l->element)[0]);
  return out;
}

/// The components of the fixture's basis by decomp_step1 under the options set.
LL decompose(const LextriRrSession& s, const ref::PolyFile& basis) {
  const FlagScope quiet(want_quiet, 1);
  const RunText text;
  return decomp_step1(s.list(basis.polys));
}

TEST(LextriRr, ComponentsReplacedByTheirShapeForms) {
  const ref::PolyFile basis = ref::read_fixture("lextri/katsura-3-block3.p65521.txt");
  LextriRrSession s(4, 3);
  const ref::Zp& K = s.domain().fields()[0];
  const LL plain = decompose(s, basis);
  LL rr = nullptr;
  {
    const FlagScope on(want_rr, 1);
    rr = decompose(s, basis);
  }
  ASSERT_NE(plain, nullptr);
  std::size_t replaced = 0;
  LL r = rr;
  for (LL c = plain; c; c = c->next, r = r->next) {
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(is_triang(c->element));
    const std::vector<RP> want = reference_shape_form(K, s.domain().order(), refs(s, c->element));
    EXPECT_EQ(refs(s, r->element), want);
    replaced += want != refs(s, c->element) ? 1 : 0;
  }
  EXPECT_EQ(r, nullptr);
  EXPECT_GT(replaced, 0u) << "the fixture must exercise the form";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The polynomials of the "#list" part of a cut file, read over the cut file's names.
std::vector<RP> listed(const LextriRrSession& s, const std::string& file) {
  const std::size_t open = file.find("#list\n\n[");
  const std::size_t close = file.find(']', open + 8);
  std::vector<RP> out;
  std::stringstream items(file.substr(open + 8, close - open - 8));
  for (std::string item; std::getline(items, item, ',');)
    out.push_back(ref::convert(s.domain().fields()[0], s.domain().order(),
                               ref::parse_poly(item, {"a", "b", "c", "d"})));
  return out;
}

TEST(LextriRr, CutFileShowsTheShapeFormMarkedRr) {
  const ref::PolyFile basis = ref::read_fixture("lextri/katsura-3-block3.p65521.txt");
  LextriRrSession s(4, 3);
  const LL plain = decompose(s, basis);
  ASSERT_NE(plain, nullptr);
  const std::vector<RP> want =
      reference_shape_form(s.domain().fields()[0], s.domain().order(), refs(s, plain->element));
  char name[] = "/tmp/lextri-rr-XXXXXX";
  const std::string dir = ::mkdtemp(name);
  std::string files[2];
  for (const int rr : {0, 1}) {
    std::string pattern = dir + "/c%d." + std::to_string(rr) + ".txt";
    char* const saved = want_cut;
    want_cut = pattern.data();
    const FlagScope on(want_rr, rr);
    const FlagScope pipe(want_pipe, 1);
    global_index_cut = 1;
    EXPECT_EQ(decompose(s, basis), nullptr);
    want_cut = saved;
    files[rr] = read_file(dir + "/c1." + std::to_string(rr) + ".txt");
  }
  std::filesystem::remove_all(dir);
  EXPECT_NE(files[0].find("#properties [GB, DRLDRL(3,1), TRIANG]\n"), std::string::npos)
      << files[0];
  EXPECT_NE(files[1].find("#properties [GB, DRLDRL(3,1), TRIANG, RR]\n"), std::string::npos)
      << files[1];
  EXPECT_EQ(listed(s, files[0]), refs(s, plain->element));
  EXPECT_EQ(listed(s, files[1]), want);
  // Everything before the properties line is the same.
  EXPECT_EQ(files[0].substr(0, files[0].find("#properties")),
            files[1].substr(0, files[1].find("#properties")));
}

TEST(LextriRr, WayBackThroughTheInversion) {
  const ref::PolyFile basis = ref::read_fixture("lextri/katsura-3-block3.p65521.txt");
  LextriRrSession s(4, 3);
  const LL plain = decompose(s, basis);
  ASSERT_NE(plain, nullptr);
  L form = GSL_form(plain->element);
  L back = GSL_unform(form);
  std::vector<RP> want = refs(s, plain->element);
  std::stable_sort(want.begin(), want.end(), [&](const RP& a, const RP& b) {
    return s.domain().order().greater(a.terms[0].first, b.terms[0].first);
  });
  EXPECT_EQ(refs(s, back), want);
  EXPECT_NE(refs(s, form), want);
}

} // namespace
} // namespace qov::test
