// Reference polynomials for checking bases and polynomial arithmetic: plain, slow and independent
// of the code under test. Terms are kept sorted in decreasing order of a degree-reverse-
// lexicographic order, optionally split in two blocks (degrevlex on the first block, ties broken
// by degrevlex on the rest), or of the lexicographic order (x1 most significant). Residue-vector
// coefficients are modelled as one reference polynomial per prime.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qov::ref {

using Exps = std::vector<int>;

struct Order {
  int nvars = 0;
  int block1 = 0;   ///< length of the first block; 0 is plain degrevlex
  bool lex = false; ///< lexicographic instead (block1 is then not used)
  /// True when a is greater than b.
  [[nodiscard]] bool greater(const Exps& a, const Exps& b) const;
};

/// Integers modulo a prime p < 2^32.
struct Zp {
  using Elem = std::uint64_t;
  std::uint64_t p;
  Elem from(const mpz_class& z) const;
  /// a/b as a * b^-1 (b not divisible by p).
  Elem from_rational(const mpq_class& q) const;
  Elem add(Elem a, Elem b) const { return (a + b) % p; }
  Elem sub(Elem a, Elem b) const { return (a + p - b) % p; }
  Elem mul(Elem a, Elem b) const { return a * b % p; }
  Elem inv(Elem a) const;
  bool is_zero(Elem a) const { return a == 0; }
  Elem one() const { return 1; }
  std::string str(Elem a) const { return std::to_string(a); }
};

/// The rationals.
struct Qq {
  using Elem = mpq_class;
  Elem from(const mpz_class& z) const { return Elem(z); }
  Elem add(const Elem& a, const Elem& b) const { return a + b; }
  Elem sub(const Elem& a, const Elem& b) const { return a - b; }
  Elem mul(const Elem& a, const Elem& b) const { return a * b; }
  Elem inv(const Elem& a) const { return 1 / a; }
  bool is_zero(const Elem& a) const { return sgn(a) == 0; }
  Elem one() const { return 1; }
  std::string str(const Elem& a) const { return a.get_str(); }
};

template <class K> struct Poly {
  std::vector<std::pair<Exps, typename K::Elem>> terms; ///< decreasing, non-zero coefficients
  [[nodiscard]] bool is_zero() const { return terms.empty(); }
  friend bool operator==(const Poly&, const Poly&) = default;
};
/// "c*[e0 e1 ...] + ..." for test failures.
template <class K> void PrintTo(const Poly<K>& f, std::ostream* os) {
  if (f.is_zero())
    *os << "0";
  for (std::size_t k = 0; k < f.terms.size(); ++k) {
    *os << (k ? " + " : "") << f.terms[k].second << "*[";
    for (std::size_t i = 0; i < f.terms[k].first.size(); ++i)
      *os << (i ? " " : "") << f.terms[k].first[i];
    *os << "]";
  }
}

/// A polynomial with integer coefficients as read from text ("3*x1^2*x2-x3+5", "0").
struct IntPoly {
  std::vector<std::pair<Exps, mpz_class>> terms;
};

/// A polynomial with rational coefficients as read from text ("-376/11*x2*x5^2+3").
struct RatPoly {
  std::vector<std::pair<Exps, mpq_class>> terms;
};

/// A system or basis file: variables, polynomials, and the first block of a two-block order.
struct PolyFile {
  std::vector<std::string> vars;
  std::vector<IntPoly> polys;
  int block1 = 0;
};
/// The same with rational coefficients (normal forms over Q).
struct RatPolyFile {
  std::vector<std::string> vars;
  std::vector<RatPoly> polys;
  int block1 = 0;
};

/// Parses one polynomial over the given variables; throws std::runtime_error on bad text.
IntPoly parse_poly(const std::string& text, const std::vector<std::string>& vars);
/// Parses one polynomial whose numbers may be fractions a/b.
RatPoly parse_rational_poly(const std::string& text, const std::vector<std::string>& vars);
/// Reads a system file ("x1,x2,..." then one polynomial a line) or a basis file ("# vars: ...").
PolyFile read_poly_file(const std::string& path);
/// The same for a file of rational polynomials (the normal forms over Q).
RatPolyFile read_rational_file(const std::string& path);
/// The test data folder (QOV_TEST_DATA, set by CTest) joined with name.
std::string data_path(const std::string& name);
/// A system or basis of the fixtures (data folder's fixtures/name).
inline PolyFile read_fixture(const std::string& name) {
  return read_poly_file(data_path("fixtures/" + name));
}

template <class K> Poly<K> convert(const K& k, const Order& o, const IntPoly& f);
/// Terms in any order, repeats summed, zero sums dropped.
template <class K>
Poly<K> from_terms(const K& k, const Order& o, std::vector<std::pair<Exps, typename K::Elem>> t);
template <class K> Poly<K> add(const K& k, const Order& o, const Poly<K>& f, const Poly<K>& g);
template <class K> Poly<K> neg(const K& k, const Poly<K>& f);
/// c * f, zero terms dropped.
template <class K> Poly<K> scale(const K& k, const Poly<K>& f, const typename K::Elem& c);
template <class K> Poly<K> mul(const K& k, const Order& o, const Poly<K>& f, const Poly<K>& g);
template <class K> Poly<K> monic(const K& k, const Poly<K>& f);
template <class K> Poly<K> sub(const K& k, const Order& o, const Poly<K>& f, const Poly<K>& g);
/// c * x^m * f
template <class K>
Poly<K> mul_term(const K& k, const Poly<K>& f, const typename K::Elem& c, const Exps& m);
/// Full normal form of f modulo g (any list; leading terms reduce first).
template <class K>
Poly<K> normal_form(const K& k, const Order& o, Poly<K> f, const std::vector<Poly<K>>& g);
template <class K> Poly<K> s_poly(const K& k, const Order& o, const Poly<K>& f, const Poly<K>& g);
/// Every S-polynomial of g reduces to zero modulo g.
template <class K> bool is_groebner(const K& k, const Order& o, const std::vector<Poly<K>>& g);
/// Monic, no term of any element divisible by the leading monomial of another.
template <class K> bool is_reduced(const K& k, const std::vector<Poly<K>>& g);
/// Every element of f reduces to zero modulo g.
template <class K>
bool reduces_to_zero(const K& k, const Order& o, const std::vector<Poly<K>>& f,
                     const std::vector<Poly<K>>& g);

/// The canonical text of a basis, whatever its order and scaling: each polynomial scaled so that
/// its largest plain-degrevlex term has coefficient 1 (mod p) or made a primitive integer
/// polynomial with that term positive (over Q), terms in decreasing plain degrevlex, one
/// polynomial a line, lines sorted.  Two bases of one ideal and order have the same text.
template <class K>
std::string canonical(const K& k, const std::vector<Poly<K>>& g,
                      const std::vector<std::string>& vars);
/// The same for integer polynomials read from a file (reduced mod p when k is Zp).
template <class K>
std::string canonical(const K& k, const std::vector<IntPoly>& g,
                      const std::vector<std::string>& vars);

bool divides(const Exps& a, const Exps& b); ///< a divides b

/// A polynomial whose coefficients are residue vectors, one residue per prime of ks, as the
/// reference polynomial of each prime (a term whose residue is 0 modulo a prime is absent there).
using ResiduePolys = std::vector<Poly<Zp>>;
ResiduePolys split_residues(const std::vector<Zp>& ks, const Order& o,
                            const std::vector<std::pair<Exps, std::vector<Zp::Elem>>>& terms);

} // namespace qov::ref
