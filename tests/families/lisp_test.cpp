// The Lisp forms of polynomials, lists, lists of lists and lists of sentinel-headed polynomials.
#include "tests/families/io_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace qov::test {
namespace {

/// What print writes on the Lisp printer.
template <class F> std::string lisp_text(F print) {
  RedirectStream to(lisp_file);
  print();
  return to.text();
}

class GfcLisp : public IoTest<qov::fam::DrldrlGfc> {};

TEST_F(GfcLisp, TermsListsAndHeadedLists) {
  P p = make({{{5}, {1, 0, 2}}, {{3}, {0, 0, 0}}}); // 5*x0*x2^2 + 3
  P q = make({{{1}, {0, 1, 0}}});
  EXPECT_EQ(lisp_text([&] { Lisp << p; }), "(#(5 1 0 2 ) #(3 0 0 0 ))");
  EXPECT_EQ(lisp_text([] { Lisp << DMP__DRLDRL__GFC{}; }), "NIL");
  EXPECT_EQ(lisp_text([] { Lisp << List_DMP__DRLDRL__GFC{}; }), "NIL");
  L l = N::cons_List_(p, N::cons_List_(nullptr, N::cons_List_(q, nullptr)));
  EXPECT_EQ(lisp_text([&] { Lisp << l; }), "((#(5 1 0 2 ) #(3 0 0 0 )) NIL (#(1 0 1 0 )))");
  LL ll = N::cons_List_List_(l, N::cons_List_List_(nullptr, nullptr));
  EXPECT_EQ(lisp_text([&] { Lisp << ll; }), "(((#(5 1 0 2 ) #(3 0 0 0 )) NIL (#(1 0 1 0 ))) NIL)");
  // Headed polynomials print from the node behind the head.
  L headed = N::cons_List_(N::link_one_(q), N::cons_List_(N::link_one_(p), nullptr));
  EXPECT_EQ(lisp_text([&] { Lisp << Garb_List_DMP__DRLDRL__GFC{headed}; }),
            "((#(1 0 1 0 )) (#(5 1 0 2 ) #(3 0 0 0 )))");
}

class DexpLisp : public IoTest<qov::fam::BigDexpVgf> {
protected:
  void SetUp() override { setup(2, {4294967291u, 2147483659u}); }
};

TEST_F(DexpLisp, ResiduesRunTogether) {
  P p = make({{{12, 34}, {2, 1}}});
  EXPECT_EQ(lisp_text([&] { Lisp << p; }), "(#(1234 2 1 ))");
  EXPECT_EQ(lisp_text([] { Lisp << Garb_List_DMP__BigDexp__VGF{nullptr}; }), "NIL");
}

} // namespace
} // namespace qov::test
