// Reference polynomial arithmetic: plain vectors of terms, no tricks.
#include "tests/support/ref_poly.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace qov::ref {
namespace {

// Turns polynomial text into term lists and does plain exact arithmetic on them, modulo a prime or
// over the rationals, up to Groebner basis checks and a comparable text form. Parsed terms keep
// the order of the text; convert and from_terms sort and merge them for one monomial order, and
// the later arithmetic relies on that order to find the leading term at the front. Reduction by
// normal_form carries the basis checks. The canonical text sorts again under plain degrevlex, so
// it does not depend on the order the polynomials were held in.
int degree(const Exps& a, int from, int to) {
  int d = 0;
  for (int i = from; i < to; ++i)
    d += a[i];
  return d;
}

// degrevlex on variables [from, to): higher degree first, then the smaller last exponent wins.
int compare_drl(const Exps& a, const Exps& b, int from, int to) {
  // Only the exponents inside the range count, so a block is compared as if the other variables
  // did not exist.
  int da = degree(a, from, to), db = degree(b, from, to);
  if (da != db)
    return da > db ? 1 : -1;
  // With equal degrees the scan runs from the last variable back: {0,2,0} against {1,0,1} differs
  // first at the third place, 0 against 1, so x2^2 is the greater.
  for (int i = to - 1; i >= from; --i)
    if (a[i] != b[i])
      return a[i] < b[i] ? 1 : -1;
  return 0;
}

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  // The cast matters because isspace is undefined for negative char values. A text of blanks only
  // moves b up to e and gives an empty string.
  while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
    ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
    --e;
  return s.substr(b, e - b);
}

// Splits at commas and trims each name, so "x1, x2" gives x1 and x2. An empty line gives no names,
// and a comma at the very end adds none.
std::vector<std::string> split_vars(const std::string& line) {
  std::vector<std::string> vars;
  std::stringstream ss(line);
  std::string v;
  while (std::getline(ss, v, ','))
    vars.push_back(trim(v));
  return vars;
}

// Establishes the invariant of Poly: terms strictly decreasing under o, no zero coefficient.
// Modular coefficients must come in already reduced, since is_zero compares with 0 and a lone
// coefficient equal to p would stay.
template <class K> void normalise(const K& k, const Order& o, Poly<K>& f) {
  std::sort(f.terms.begin(), f.terms.end(),
            [&](const auto& a, const auto& b) { return o.greater(a.first, b.first); });
  std::vector<std::pair<Exps, typename K::Elem>> out;
  // Sorting has put equal monomials side by side, so comparing with the last output term is enough
  // to merge them.
  for (auto& t : f.terms) {
    if (!out.empty() && out.back().first == t.first)
      out.back().second = k.add(out.back().second, t.second);
    else
      out.push_back(t);
  }
  // Zeros go after the merge because sums can create them: modulo 7, 3*x1 and 4*x1 add up to 0*x1,
  // which must not be left as a leading term.
  std::erase_if(out, [&](const auto& t) { return k.is_zero(t.second); });
  f.terms = std::move(out);
}

Exps lcm(const Exps& a, const Exps& b) {
  Exps m(a.size());
  for (size_t i = 0; i < a.size(); ++i)
    m[i] = std::max(a[i], b[i]);
  return m;
}

// Requires that b divides a; otherwise exponents would turn negative. normal_form tests this
// first, and s_poly passes a common multiple.
Exps quotient(const Exps& a, const Exps& b) {
  Exps m(a.size());
  for (size_t i = 0; i < a.size(); ++i)
    m[i] = a[i] - b[i];
  return m;
}

// Writes a term without its sign, which line_of adds. With unit set the coefficient is left out,
// as in x1^2*x3, but a constant term keeps it, so 1 is still printed.
std::string term_text(const std::string& coef, bool unit, const Exps& e,
                      const std::vector<std::string>& vars) {
  std::string s;
  bool any = false;
  for (size_t i = 0; i < e.size(); ++i) {
    if (!e[i])
      continue;
    if (any)
      s += "*";
    s += vars[i];
    if (e[i] > 1)
      s += "^" + std::to_string(e[i]);
    any = true;
  }
  if (!any)
    return coef;
  if (unit)
    return s;
  return coef + "*" + s;
}

} // namespace

