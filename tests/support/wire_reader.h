// Reading the channel word by word in tests, from a socket or a file descriptor: items, and
// polynomials and lists in the plain form of the replies or the protocol form of saved files,
// decoded by hand from the wire bytes.
#pragma once

#include "runtime/messages.h"
#include "tests/support/ref_poly.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qov::test {

/// Big-endian reads from a descriptor; the end of the stream throws.
struct WireReader {
  int fd = -1;
  void read_bytes(void* dst, std::size_t n) const {
    auto* p = static_cast<unsigned char*>(dst);
    while (n > 0) {
      const ssize_t k = ::read(fd, p, n);
      if (k <= 0)
        throw std::runtime_error("connection ended");
      p += k;
      n -= static_cast<std::size_t>(k);
    }
  }
  std::uint32_t u32() const {
    unsigned char b[4];
    read_bytes(b, 4);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
  }
  std::uint16_t u16() const {
    unsigned char b[2];
    read_bytes(b, 2);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  }
  /// [16][v]
  int integer() const {
    expect(MSG_WZ_int);
    return static_cast<int>(u32());
  }
  /// [24][bits]
  float real() const {
    expect(MSG_WZ_float);
    const std::uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  void expect(std::uint32_t w) const {
    const std::uint32_t got = u32();
    if (got != w)
      throw std::runtime_error("expected word " + std::to_string(w) + ", got " +
                               std::to_string(got));
  }
};

/// One term of a polynomial: residues (one per prime) and exponents.
using Term = std::pair<ref::Exps, std::vector<std::uint64_t>>;

/// The two layouts of a polynomial on the channel. Protocol (saves, the history, what a peer
/// sends): each polynomial led by [123], each coefficient by [10] or [171], the exponents by
/// [12]. Plain (the dispatcher's replies): none of these lead words, a residue vector as its
/// count and residues.
enum class Form { kProtocol, kPlain };

/// More residues than any test's working primes: a count above it is a misread layout, refused
/// before it is waited for.
inline constexpr std::uint32_t kMaxTestResidues = 16;

/// The terms of a polynomial whose first word t was read: [8], or terms [11]/[14] with the
/// coefficient and one 16-bit exponent per variable, in the given form. Any other word where a
/// term starts throws, so that a polynomial of the other form is caught at its first word.
inline std::vector<Term> read_terms(const WireReader& p, std::uint32_t t, bool prime_field,
                                    int nvars, Form form) {
  const bool lead_words = form == Form::kProtocol;
  std::vector<Term> terms;
  if (t == MSG_WZ_NIL)
    return terms;
  for (;;) {
    if (t != MSG_WZ_GDMP && t != MSG_WZ_LAST_GDMP)
      throw std::runtime_error("word " + std::to_string(t) + " where a term starts");
    Term term;
    if (prime_field) {
      if (lead_words)
        p.expect(MSG_WZ_GF);
      term.second.push_back(p.u32());
    } else {
      if (lead_words)
        p.expect(MSG_WZ_RAW);
      const std::uint32_t k = p.u32();
      if (k == 0 || k > kMaxTestResidues)
        throw std::runtime_error("residue count " + std::to_string(k));
      for (std::uint32_t j = 0; j < k; ++j)
        term.second.push_back(p.u32());
    }
    if (lead_words)
      p.expect(MSG_WZ_DIRPCAT);
    for (int i = 0; i < nvars; ++i)
      term.first.push_back(p.u16());
    terms.push_back(term);
    if (t == MSG_WZ_LAST_GDMP)
      return terms;
    t = p.u32();
  }
}

/// The terms of one protocol polynomial after its [123].
inline std::vector<Term> read_poly_terms(const WireReader& p, bool prime_field, int nvars) {
  return read_terms(p, p.u32(), prime_field, nvars, Form::kProtocol);
}

/// One polynomial in the plain form of the replies.
inline std::vector<Term> read_plain_poly(const WireReader& p, bool prime_field, int nvars) {
  return read_terms(p, p.u32(), prime_field, nvars, Form::kPlain);
}

/// The polynomials of a list whose [6] was read, up to its [7].
inline std::vector<std::vector<Term>> read_list_body(const WireReader& p, bool prime_field,
                                                     int nvars, Form form) {
  std::vector<std::vector<Term>> polys;
  for (std::uint32_t w = p.u32(); w != MSG_WZ_End; w = p.u32()) {
    if (form == Form::kProtocol) {
      if (w != MSG_WZ_NEED_SORT)
        throw std::runtime_error("polynomial without [123]");
      w = p.u32();
    }
    polys.push_back(read_terms(p, w, prime_field, nvars, form));
  }
  return polys;
}

/// A protocol list: [6], per polynomial [123] and its terms, then [7].
inline std::vector<std::vector<Term>> read_list(const WireReader& p, bool prime_field, int nvars) {
  p.expect(MSG_WZ_Begin);
  return read_list_body(p, prime_field, nvars, Form::kProtocol);
}

/// A list in the plain form of the replies: [6], the plain polynomials, [7].
inline std::vector<std::vector<Term>> read_plain_list(const WireReader& p, bool prime_field,
                                                      int nvars) {
  p.expect(MSG_WZ_Begin);
  return read_list_body(p, prime_field, nvars, Form::kPlain);
}

/// The head of a -save file up to its results: the domain set-up (set_nb_var n or
/// set_nb_block n b; the working primes and their offset, or the prime), the names when present,
/// the first list and QUIT; answers the variable count.
inline int read_save_head(const WireReader& p, bool prime_field) {
  int n = 0;
  for (;;) {
    const std::uint32_t w = p.u32();
    if (w == MSG_WZ_set_nb_var) {
      n = static_cast<int>(p.u32());
    } else if (w == MSG_WZ_set_nb_block) {
      n = static_cast<int>(p.u32());
      (void)p.u32();
    } else if (w == MSG_WZ_set_vect) {
      for (std::uint32_t k = p.u32(); k > 0; --k)
        (void)p.u32();
    } else if (w == MSG_WZ_set_offset || w == MSG_WZ_set_module) {
      (void)p.u32();
    } else if (w == MSG_WZ_RMT_LIST_VARIABLES) {
      for (int i = 0; i < n; ++i) {
        p.expect(MSG_WZ_Atome);
        std::string name(p.u32(), '\0');
        p.read_bytes(name.data(), name.size());
      }
    } else if (w == MSG_WZ_Begin) {
      (void)read_list_body(p, prime_field, n, Form::kProtocol);
      p.expect(MSG_WZ_QUIT);
      return n;
    } else {
      throw std::runtime_error("unexpected word " + std::to_string(w) + " in a save head");
    }
  }
}

/// A list of lists (triangular sets) in the given form: [6], each list with its own [6] ... [7],
/// then [7].
inline std::vector<std::vector<std::vector<Term>>>
read_list_list(const WireReader& p, bool prime_field, int nvars, Form form) {
  p.expect(MSG_WZ_Begin);
  std::vector<std::vector<std::vector<Term>>> lists;
  for (std::uint32_t w = p.u32(); w != MSG_WZ_End; w = p.u32()) {
    if (w != MSG_WZ_Begin)
      throw std::runtime_error("list of lists without an inner [6]");
    lists.push_back(read_list_body(p, prime_field, nvars, form));
  }
  return lists;
}

/// A decoded polynomial modulo the residue at index `residue` of its terms.
inline ref::Poly<ref::Zp> poly_of(const std::vector<Term>& f, const ref::Zp& k, const ref::Order& o,
                                  std::size_t residue = 0) {
  std::vector<std::pair<ref::Exps, std::uint64_t>> t;
  for (const Term& term : f)
    t.emplace_back(term.first, term.second.at(residue));
  return ref::from_terms(k, o, t);
}

} // namespace qov::test
