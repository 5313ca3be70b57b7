// Small helpers of the exponent-type tests: monomials from (variable, exponent) factors through
// a type's checked store, and the text a call writes on the log stream.
#pragma once

#include "domains/exponent_core.h"
#include "runtime/log.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace qov::test {

using MonoWords = std::vector<qov::wz::ExpWord>;

struct Factor {
  std::uint32_t var;
  std::uint32_t exp;
};

/// The monomial of the factors, built from 1 with Store over the current *Words words.
template <void (*Store)(qov::wz::ExpWord*, std::uint32_t, std::uint32_t), std::uint32_t* Words>
MonoWords mono(std::initializer_list<Factor> factors) {
  MonoWords m(std::max<std::uint32_t>(*Words, 1), 0);
  for (const Factor f : factors)
    Store(m.data(), f.exp, f.var);
  m.resize(*Words);
  return m;
}

/// What f writes on log_output.
template <class F> std::string log_of(F f) {
  FILE* saved = log_output;
  FILE* tmp = std::tmpfile();
  log_output = tmp;
  f();
  log_output = saved;
  std::string text;
  std::rewind(tmp);
  for (int c; (c = std::fgetc(tmp)) != EOF;)
    text.push_back(static_cast<char>(c));
  std::fclose(tmp);
  return text;
}

} // namespace qov::test