bool Order::greater(const Exps& a, const Exps& b) const {
  // The arguments are swapped: b coming before a lexicographically means that a is greater. Equal
  // monomials give false, as std::sort needs from a strict order.
  if (lex)
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
  if (block1 > 0) {
    // The second block is looked at only on a tie in the first. With block1 = 1, x1 beats x2^5
    // although its total degree is smaller.
    int c = compare_drl(a, b, 0, block1);
    if (c)
      return c > 0;
    return compare_drl(a, b, block1, nvars) > 0;
  }
  return compare_drl(a, b, 0, nvars) > 0;
}

bool divides(const Exps& a, const Exps& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] > b[i])
      return false;
  return true;
}

Zp::Elem Zp::from(const mpz_class& z) const {
  // The GMP remainder takes the sign of the dividend: -3 modulo 7 comes out as -3, and adding p
  // brings it to 4, inside [0, p).
  mpz_class r = z % mpz_class(static_cast<unsigned long>(p));
  if (r < 0)
    r += static_cast<unsigned long>(p);
  return r.get_ui();
}

Zp::Elem Zp::inv(Elem a) const {
  // a^(p-2) by square and multiply
  Elem r = 1, b = a % p;
  // For p = 7 and a = 4 the exponent is 5, binary 101: r becomes 4, b runs through 2 and 4, and
  // the last bit gives 4 * 4 = 2 modulo 7. For p = 2 the loop does not run and 1 is returned. Zero
  // has no inverse, so callers must keep it out.
  for (std::uint64_t e = p - 2; e; e >>= 1) {
    if (e & 1)
      r = mul(r, b);
    b = mul(b, b);
  }
  return r;
}

namespace {

/// The terms of a polynomial text; a number may be a fraction a/b.
RatPoly parse_terms(const std::string& text, const std::vector<std::string>& vars) {
  RatPoly f;
  std::string s;
  // Blanks are dropped everywhere before parsing, even between digits, so "1 2" reads as 12.
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      s += c;
  if (s.empty())
    throw std::runtime_error("empty polynomial text");
  size_t i = 0;
  // Captures i by reference, so the message gives the place where parsing stopped, counted in the
  // text without blanks.
  auto fail = [&](const char* why) {
    throw std::runtime_error(std::string(why) + " in \"" + text + "\" at " + std::to_string(i));
  };
  while (i < s.size()) {
    int sign = 1;
    // Only the first term may lack a sign. A later term starts at the very sign that ended the
    // factor loop before it.
    if (s[i] == '+' || s[i] == '-') {
      sign = s[i] == '-' ? -1 : 1;
      ++i;
    } else if (i != 0) {
      fail("expected a sign");
    }
    mpq_class coef = 1;
    Exps e(vars.size(), 0);
    bool first = true;
    // Factors may come in any order and repeat: "2*x1*3*x1" collects coefficient 6 and exponent 2.
    // A number followed directly by a name, as in "2x1", stops at the missing '*'.
    while (i < s.size() && s[i] != '+' && s[i] != '-') {
      if (!first) {
        if (s[i] != '*')
          fail("expected '*'");
        ++i;
      }
      first = false;
      // The bound is checked again because a '*' may have been the last character; the text "x1*"
      // then fails below, where a variable or a number is expected.
      if (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        size_t j = i;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
          ++j;
        mpq_class number(mpz_class(s.substr(i, j - i)));
        i = j;
        if (i < s.size() && s[i] == '/') {
          size_t k = ++i;
          while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])))
            ++k;
          // The test for missing digits comes first, so mpz_class is not handed an empty string.
          if (k == i || mpz_class(s.substr(i, k - i)) == 0)
            fail("expected a non-zero denominator");
          // Rational division leaves the value in lowest terms, so 4/2 becomes 2 with denominator
          // 1 and parse_poly accepts it.
          number /= mpq_class(mpz_class(s.substr(i, k - i)));
          i = k;
        }
        coef *= number;
        continue;
      }
      size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
        ++j;
      if (j == i)
        fail("expected a variable or a number");
      std::string name = s.substr(i, j - i);
      // The position of the name in vars is also its slot in the exponent vector, so the order of
      // the variable list fixes the meaning of every monomial.
      auto it = std::find(vars.begin(), vars.end(), name);
      if (it == vars.end())
        fail("unknown variable");
      i = j;
      int power = 1;
      if (i < s.size() && s[i] == '^') {
        size_t k = ++i;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])))
          ++k;
        if (k == i)
          fail("expected an exponent");
        power = std::atoi(s.substr(i, k - i).c_str());
        i = k;
      }
      // Adding rather than assigning makes x1*x1 the same as x1^2.
      e[it - vars.begin()] += power;
    }
    // Reached when a sign is followed by another sign or by the end of the text, as in "x1+".
    if (first)
      fail("empty term");
    // A zero coefficient leaves no term, so "0" parses to an empty list. Equal monomials are not
    // merged here; that is left to convert.
    if (coef != 0)
      f.terms.emplace_back(std::move(e), sign * coef);
  }
  return f;
}

