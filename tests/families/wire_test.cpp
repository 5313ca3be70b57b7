// Polynomials on the message channel: the writers' bytes against hand-spelt byte lists, round
// trips through real message files, and the readers on hand-written byte strings (zero terms,
// extra variables, wrong lead words, bad counts and exponents, end of input).
#include "tests/families/io_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace qov::test {
namespace {

// ---- byte-exact writes ----

class DexpWrites : public IoTest<qov::fam::BigDexpVgf> {
protected:
  void SetUp() override { setup(2, {4294967291u, 2147483659u}); }
};

TEST_F(DexpWrites, WordsOfTheProtocolAndPlainForms) {
  P p = make({{{1, 1}, {2, 1}}}); // x0^2*x1, residues 1 and 1
  const Bytes term = cat({word(0xAB), word(2), word(1), word(1), word(0x0C), half(2)});
  EXPECT_EQ(written([&](BUS& b) { out_protocol_DMP__BigDexp__VGF(b, p, 0); }),
            cat({word(0x7B), word(0x0E), term, half(1)}));
  EXPECT_EQ(written([&](BUS& b) { out_protocol_DMP__BigDexp__VGF(b, p, 1); }),
            cat({word(0x7B), word(0x0E), term}));
  EXPECT_EQ(written([&](BUS& b) { out_DMP__BigDexp__VGF(b, p); }),
            cat({word(14), word(2), word(1), word(1), half(2), half(1)}));

  EXPECT_EQ(written([](BUS& b) { out_protocol_DMP__BigDexp__VGF(b, nullptr, 0); }),
            cat({word(123), word(8)}));
  EXPECT_EQ(written([](BUS& b) { out_DMP__BigDexp__VGF(b, nullptr); }), word(8));
  EXPECT_EQ(written([](BUS& b) { out_protocol_List_DMP__BigDexp__VGF(b, nullptr, 0); }),
            cat({word(6), word(7)}));
  EXPECT_EQ(written([](BUS& b) { out_List_DMP__BigDexp__VGF(b, nullptr); }),
            cat({word(6), word(7)}));
  L zero = N::cons_List_(nullptr, nullptr);
  EXPECT_EQ(written([&](BUS& b) { out_List_DMP__BigDexp__VGF(b, zero); }),
            cat({word(6), word(8), word(7)}));
  // A list of lists writes its lists with the flag off, whatever it is given.
  LL ll = N::cons_List_List_(N::cons_List_(p, nullptr), nullptr);
  EXPECT_EQ(written([&](BUS& b) { out_protocol_List_List_DMP__BigDexp__VGF(b, ll, 1); }),
            cat({word(6), word(6), word(0x7B), word(0x0E), term, half(1), word(7), word(7)}));
  EXPECT_EQ(written([](BUS& b) { out_domain_protocol_DMP__BigDexp__VGF(b); }),
            cat({word(13), word(2), word(172), word(2), word(4294967291u), word(2147483659u),
                 word(173), word(static_cast<std::uint32_t>(want_offset_primes))}));
}

class GfcWrites : public IoTest<qov::fam::DrldrlGfc> {
protected:
  void SetUp() override { setup(2, {65521}); }
};

TEST_F(GfcWrites, ThreeXSquaredYPlusOne) {
  P p = make({{{3}, {2, 1}}, {{1}, {0, 0}}});
  EXPECT_EQ(written([&](BUS& b) { out_protocol_DMP__DRLDRL__GFC(b, p, 0); }),
            cat({word(123), word(11), word(10), word(3), word(12), half(2), half(1), word(14),
                 word(10), word(1), word(12), half(0), half(0)}));
  EXPECT_EQ(written([&](BUS& b) { out_protocol_DMP__DRLDRL__GFC(b, p, 1); }),
            cat({word(123), word(11), word(10), word(3), word(12), half(2), word(14), word(10),
                 word(1), word(12), half(0)}));
  EXPECT_EQ(written([&](BUS& b) { out_DMP__DRLDRL__GFC(b, p); }),
            cat({word(11), word(3), half(2), half(1), word(14), word(1), half(0), half(0)}));
  EXPECT_EQ(written([](BUS& b) { out_domain_protocol_DMP__DRLDRL__GFC(b); }),
            cat({word(85), word(2), word(1), word(9), word(65521)}));
}

TEST(FamilyFill, NamesTheFamilysTypes) {
  char buf[64];
  EXPECT_STREQ(fill_DMP__DRLDRL__GFC(buf, "DMP__%s__%s"), "DMP__DRLDRL__GFC");
  EXPECT_STREQ(fill_DMP__BigLexp__VGF(buf, "%s/%s 100%%"), "BigLexp/VGF 100%");
  // Only two places are filled: a third conversion is copied as it stands.
  EXPECT_STREQ(fill_DMP__BigDexp__VGF(buf, "%s %s %s %d"), "BigDexp VGF %s %d");
}

// ---- round trips, typed over the three families ----

template <class I> class WireRoundTrip : public IoTest<I> {};
TYPED_TEST_SUITE(WireRoundTrip, Families, FamilyTypeNames);

/// A sorted polynomial of up to `terms` distinct random terms (the zero polynomial sometimes).
template <class I> Plain random_plain(std::mt19937& rng, int terms) {
  using T = IoTest<I>;
  std::vector<PlainTerm> pool;
  const int n = static_cast<int>(std::uniform_int_distribution<int>(0, terms)(rng));
  for (int k = 0; k < n; ++k) {
    PlainTerm t;
    for (std::uint32_t j = 0; j < T::residues(); ++j)
      t.coef.push_back(std::uniform_int_distribution<std::uint32_t>(1, T::prime(j) - 1)(rng));
    for (std::uint32_t i = 0; i < qov::fam::ExpOf<I>::vars(); ++i)
      t.exps.push_back(std::uniform_int_distribution<std::uint32_t>(0, 5)(rng));
    pool.push_back(t);
  }
  // Order and deduplicate with the exponent type's own comparison.
  typename I::Node* chain = T::make(pool);
  std::vector<typename I::Node*> nodes;
  for (auto* t = chain; t; t = t->next)
    nodes.push_back(t);
  std::stable_sort(nodes.begin(), nodes.end(), [](auto* a, auto* b) {
    return qov::fam::ExpOf<I>::compare(a->exp(), b->exp()) < 0;
  });
  Plain out;
  for (std::size_t k = 0; k < nodes.size(); ++k)
    if (k == 0 || qov::fam::ExpOf<I>::compare(nodes[k - 1]->exp(), nodes[k]->exp()) != 0)
      out.push_back(T::plain(nodes[k]).front());
  return out;
}

TYPED_TEST(WireRoundTrip, ListsOfListsComeBackEqualThroughAMessageFile) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  std::mt19937 rng(7);
  std::vector<std::vector<Plain>> tables(4);
  typename I::ListList* lists = nullptr;
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    it->resize(static_cast<std::size_t>(rng() % 4));
    typename I::List* l = nullptr;
    for (auto p = it->rbegin(); p != it->rend(); ++p) {
      *p = random_plain<I>(rng, 6);
      l = N::cons_List_(this->make(*p), l);
    }
    lists = N::cons_List_List_(l, lists);
  }
  char name[] = "/tmp/qov_wire_XXXXXX";
  ::close(mkstemp(name));
  {
    WBUS out(name);
    N::out_protocol_List_List_(out, lists, 0);
    N::out_protocol_List_(out, lists ? lists->element : nullptr, 0);
    out.kill();
  }
  RBUS in(name);
  Messages m{};
  in >> m;
  ASSERT_EQ(m, MSG_WZ_Begin);
  typename I::ListList* back = N::read_List_List_(in);
  std::vector<std::vector<Plain>> seen;
  for (auto* c = back; c; c = c->next) {
    seen.emplace_back();
    for (auto* d = c->element; d; d = d->next)
      seen.back().push_back(this->plain(d->element));
  }
  EXPECT_EQ(seen, tables);
  in >> m;
  ASSERT_EQ(m, MSG_WZ_Begin);
  std::vector<Plain> first;
  for (auto* d = N::read_List_(in); d; d = d->next)
    first.push_back(this->plain(d->element));
  EXPECT_EQ(first, tables.front());
  in >> m;
  EXPECT_EQ(m, MSG_WZ_QUIT); // the file's end, at a message boundary
  in.kill();
  std::remove(name);
}

