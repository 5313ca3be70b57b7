// System files and the named families.
#include "examples/systems.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>

namespace qov::systems {
namespace {

constexpr std::int32_t kMaxExponent = 1 << 20; // far beyond any build's lane; refused later
// Longest run of digits accepted for a coefficient; a longer one is reported as an error.
constexpr std::size_t kMaxDigits = 100000;

// Strips blanks and the carriage return that a file with CRLF line ends leaves after getline. The
// second search cannot fail, because a non-blank character was already found.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos)
    return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

/// Parses one line into a polynomial; an empty string on success, else what is wrong.
std::string parse_poly(const std::string& line, const std::map<std::string, std::size_t>& index,
                       std::size_t nvars, Poly& out) {
  // A cursor walks the line once; both lambdas advance it. Each round of the main loop reads a
  // sign, an optional coefficient and the factors joined by '*'.
  std::size_t pos = 0;
  const auto skip = [&] {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r'))
      ++pos;
  };
  // Fails on no digits as well as on too many; the cursor has moved past the digits in either
  // case.
  const auto number = [&](std::string& digits) {
    const std::size_t start = pos;
    while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])))
      ++pos;
    digits = line.substr(start, pos - start);
    return !digits.empty() && digits.size() <= kMaxDigits;
  };
  skip();
  if (pos == line.size())
    return "empty polynomial";
  bool first = true;
  while (true) {
    skip();
    if (pos == line.size())
      break;
    Term t;
    t.exponents.assign(nvars, 0);
    // The sign is optional for the first term only. This also catches a missing star: in "3 x" the
    // coefficient ends a term, and the x then meets the error below.
    if (line[pos] == '+' || line[pos] == '-') {
      t.negative = line[pos] == '-';
      ++pos;
      skip();
    } else if (!first) {
      return "'+' or '-' expected at column " + std::to_string(pos + 1);
    }
    first = false;
    // A term without a written coefficient, such as "x^2", counts as 1 times its factors.
    std::string digits = "1";
    bool factors = false;
    if (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
      if (!number(digits))
        return "coefficient too long";
      skip();
      if (pos < line.size() && line[pos] == '*') {
        ++pos;
        factors = true;
      }
    } else {
      factors = true;
    }
    while (factors) {
      skip();
      const std::size_t start = pos;
      while (pos < line.size() &&
             (std::isalnum(static_cast<unsigned char>(line[pos])) || line[pos] == '_'))
        ++pos;
      // An empty name, as after a trailing '*' or a lone sign, is not in the index either, so it
      // ends in the same error.
      const auto v = index.find(line.substr(start, pos - start));
      if (v == index.end())
        return "unknown variable at column " + std::to_string(start + 1);
      std::int64_t e = 1;
      skip();
      if (pos < line.size() && line[pos] == '^') {
        ++pos;
        skip();
        std::string ed;
        // Seven digits at most keep stoll from overflowing; the tighter limit on the exponent is
        // applied to the sum below.
        if (!number(ed) || ed.size() > 7)
          return "exponent expected at column " + std::to_string(pos + 1);
        e = std::stoll(ed);
      }
      // Repeated variables add up, so "x*x^2" gives exponent 3. The sum is formed in 64 bits and
      // checked before it is narrowed to 32.
      const std::int64_t sum = std::int64_t{t.exponents[v->second]} + e;
      if (sum > kMaxExponent)
        return "exponent too large";
      t.exponents[v->second] = static_cast<std::int32_t>(sum);
      skip();
      factors = pos < line.size() && line[pos] == '*';
      if (factors)
        ++pos;
    }
    // Removes leading zeros: "007" becomes "7" and "000" becomes empty. The min handles the
    // all-zero case, where the search returns npos. Like terms are not merged.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (!digits.empty()) { // a zero coefficient adds nothing
      t.digits = digits;
      out.push_back(std::move(t));
    }
  }
  return "";
}

/// Sparse polynomial with small integer coefficients, for the generators.
using Sparse = std::map<std::vector<std::int32_t>, std::int64_t, std::greater<>>;

// Follows the map's order, exponent vectors from lexicographically largest to smallest, so a
// constant comes last. Coefficients that cancelled to zero are dropped, and the sign is split from
// the digits as Term expects.
Poly to_poly(const Sparse& s) {
  Poly f;
  for (const auto& [e, c] : s)
    if (c != 0)
      f.push_back({e, c < 0, std::to_string(c < 0 ? -c : c)});
  return f;
}

