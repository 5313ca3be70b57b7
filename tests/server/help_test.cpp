// The help text of -help, written once for both builds: what each build-specific option needs and
// which build has it.
#include "server/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string usage() {
  std::FILE* f = std::tmpfile();
  qov::server::write_usage(f);
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;)
    text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

// -lextri says where the decomposition always goes through, both build-specific algorithms name
// their build (the prime-field build's -fglm once looked like one it had), -fake says that it
// takes the input as a basis, and -prime that a header's modulus rules over it (it said "the
// prime of the coefficients", and -prime 13 of a header modulo 7 computed modulo 7).
TEST(ServerHelp, BuildSpecificAlgorithmsSayWhatTheyNeed) {
  const std::string text = usage();
  for (const char* lines :
       {"  -fglm, -change     change of ordering of a degree basis to a lexicographic one\n"
        "                     (integer build)\n",
        "  -lextri            triangular decomposition of a zero-dimensional system\n"
        "                     (prime-field build); with all but one variable in the\n"
        "                     first block, #vars [x1,...,xk] [xn], it always goes through\n",
        // -fake computes no pair: its help line once promised a basis without final reductions.
        "  -fake              take the input as a basis: no pair is computed, the\n"
        "                     members whose leading monomials are minimal are kept\n"
        "                     and inter-reduced\n",
        "  -prime <p>         the prime of an input whose header names none (prime-field\n"
        "                     build): a header's #coeffring modulo or #modulo rules, as\n"
        "                     does the prime a message file sets\n"})
    EXPECT_NE(text.find(lines), std::string::npos) << text;
}

} // namespace