TYPED_TEST(WireRoundTrip, ReceivedExponentsLandOnTheShiftedVariables) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  extra_vars<I>() = 1;
  const Bytes coef =
      kVgf<I> ? cat({word(171), word(2), word(5), word(6)}) : cat({word(10), word(5)});
  FedChannel ch(cat({word(123), word(14), coef, word(12), half(2), half(5)}));
  typename I::Node* p = N::read_(ch.bus(), ch.word());
  extra_vars<I>() = 0;
  Plain got = this->plain(p);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].exps, (std::vector<std::uint32_t>{0, 2, 5}));
  if constexpr (kVgf<I>)
    EXPECT_EQ(got[0].coef, (std::vector<std::uint32_t>{5, 6}));
  else
    EXPECT_EQ(got[0].coef, (std::vector<std::uint32_t>{5}));
}

/// The coefficient item of value v (every residue) in the family's protocol form.
template <class I> Bytes coef_item(std::uint32_t v) {
  return kVgf<I> ? cat({word(171), word(2), word(v), word(v)}) : cat({word(10), word(v)});
}
/// One term record: [11] or [14], the coefficient, [12] and the exponents.
template <class I> Bytes term_item(bool last, std::uint32_t v, std::vector<std::uint32_t> e) {
  Bytes b = cat({word(last ? 14 : 11), coef_item<I>(v), word(12)});
  for (std::uint32_t x : e) {
    const Bytes h = half(x);
    b.insert(b.end(), h.begin(), h.end());
  }
  return b;
}