// Exponent vector of a product of variables given by zero-based index; a repeated index raises the
// power, so {i, j, j} is x_i * x_j^2.
std::vector<std::int32_t> unit(std::size_t n, std::initializer_list<std::size_t> vars) {
  std::vector<std::int32_t> e(n, 0);
  for (std::size_t v : vars)
    ++e[v];
  return e;
}

// Equation k sums the n products of k cyclically consecutive variables; for n = 3 and k = 2 that
// is x1*x2 + x2*x3 + x3*x1. The last equation sets the product of all variables to 1.
System cyclic(std::size_t n) {
  System s;
  for (std::size_t k = 1; k < n; ++k) {
    Sparse f;
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<std::int32_t> e(n, 0);
      for (std::size_t j = 0; j < k; ++j)
        ++e[(i + j) % n];
      f[e] += 1;
    }
    s.polys.push_back(to_poly(f));
  }
  Sparse last;
  last[std::vector<std::int32_t>(n, 1)] = 1;
  last[std::vector<std::int32_t>(n, 0)] = -1;
  s.polys.push_back(to_poly(last));
  return s;
}

// Builds one linear equation and n quadratic ones. For n = 2 the linear one is u_0 + 2*u_1 + 2*u_2
// - 1, the factors 2 arising because l and -l hit the same map entry.
System katsura(std::size_t n) {
  // Unknowns u_0..u_n (variables x1..x(n+1)), u_-l = u_l, u_l = 0 beyond n.
  const std::size_t nv = n + 1;
  const auto u = [&](long l) -> long { return l < 0 ? -l : l; };
  System s;
  Sparse lin;
  for (long l = -static_cast<long>(n); l <= static_cast<long>(n); ++l)
    lin[unit(nv, {static_cast<std::size_t>(u(l))})] += 1;
  lin[std::vector<std::int32_t>(nv, 0)] -= 1;
  s.polys.push_back(to_poly(lin));
  for (long m = 0; m < static_cast<long>(n); ++m) {
    Sparse f;
    for (long l = -static_cast<long>(n); l <= static_cast<long>(n); ++l) {
      const long a = u(l), b = u(m - l);
      // Products with an index beyond n are zero and left out. With n = 2 and m = 1, l = -2 is
      // skipped and the others give 2*u_0*u_1 + 2*u_1*u_2, from which u_1 is then subtracted.
      if (b <= static_cast<long>(n))
        f[unit(nv, {static_cast<std::size_t>(a), static_cast<std::size_t>(b)})] += 1;
    }
    f[unit(nv, {static_cast<std::size_t>(m)})] -= 1;
    s.polys.push_back(to_poly(f));
  }
  return s;
}

// Every equation but the last is multiplied through by the last variable. For n = 4 and k = 1 it
// reads x1*x4 + x1*x2*x4 + x2*x3*x4 - 1; for k = n - 1 the inner loop adds nothing.
System eco(std::size_t n) {
  System s;
  for (std::size_t k = 1; k < n; ++k) {
    Sparse f;
    f[unit(n, {k - 1, n - 1})] += 1;
    for (std::size_t i = 1; i + k <= n - 1; ++i)
      f[unit(n, {i - 1, i + k - 1, n - 1})] += 1;
    f[std::vector<std::int32_t>(n, 0)] -= static_cast<std::int64_t>(k);
    s.polys.push_back(to_poly(f));
  }
  Sparse last;
  for (std::size_t i = 0; i + 1 < n; ++i)
    last[unit(n, {i})] += 1;
  last[std::vector<std::int32_t>(n, 0)] += 1;
  s.polys.push_back(to_poly(last));
  return s;
}

// Equation i is 10 * x_i * (sum of the other squares) - 11 * x_i + 10; for n = 2 the first is
// 10*x1*x2^2 - 11*x1 + 10.
System noon(std::size_t n) {
  System s;
  for (std::size_t i = 0; i < n; ++i) {
    Sparse f;
    for (std::size_t j = 0; j < n; ++j)
      if (j != i)
        f[unit(n, {i, j, j})] += 10;
    f[unit(n, {i})] -= 11;
    f[std::vector<std::int32_t>(n, 0)] += 10;
    s.polys.push_back(to_poly(f));
  }
  return s;
}

} // namespace

// Reduces digit by digit, so coefficients of any length work; r stays below p and r * 10 + 9 fits
// in 64 bits. A negative term is mapped into 0..p-1: "-7" modulo 5 gives 2, then 3. Zero is kept
// as 0 and not turned into p. p must not be 0.
std::uint32_t Term::residue(std::uint32_t p) const {
  std::uint64_t r = 0;
  for (char d : digits)
    r = (r * 10 + static_cast<std::uint64_t>(d - '0')) % p;
  return negative && r != 0 ? static_cast<std::uint32_t>(p - r) : static_cast<std::uint32_t>(r);
}