/// Reads a system, basis or normal-form file: variables, polynomials (parse), first block.
template <class File, class Parse> File read_file(const std::string& path, Parse parse) {
  std::ifstream in(path);
  if (!in)
    throw std::runtime_error("cannot open " + path);
  File pf;
  std::string line;
  bool have_vars = false;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty())
      continue;
    if (t[0] == '#') {
      // The prefix is 7 characters long, hence substr(7) for the names after it.
      if (t.rfind("# vars:", 0) == 0) {
        pf.vars = split_vars(t.substr(7));
        have_vars = true;
      }
      // The searched text has 17 characters, so atoi starts at the number: "first block x1..x2"
      // sets block1 to 2.
      auto at = t.find("first block x1..x");
      if (at != std::string::npos)
        pf.block1 = std::atoi(t.c_str() + at + 17);
      continue;
    }
    // Without an earlier "# vars:" line, the first plain line is the variable list. Polynomials
    // are parsed against the names known so far, so the list must come before them.
    if (!have_vars) {
      pf.vars = split_vars(t);
      have_vars = true;
      continue;
    }
    pf.polys.push_back(parse(t, pf.vars));
  }
  return pf;
}

} // namespace

IntPoly parse_poly(const std::string& text, const std::vector<std::string>& vars) {
  IntPoly f;
  // The loop binds to a member of the returned temporary, which keeps it alive until the end, so
  // the exponents can be moved out of it.
  for (auto& [e, c] : parse_terms(text, vars).terms) {
    if (c.get_den() != 1)
      throw std::runtime_error("a fraction in the integer polynomial \"" + text + "\"");
    f.terms.emplace_back(std::move(e), c.get_num());
  }
  return f;
}
RatPoly parse_rational_poly(const std::string& text, const std::vector<std::string>& vars) {
  return parse_terms(text, vars);
}

PolyFile read_poly_file(const std::string& path) {
  return read_file<PolyFile>(path, parse_poly);
}
RatPolyFile read_rational_file(const std::string& path) {
  return read_file<RatPolyFile>(path, parse_rational_poly);
}

Zp::Elem Zp::from_rational(const mpq_class& q) const {
  return mul(from(mpz_class(q.get_num())), inv(from(mpz_class(q.get_den()))));
}

std::string data_path(const std::string& name) {
  // Without the environment variable the path is relative to the working directory.
  const char* dir = std::getenv("QOV_TEST_DATA");
  return std::string(dir ? dir : "tests/data") + "/" + name;
}

template <class K> Poly<K> convert(const K& k, const Order& o, const IntPoly& f) {
  Poly<K> g;
  // Coefficients are mapped into the field before merging, so one divisible by p turns to 0 and
  // normalise removes its term.
  for (const auto& [e, c] : f.terms)
    g.terms.emplace_back(e, k.from(c));
  normalise(k, o, g);
  return g;
}

template <class K>
Poly<K> from_terms(const K& k, const Order& o, std::vector<std::pair<Exps, typename K::Elem>> t) {
  Poly<K> g;
  g.terms = std::move(t);
  normalise(k, o, g);
  return g;
}

template <class K> Poly<K> add(const K& k, const Order& o, const Poly<K>& f, const Poly<K>& g) {
  auto t = f.terms;
  // The joined list is neither sorted nor free of repeats; from_terms restores both.
  t.insert(t.end(), g.terms.begin(), g.terms.end());
  return from_terms(k, o, std::move(t));
}

template <class K> Poly<K> neg(const K& k, const Poly<K>& f) {
  Poly<K> g = f;
  // Negation changes neither the monomials nor which coefficients are zero, so no new sort is
  // needed.
  for (auto& t : g.terms)
    t.second = k.sub(k.from(0), t.second);
  return g;
}

template <class K> Poly<K> scale(const K& k, const Poly<K>& f, const typename K::Elem& c) {
  Poly<K> g;
  for (const auto& [e, a] : f.terms)
    if (auto b = k.mul(a, c); !k.is_zero(b))
      g.terms.emplace_back(e, b);
  return g;
}