TYPED_TEST(WireRoundTrip, ZeroTermsAreLeftOutInBothModes) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for (bool protocol : {true, false}) {
    SCOPED_TRACE(protocol ? "with 123" : "without 123");
    const Bytes lead = protocol ? word(123) : Bytes{};
    // A zero first term, then x1 and 1: the sum of the others.
    FedChannel a(cat({lead, term_item<I>(false, 0, {2, 0, 0}), term_item<I>(false, 4, {0, 1, 0}),
                      term_item<I>(true, 3, {0, 0, 0})}));
    EXPECT_EQ(this->plain(N::read_(a.bus(), a.word())),
              (Plain{{this->c(4), {0, 1, 0}}, {this->c(3), {0, 0, 0}}}));
    // Only zero terms: the zero polynomial, and the stream goes on behind it.
    FedChannel b(cat({lead, term_item<I>(true, 0, {1, 0, 0}), word(8)}));
    EXPECT_EQ(N::read_(b.bus(), b.word()), nullptr);
    EXPECT_EQ(N::read_(b.bus(), b.word()), nullptr);
  }
}

/// A term of the merge table: the residues (one per working prime; one for the prime field) and
/// the exponents of x0, x1, x2.
struct SentTerm {
  std::vector<std::uint32_t> coef;
  std::vector<std::uint32_t> exps;
};

TYPED_TEST(WireRoundTrip, UnsortedAndRepeatedTermsAreMergedIntoTermOrder) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  auto c = [](std::uint32_t v) { return IoTest<I>::c(v); };
  // -v in every residue, and a sum that wraps past each prime.
  auto neg = [](std::uint32_t v) {
    std::vector<std::uint32_t> r;
    for (std::uint32_t j = 0; j < IoTest<I>::residues(); ++j)
      r.push_back(IoTest<I>::prime(j) - v);
    return r;
  };
  const std::vector<std::uint32_t> x2{2, 0, 0}, x{1, 0, 0}, one{0, 0, 0};
  // x0 > x1 > x2 in the three orders, and every order puts x0^2 > x0 > 1.
  const std::vector<std::uint32_t> v0{1, 0, 0}, v1{0, 1, 0}, v2{0, 0, 1};
  struct Case {
    const char* what;
    bool sort;
    std::vector<SentTerm> sent;
    Plain expected;
  };
  const Case cases[] = {
      {"123, cancelling", true, {{c(5), x}, {neg(5), x}}, {}},
      {"123, cancelling around another",
       true,
       {{c(5), x}, {c(3), one}, {neg(5), x}},
       {{c(3), one}}},
      {"123, increasing",
       true,
       {{c(3), one}, {c(4), x}, {c(5), x2}},
       {{c(5), x2}, {c(4), x}, {c(3), one}}},
      {"no 123, increasing",
       false,
       {{c(3), one}, {c(4), x}, {c(5), x2}},
       {{c(5), x2}, {c(4), x}, {c(3), one}}},
      {"no 123, variables reversed",
       false,
       {{c(1), v2}, {c(2), v1}, {c(3), v0}},
       {{c(3), v0}, {c(2), v1}, {c(1), v2}}},
      {"no 123, repeated monomial",
       false,
       {{c(4), x}, {c(5), x}, {c(1), one}},
       {{c(9), x}, {c(1), one}}},
      {"123, repeated monomial wrapping past the prime",
       true,
       {{neg(1), x}, {c(4), x}},
       {{c(3), x}}},
      {"no 123, repeated monomial cancelling",
       false,
       {{c(2), x2}, {c(4), x}, {neg(4), x}},
       {{c(2), x2}}},
      {"no 123, a term after the constant",
       false,
       {{c(2), x2}, {c(3), one}, {c(4), x}},
       {{c(2), x2}, {c(4), x}, {c(3), one}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Bytes bytes = k.sort ? word(123) : Bytes{};
    for (std::size_t i = 0; i < k.sent.size(); ++i) {
      const SentTerm& t = k.sent[i];
      Bytes coef;
      if constexpr (kVgf<I>) {
        coef = cat({word(171), word(static_cast<std::uint32_t>(t.coef.size()))});
        for (std::uint32_t r : t.coef)
          coef = cat({coef, word(r)});
      } else {
        coef = cat({word(10), word(t.coef.at(0))});
      }
      bytes = cat({bytes, word(i + 1 == k.sent.size() ? 14 : 11), coef, word(12)});
      for (std::uint32_t e : t.exps)
        bytes = cat({bytes, half(e)});
    }
    bytes = cat({bytes, word(8)}); // what follows the polynomial stays on the channel
    FedChannel ch(bytes);
    EXPECT_EQ(this->plain(N::read_(ch.bus(), ch.word())), k.expected);
    EXPECT_EQ(N::read_(ch.bus(), ch.word()), nullptr);
  }
}

// ---- refused input ----

template <class I> class WireDeathTest : public IoTest<I> {};
TYPED_TEST_SUITE(WireDeathTest, Families, FamilyTypeNames);

TYPED_TEST(WireDeathTest, MalformedMessagesEndTheProcess) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const unsigned lead = kVgf<I> ? 171 : 10;
  const Bytes wrong_coef = cat({word(14), word(9), word(1)});
  QOV_EXPECT_WZ_FATAL(
      {
        FedChannel ch(wrong_coef);
        (void)N::read_(ch.bus(), MSG_WZ_NEED_SORT);
      },
      "Unexpected word 9 in a polynomial message \\(expected " + std::to_string(lead) + "\\)");
  QOV_EXPECT_WZ_FATAL(
      {
        FedChannel ch(cat({word(14), coef_item<I>(1), word(13), half(1), half(1), half(1)}));
        (void)N::read_(ch.bus(), ch.word());
      },
      "Unexpected word 13 in a polynomial message \\(expected 12\\)");
  // A stream that ends where a term's next item belongs says so, and names the item expected
  // (the end reads as the word 3, which once was reported as an unexpected word 3).
  QOV_EXPECT_WZ_FATAL(
      {
        FedChannel ch(cat({word(14)}));
        (void)N::read_(ch.bus(), ch.word());
      },
      "Unexpected end of message stream in a polynomial message \\(expected " +
          std::to_string(lead) + "\\)");
  QOV_EXPECT_WZ_FATAL(
      {
        FedChannel ch(cat({word(14), coef_item<I>(1)}));
        (void)N::read_(ch.bus(), ch.word());
      },
      "Unexpected end of message stream in a polynomial message \\(expected 12\\)");
  // End of input inside a term, and a list that never ends.
  QOV_EXPECT_WZ_FATAL(
      {
        FedChannel ch(cat({word(123), word(14), coef_item<I>(1), word(12), half(1)}));
        (void)N::read_(ch.bus(), ch.word());
      },
      "Unexpected end of message stream");
  QOV_EXPECT_WZ_FATAL(
      {
        FedChannel ch(cat({word(8), word(8)}));
        (void)N::read_List_(ch.bus());
      },
      "Unexpected end of message stream");
}

