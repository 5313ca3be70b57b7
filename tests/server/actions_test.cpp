// The action dispatch of the text-file run, for the letters no input or option reaches: the
// letters without an action and 'N', whose factorisation is not built in.
#include "server/actions.h"
#include "tests/server/server_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qov::test::ChildRun;
using qov::test::run_in_child;

template <class B> class ServerActions : public ::testing::Test {};
using Builds = ::testing::Types<qov::server::IntServer, qov::server::ModpServer>;
TYPED_TEST_SUITE(ServerActions, Builds);

template <class B> ChildRun run_letter(unsigned letter) {
  return run_in_child([letter] {
    typename B::L list = nullptr;
    String_or_File source = String_or_File::from_string("");
    qov::server::run_action<B>(letter, list, source, 0);
    return std::string();
  });
}

// Every letter the action table leaves out writes its line and returns, so the run ends
// normally.
TYPED_TEST(ServerActions, UnknownLettersReturnWithTheirLine) {
  for (const char letter : std::string("EFJKOQTXYaegijkmnoqr")) {
    SCOPED_TRACE(letter);
    const ChildRun r = run_letter<TypeParam>(static_cast<unsigned char>(letter));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, std::string("Unknown type ") + letter + " of file!\n");
  }
}

TYPED_TEST(ServerActions, FactorisationIsFatal) {
  const ChildRun r = run_letter<TypeParam>('N');
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("#error (fatal): NTL not compiled\n"), std::string::npos) << r.out;
}

} // namespace