template <class K> Poly<K> mul(const K& k, const Order& o, const Poly<K>& f, const Poly<K>& g) {
  std::vector<std::pair<Exps, typename K::Elem>> t;
  // Each term of g gives one shifted copy of f. The copies overlap in their monomials and are
  // summed by the final from_terms.
  for (const auto& [e, c] : g.terms) {
    auto part = mul_term(k, f, c, e).terms;
    t.insert(t.end(), part.begin(), part.end());
  }
  return from_terms(k, o, std::move(t));
}

ResiduePolys split_residues(const std::vector<Zp>& ks, const Order& o,
                            const std::vector<std::pair<Exps, std::vector<Zp::Elem>>>& terms) {
  ResiduePolys out;
  for (size_t i = 0; i < ks.size(); ++i) {
    std::vector<std::pair<Exps, Zp::Elem>> t;
    // Residues are reduced first because normalise recognises only 0 itself as zero. The at call
    // throws when a vector has fewer residues than there are primes.
    for (const auto& [e, r] : terms)
      t.emplace_back(e, r.at(i) % ks[i].p);
    out.push_back(from_terms(ks[i], o, std::move(t)));
  }
  return out;
}

template <class K> Poly<K> monic(const K& k, const Poly<K>& f) {
  // The zero polynomial has no leading coefficient to invert, so it is returned unchanged.
  if (f.is_zero())
    return f;
  Poly<K> g = f;
  auto c = k.inv(f.terms.front().second);
  for (auto& t : g.terms)
    t.second = k.mul(t.second, c);
  return g;
}

// Merges two lists in one pass, so both must already be sorted under the same o. The result is
// then sorted too, without calling normalise.
template <class K> Poly<K> sub(const K& k, const Order& o, const Poly<K>& f, const Poly<K>& g) {
  Poly<K> r;
  size_t i = 0, j = 0;
  while (i < f.terms.size() || j < g.terms.size()) {
    if (j == g.terms.size() ||
        (i < f.terms.size() && o.greater(f.terms[i].first, g.terms[j].first))) {
      r.terms.push_back(f.terms[i++]);
    } else if (i == f.terms.size() || o.greater(g.terms[j].first, f.terms[i].first)) {
      r.terms.emplace_back(g.terms[j].first, k.sub(k.from(0), g.terms[j].second));
      ++j;
    } else {
      // Equal monomials meet here, and a difference of zero is left out. This is how a reduction
      // step gets rid of the leading term.
      auto c = k.sub(f.terms[i].second, g.terms[j].second);
      if (!k.is_zero(c))
        r.terms.emplace_back(f.terms[i].first, c);
      ++i;
      ++j;
    }
  }
  return r;
}

// Multiplying by a monomial keeps the order of the terms, so nothing is sorted. c must be
// non-zero, since zero products are not dropped.
template <class K>
Poly<K> mul_term(const K& k, const Poly<K>& f, const typename K::Elem& c, const Exps& m) {
  Poly<K> r;
  r.terms.reserve(f.terms.size());
  for (const auto& [e, a] : f.terms) {
    Exps x = e;
    for (size_t i = 0; i < x.size(); ++i)
      x[i] += m[i];
    r.terms.emplace_back(std::move(x), k.mul(a, c));
  }
  return r;
}

template <class K>
Poly<K> normal_form(const K& k, const Order& o, Poly<K> f, const std::vector<Poly<K>>& g) {
  Poly<K> rest;
  // Each pass removes the leading term, either into rest or by cancelling it, and adds only
  // smaller ones, so the loop ends. Modulo x1-x2, x1^2 becomes x1*x2, then x2^2, which moves to
  // rest.
  while (!f.is_zero()) {
    const auto& [e, c] = f.terms.front();
    const Poly<K>* red = nullptr;
    // The first element that divides is used, so the remainder can depend on the order of g unless
    // g is a Groebner basis.
    for (const auto& h : g)
      if (!h.is_zero() && divides(h.terms.front().first, e)) {
        red = &h;
        break;
      }
    if (!red) {
      // Leading terms arrive in decreasing order, so appending keeps rest sorted.
      rest.terms.push_back(f.terms.front());
      f.terms.erase(f.terms.begin());
      continue;
    }
    auto factor = k.mul(c, k.inv(red->terms.front().second));
    // e and c refer into f, so the whole right side has to be computed before f is replaced, as it
    // is here.
    f = sub(k, o, f, mul_term(k, *red, factor, quotient(e, red->terms.front().first)));
  }
  return rest;
}