TEST(WireReadersDeathTest, CountsAndExponentsOutsideTheDomain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QOV_EXPECT_WZ_FATAL(
      {
        DomainScope d({4294967291u, 2147483659u});
        start_family<qov::fam::BigDexpVgf>(3);
        FedChannel ch(cat({word(14), word(171), word(3), word(1), word(1), word(1)}));
        (void)read_DMP__BigDexp__VGF(ch.bus(), ch.word());
      },
      "Can't read a 3-vector \\(should be 2\\)");
  // 200 does not fit the prime field's exponents; nor does 257, which is never read as 1.
  for (std::uint32_t e : {200u, 257u})
    QOV_EXPECT_WZ_FATAL(
        {
          (void)set_module_GFC(65521);
          start_family<qov::fam::DrldrlGfc>(2);
          FedChannel ch(cat({word(14), word(10), word(1), word(12), half(e), half(0)}));
          (void)read_DMP__DRLDRL__GFC(ch.bus(), ch.word());
        },
        "DRLDRL");
}

TEST(WireGfcReader, SignedValuesAreTakenModuloThePrime) {
  start_family<qov::fam::DrldrlGfc>(1);
  const qov::gfc::PrimeScope field(7);
  const std::pair<std::int32_t, std::uint32_t> cases[] = {{-1, 6}, {-8, 6}, {9, 2}, {6, 6}};
  for (auto [v, r] : cases) {
    FedChannel ch(
        cat({word(14), word(10), word(static_cast<std::uint32_t>(v)), word(12), half(1)}));
    DMP__DRLDRL__GFC p = read_DMP__DRLDRL__GFC(ch.bus(), ch.word());
    ASSERT_NE(p, nullptr) << v;
    EXPECT_EQ(p->coef, r) << v;
  }
  FedChannel zero(
      cat({word(14), word(10), word(static_cast<std::uint32_t>(-7)), word(12), half(1)}));
  EXPECT_EQ(read_DMP__DRLDRL__GFC(zero.bus(), zero.word()), nullptr);
  reset_family<qov::fam::DrldrlGfc>();
}

} // namespace
} // namespace qov::test
