// Computes a reduced Groebner basis modulo a prime through the prime-field build's host entries,
// the way a host drives them: init, one send per polynomial, compute with an option table, then
// one receive per result.  Prints the basis and the time.
//
//   qov_example [SYSTEM [PRIME]]
//
// SYSTEM is cyclic-n, katsura-n, eco-n, noon-n or a system file (see examples/README.md);
// default cyclic-6 modulo 65521.
#include "examples/systems.h"
#include "olvex/harness.h"
#include "qov_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qov::systems::System;

int fail(const std::string& what) {
  std::fprintf(stderr, "qov_example: %s\n", what.c_str());
  return 1;
}

/// The host's error text with its values rendered as the host shows them ("prime expected for
/// the 4th argument, instead got 65535").
std::string error_text(const olvex::CallResult& r) {
  if (r.interrupted)
    return "interrupted";
  return r.shown_error();
}

/// The decimal integer text, whole; false for anything else (empty, letters, trailing text).
bool parse_long(const char* text, long& out) {
  errno = 0;
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && errno == 0;
}

long as_long(OlvexValue v) {
  return std::strtol(olvex::to_text(v).c_str(), nullptr, 10);
}

} // namespace

int main(int argc, char** argv) {
  const std::string spec = argc > 1 ? argv[1] : "cyclic-6";
  long prime = 65521;
  if (argc > 2 && !parse_long(argv[2], prime))
    return fail(std::string("the prime must be a decimal number, instead got \"") + argv[2] + "\"");
  System sys;
  std::string error;
  if (!qov::systems::find_system(spec, sys, error))
    return fail(error);
  const auto n = static_cast<std::int32_t>(sys.vars.size());
  const auto i = [](long v) { return olvex::integer(v); };

  // Plain degrevlex is one block of all variables; a two-block order splits them.
  const long b1 = sys.block1 ? sys.block1 : n, b2 = n - b1;
  olvex::CallResult r = olvex::call(qov_gbasis_init, {i(b1), i(b2), i(0), i(prime), i(0)});
  if (!r.returned())
    return fail(error_text(r));

  for (std::size_t k = 0; k < sys.polys.size(); ++k) {
    std::vector<std::int32_t> exponents, coefficients;
    for (const auto& t : sys.polys[k]) {
      exponents.insert(exponents.end(), t.exponents.begin(), t.exponents.end());
      coefficients.push_back(
          static_cast<std::int32_t>(t.residue(static_cast<std::uint32_t>(prime))));
    }
    if (qov_send_poly(n, static_cast<std::int32_t>(coefficients.size()), exponents.data(),
                      coefficients.data()) != 1)
      return fail("polynomial " + std::to_string(k + 1) +
                  " refused (exponents or total degree above 127?)");
  }

  const OlvexValue time = olvex::name("T"), first = olvex::name("N1"), count = olvex::name("NB");
  r = olvex::call(qov_gbasis_compute, {time, first, count, i(0), i(0), i(-1), i(0), i(0),
                                       olvex::string("QOV_COMPUTE_GBASIS"), i(0), i(0),
                                       olvex::int32_table({4, 0, 0, 0})});
  if (!r.returned())
    return fail(error_text(r));
  const long results = as_long(olvex::bound_value(count));
  const long largest = as_long(r.value);

  std::printf("# %s modulo %ld: %zu polynomials in %d variables\n", sys.name.c_str(), prime,
              sys.polys.size(), n);
  long terms = as_long(olvex::bound_value(first));
  for (long k = 0; k < results; ++k) {
    std::vector<std::int32_t> e(static_cast<std::size_t>(terms * n) + 1), c(terms + 1);
    std::int32_t next = 0;
    if (qov_receive_poly(static_cast<std::int32_t>(k), n, static_cast<std::int32_t>(terms),
                         e.data(), c.data(), &next) != 1)
      return fail("cannot receive result " + std::to_string(k));
    qov::systems::Poly f;
    for (long j = 0; j < terms; ++j)
      f.push_back({{e.begin() + j * n, e.begin() + (j + 1) * n}, false, std::to_string(c[j])});
    std::printf("%s\n", qov::systems::to_text(f, sys.vars).c_str());
    terms = next;
  }
  std::printf("# basis: %ld polynomials, largest %ld terms, %s s\n", results, largest,
              olvex::to_text(olvex::bound_value(time)).c_str());
  return 0;
}