// Both inputs must be non-zero. Each is scaled to leading coefficient 1 and raised to the common
// multiple, so the leading terms cancel: x1^2-x2 and x1*x2-1 over the rationals give x1-x2^2 as a
// sum of terms.
template <class K> Poly<K> s_poly(const K& k, const Order& o, const Poly<K>& f, const Poly<K>& g) {
  const auto& [ef, cf] = f.terms.front();
  const auto& [eg, cg] = g.terms.front();
  Exps m = lcm(ef, eg);
  return sub(k, o, mul_term(k, f, k.inv(cf), quotient(m, ef)),
             mul_term(k, g, k.inv(cg), quotient(m, eg)));
}

template <class K> bool is_groebner(const K& k, const Order& o, const std::vector<Poly<K>>& g) {
  // Each pair is taken once, since swapping the two polynomials only changes the sign of the
  // S-polynomial.
  for (size_t i = 0; i < g.size(); ++i)
    for (size_t j = i + 1; j < g.size(); ++j) {
      if (g[i].is_zero() || g[j].is_zero())
        continue;
      const Exps& a = g[i].terms.front().first;
      const Exps& b = g[j].terms.front().first;
      bool coprime = true;
      for (size_t v = 0; v < a.size(); ++v)
        coprime = coprime && (a[v] == 0 || b[v] == 0);
      if (coprime) // product criterion: the S-polynomial reduces to zero
        continue;
      if (!normal_form(k, o, s_poly(k, o, g[i], g[j]), g).is_zero())
        return false;
    }
  return true;
}

template <class K> bool is_reduced(const K& k, const std::vector<Poly<K>>& g) {
  for (size_t i = 0; i < g.size(); ++i) {
    if (g[i].is_zero() || !(g[i].terms.front().second == k.one()))
      return false;
    for (size_t j = 0; j < g.size(); ++j) {
      if (i == j)
        continue;
      // Tail terms count as well: x1+x2 beside x2 is not reduced, because x2 divides its second
      // term. Two equal elements also fail, as each divides the other.
      for (const auto& t : g[i].terms)
        if (divides(g[j].terms.front().first, t.first))
          return false;
    }
  }
  return true;
}

template <class K>
bool reduces_to_zero(const K& k, const Order& o, const std::vector<Poly<K>>& f,
                     const std::vector<Poly<K>>& g) {
  // Reduction to zero writes p as a combination of g, so true proves membership in the ideal for
  // any g. A non-zero remainder disproves it only when g is a Groebner basis.
  for (const auto& p : f)
    if (!normal_form(k, o, p, g).is_zero())
      return false;
  return true;
}

namespace {

// Canonical line of one polynomial with coefficients already in their final form.
template <class C>
std::string line_of(std::vector<std::pair<Exps, C>> terms, const std::vector<std::string>& vars,
                    const Order& plain) {
  std::sort(terms.begin(), terms.end(),
            [&](const auto& a, const auto& b) { return plain.greater(a.first, b.first); });
  std::string s;
  for (size_t i = 0; i < terms.size(); ++i) {
    std::string c;
    bool negative = false, unit = false;
    // Residues are non-negative and need no sign; integers are split into sign and magnitude so
    // that the joining sign is written once.
    if constexpr (std::is_same_v<C, std::uint64_t>) {
      c = std::to_string(terms[i].second);
      unit = terms[i].second == 1;
    } else {
      mpz_class v = terms[i].second;
      negative = v < 0;
      if (negative)
        v = -v;
      c = v.get_str();
      unit = v == 1;
    }
    // The first term gets a sign only when it is negative, giving "x3^2-x2" rather than
    // "+x3^2-x2".
    if (i || negative)
      s += negative ? "-" : "+";
    s += term_text(c, unit, terms[i].first, vars);
  }
  return s.empty() ? "0" : s;
}

std::string join_sorted(std::vector<std::string> lines) {
  // Sorting the lines as text removes the influence of the order of the basis elements; repeated
  // lines stay.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (auto& l : lines)
    out += l + "\n";
  return out;
}

// Scaling to the canonical form, given the polynomial's terms in any order.
std::vector<std::pair<Exps, std::uint64_t>> scale(const Zp& k, const Order& plain,
                                                  std::vector<std::pair<Exps, std::uint64_t>> t) {
  // t must not be empty, as top is dereferenced. The largest term is searched for because the
  // terms may be sorted under another order than plain.
  auto top = std::max_element(t.begin(), t.end(), [&](const auto& a, const auto& b) {
    return plain.greater(b.first, a.first);
  });
  auto c = k.inv(top->second);
  for (auto& x : t)
    x.second = k.mul(x.second, c);
  return t;
}

std::vector<std::pair<Exps, mpz_class>> scale(const Qq&, const Order& plain,
                                              const std::vector<std::pair<Exps, mpq_class>>& t) {
  // Clears denominators, then divides by the common content: -2/3*x1+4/5*x2 times 15 gives -10 and
  // 12, and dividing by -2 leaves 5*x1-6*x2.
  mpz_class den = 1, num = 0;
  for (const auto& x : t)
    den = lcm(den, mpz_class(x.second.get_den()));
  std::vector<std::pair<Exps, mpz_class>> r;
  for (const auto& x : t) {
    mpq_class v = x.second * den;
    r.emplace_back(x.first, mpz_class(v.get_num()));
  }
  // Starting from 0 works because gcd(0, a) is the absolute value of a.
  for (const auto& x : r)
    num = gcd(num, x.second);
  auto top = std::max_element(r.begin(), r.end(), [&](const auto& a, const auto& b) {
    return plain.greater(b.first, a.first);
  });
  // A negative divisor flips all signs at once, which makes the top coefficient positive.
  if (top->second < 0)
    num = -num;
  for (auto& x : r)
    x.second /= num;
  return r;
}

} // namespace

