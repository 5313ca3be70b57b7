// Polynomial systems for the example and benchmark programs: the text format of the fixtures
// (comment lines "#", a line of comma-separated variable names x1 > x2 > ..., then one expanded
// polynomial a line with integer coefficients, "*" and "^"; a comment "two-block order: first
// block x1..xk" sets a first block of k variables) and the classic named families.
// Coefficients are kept as decimal digits of any length and reduced modulo a prime on demand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qov::systems {

struct Term {
  std::vector<std::int32_t> exponents; ///< one per variable
  bool negative = false;
  std::string digits; ///< magnitude in decimal, no leading zeros ("0" never appears)
  /// The coefficient modulo p (0 < p < 2^31), in 0..p-1.
  [[nodiscard]] std::uint32_t residue(std::uint32_t p) const;
};
using Poly = std::vector<Term>;

struct System {
  std::string name;
  std::vector<std::string> vars;
  std::vector<Poly> polys;
  int block1 = 0; ///< first block of a two-block order; 0: plain degrevlex
};

/// Reads a system file; false with a message ("path:line: what") in error on bad text.
bool read_system(const std::string& path, System& out, std::string& error);

/// cyclic-n, katsura-n (n+1 variables), eco-n or noon-n; false when name is none of them or n is
/// out of 2..64.
bool named_system(const std::string& name, System& out);

/// A system named by the command line: a family name as above, else a file.
bool find_system(const std::string& spec, System& out, std::string& error);

/// The polynomial in text, terms as given, coefficients modulo p when p is non-zero.
std::string to_text(const Poly& f, const std::vector<std::string>& vars, std::uint32_t p = 0);

} // namespace qov::systems