bool read_system(const std::string& path, System& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot open";
    return false;
  }
  // Clears whatever the caller passed in. After a failure the object may hold the part read so
  // far.
  out = System{};
  out.name = path;
  std::map<std::string, std::size_t> index;
  std::string line;
  const std::string block_tag = "two-block order: first block x1..x";
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string t = trim(line);
    const auto fail = [&](const std::string& what) {
      error = path + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (t.empty())
      continue;
    // Comment lines may stand anywhere, even before the variables, and one of them can carry the
    // block size: text ending in "x1..x3" sets block1 to 3. The range check waits until the
    // variables are known.
    if (t[0] == '#') {
      const auto at = t.find(block_tag);
      if (at != std::string::npos)
        out.block1 = std::atoi(t.c_str() + at + block_tag.size());
      continue;
    }
    // The first line that is neither blank nor a comment lists the variables; every later one is a
    // polynomial.
    if (out.vars.empty()) {
      std::size_t start = 0;
      // The bound includes t.size() so that a trailing comma yields one more, empty name and is
      // refused.
      while (start <= t.size()) {
        const std::size_t comma = std::min(t.find(',', start), t.size());
        const std::string v = trim(t.substr(start, comma - start));
        if (v.empty() || !std::isalpha(static_cast<unsigned char>(v[0])) || index.count(v))
          return fail("bad or repeated variable name \"" + v + "\"");
        index[v] = out.vars.size();
        out.vars.push_back(v);
        start = comma + 1;
      }
      continue;
    }
    Poly f;
    // A line "0" is kept as an empty polynomial, so the system has as many polynomials as the file
    // has polynomial lines.
    if (t != "0") {
      const std::string what = parse_poly(t, index, out.vars.size(), f);
      if (!what.empty())
        return fail(what);
    }
    out.polys.push_back(std::move(f));
  }
  if (out.vars.empty()) {
    error = path + ": no variables";
    return false;
  }
  if (out.block1 < 0 || out.block1 > static_cast<int>(out.vars.size())) {
    error = path + ": first block longer than the variables";
    return false;
  }
  return true;
}

bool named_system(const std::string& name, System& out) {
  const auto dash = name.rfind('-');
  // Requires one or two characters after the last dash, which also keeps stoul below from seeing
  // an empty or overflowing number.
  if (dash == std::string::npos || dash + 1 >= name.size() || name.size() - dash > 3)
    return false;
  const std::string family = name.substr(0, dash);
  const std::string digits = name.substr(dash + 1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(c); }))
    return false;
  const std::size_t n = std::stoul(digits);
  if (n < 2 || n > 64)
    return false;
  if (family == "cyclic")
    out = cyclic(n);
  else if (family == "katsura")
    out = katsura(n);
  else if (family == "eco")
    out = eco(n);
  else if (family == "noon")
    out = noon(n);
  else
    return false;
  out.name = name;
  // Katsura has one unknown more than its number says, u_0 to u_n, so katsura-5 gets x1 to x6.
  const std::size_t nv = family == "katsura" ? n + 1 : n;
  for (std::size_t k = 1; k <= nv; ++k)
    out.vars.push_back("x" + std::to_string(k));
  return true;
}

// Generated families win over files. A name that is not accepted, such as "cyclic-1" with its size
// below 2, is tried as a path, so the error then speaks of a file.
bool find_system(const std::string& spec, System& out, std::string& error) {
  if (named_system(spec, out))
    return true;
  return read_system(spec, out, error);
}

std::string to_text(const Poly& f, const std::vector<std::string>& vars, std::uint32_t p) {
  if (f.empty())
    return "0";
  std::string s;
  for (const Term& t : f) {
    // A non-zero p prints residues, which carry no sign; p = 0 prints the exact digits with their
    // sign.
    const std::string c = p ? std::to_string(t.residue(p)) : t.digits;
    const bool neg = !p && t.negative;
    if (!s.empty() || neg)
      s += neg ? "-" : "+";
    std::string mono;
    for (std::size_t k = 0; k < vars.size(); ++k) {
      if (t.exponents[k] == 0)
        continue;
      if (!mono.empty())
        mono += "*";
      mono += vars[k];
      if (t.exponents[k] > 1)
        mono += "^" + std::to_string(t.exponents[k]);
    }
    // The constant case is tested before the unit case, so a constant 1 is still written while
    // 1*x1 shortens to "x1".
    if (mono.empty())
      s += c;
    else if (c == "1")
      s += mono;
    else
      s += c + "*" + mono;
  }
  return s;
}

} // namespace qov::systems