template <class K>
std::string canonical(const K& k, const std::vector<Poly<K>>& g,
                      const std::vector<std::string>& vars) {
  Order plain{static_cast<int>(vars.size()), 0};
  std::vector<std::string> lines;
  for (const auto& f : g) {
    // Handled apart because scale needs at least one term; each zero polynomial still gets its own
    // line.
    if (f.is_zero()) {
      lines.push_back("0");
      continue;
    }
    lines.push_back(line_of(scale(k, plain, f.terms), vars, plain));
  }
  return join_sorted(lines);
}

template <class K>
std::string canonical(const K& k, const std::vector<IntPoly>& g,
                      const std::vector<std::string>& vars) {
  Order plain{static_cast<int>(vars.size()), 0};
  std::vector<Poly<K>> c;
  // An integer polynomial whose coefficients are all divisible by p becomes zero here and shows up
  // as "0".
  for (const auto& f : g)
    c.push_back(convert(k, plain, f));
  return canonical(k, c, vars);
}

// The templates have their bodies in this source file, so other sources can link only to the
// instances listed here. A new public template needs a line in this macro.
#define QOV_REF_INSTANTIATE(K)                                                                     \
  template Poly<K> convert(const K&, const Order&, const IntPoly&);                                \
  template Poly<K> from_terms(const K&, const Order&, std::vector<std::pair<Exps, K::Elem>>);      \
  template Poly<K> add(const K&, const Order&, const Poly<K>&, const Poly<K>&);                    \
  template Poly<K> neg(const K&, const Poly<K>&);                                                  \
  template Poly<K> scale(const K&, const Poly<K>&, const K::Elem&);                                \
  template Poly<K> mul(const K&, const Order&, const Poly<K>&, const Poly<K>&);                    \
  template Poly<K> monic(const K&, const Poly<K>&);                                                \
  template Poly<K> sub(const K&, const Order&, const Poly<K>&, const Poly<K>&);                    \
  template Poly<K> mul_term(const K&, const Poly<K>&, const K::Elem&, const Exps&);                \
  template Poly<K> normal_form(const K&, const Order&, Poly<K>, const std::vector<Poly<K>>&);      \
  template Poly<K> s_poly(const K&, const Order&, const Poly<K>&, const Poly<K>&);                 \
  template bool is_groebner(const K&, const Order&, const std::vector<Poly<K>>&);                  \
  template bool is_reduced(const K&, const std::vector<Poly<K>>&);                                 \
  template bool reduces_to_zero(const K&, const Order&, const std::vector<Poly<K>>&,               \
                                const std::vector<Poly<K>>&);                                      \
  template std::string canonical(const K&, const std::vector<Poly<K>>&,                            \
                                 const std::vector<std::string>&);                                 \
  template std::string canonical(const K&, const std::vector<IntPoly>&,                            \
                                 const std::vector<std::string>&);

// canonical picks scale by field type, and there are overloads for just these two, so a further
// field needs its own before being added.
QOV_REF_INSTANTIATE(Zp)
QOV_REF_INSTANTIATE(Qq)

} // namespace qov::ref
