// Test support of the change of ordering: the degree family and the lexicographic family set up
// over the same primes, degree bases built residue by residue from one reference basis per prime,
// and lexicographic results read back as one reference polynomial per prime.
#pragma once

#include "algorithms/ordering.h"
#include "tests/algorithms/front_test_util.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qov::test {

using ZpPoly = ref::Poly<ref::Zp>;

/// The fixture basis bases/NAME.pP.txt modulo its prime, each element monic in the given order.
inline ZpBasis fixture_basis(const std::string& name, std::uint32_t p, const ref::Order& o) {
  const ref::PolyFile f = ref::read_fixture("bases/" + name + ".p" + std::to_string(p) + ".txt");
  const ref::Zp k{p};
  ZpBasis b;
  for (const ref::IntPoly& g : f.polys)
    b.push_back(ref::monic(k, ref::convert(k, o, g)));
  return b;
}

/// Both families of the change of ordering over the primes, n variables, with the count of primes
/// run (want_set_vectorize) set to all of them.
class OrderingSession {
public:
  OrderingSession(std::uint32_t n, const Residues& primes)
      : s_(n, n, primes), primes_(want_set_vectorize, static_cast<int>(primes.size())) {
    reset_family<qov::fam::BigLexpVgf>();
    init_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF();
    set_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(n, 0, 0);
  }
  ~OrderingSession() { reset_family<qov::fam::BigLexpVgf>(); }
  OrderingSession(const OrderingSession&) = delete;
  OrderingSession& operator=(const OrderingSession&) = delete;

  [[nodiscard]] const SugarSession<qov::fam::BigDexpVgf>& sugar() const { return s_; }
  [[nodiscard]] const std::vector<ref::Zp>& fields() const { return s_.domain().fields(); }
  [[nodiscard]] int nvars() const { return static_cast<int>(s_.domain().nvars()); }
  [[nodiscard]] ref::Order drl() const { return {nvars(), 0, false}; }
  [[nodiscard]] ref::Order lex() const { return {nvars(), 0, true}; }

  /// A degree basis whose residue k is the basis bases[k] (the same leading monomials at every
  /// prime; elements matched by leading monomial).
  [[nodiscard]] List_DMP__BigDexp__VGF basis(std::vector<ZpBasis> bases) const {
    const ref::Order o = drl();
    for (ZpBasis& b : bases)
      std::sort(b.begin(), b.end(), [&](const ZpPoly& f, const ZpPoly& g) {
        return o.greater(g.terms.front().first, f.terms.front().first);
      });
    List_DMP__BigDexp__VGF head = nullptr;
    for (std::size_t i = bases.front().size(); i-- > 0;) {
      std::map<ref::Exps, Residues> terms;
      for (std::size_t k = 0; k < bases.size(); ++k)
        for (const auto& [e, c] : bases[k].at(i).terms) {
          Residues& r = terms.try_emplace(e, Residues(bases.size(), 0)).first->second;
          r[k] = c;
        }
      std::vector<ModelTerm> t(terms.begin(), terms.end());
      head = cons_List_DMP__BigDexp__VGF(build<qov::fam::BigDexpVgf>(s_.domain(), t), head);
    }
    return head;
  }
  /// The same from integer polynomials reduced by each prime.
  [[nodiscard]] List_DMP__BigDexp__VGF basis(const std::vector<ref::IntPoly>& polys) const {
    std::vector<ZpBasis> bases;
    for (const ref::Zp& k : fields()) {
      bases.emplace_back();
      for (const ref::IntPoly& f : polys)
        if (ZpPoly g = ref::convert(k, drl(), f); !g.is_zero())
          bases.back().push_back(g);
    }
    return basis(bases);
  }
  [[nodiscard]] List_DMP__BigDexp__VGF basis(const std::vector<std::string>& texts,
                                             const std::vector<std::string>& vars) const {
    std::vector<ref::IntPoly> polys;
    for (const std::string& t : texts)
      polys.push_back(ref::parse_poly(t, vars));
    return basis(polys);
  }

  /// A lexicographic result as its polynomials modulo each prime: out[k] is the list modulo
  /// prime k, in list order.
  [[nodiscard]] std::vector<ZpBasis> read(List_DMP__BigLexp__VGF l) const {
    std::vector<ZpBasis> out(fields().size());
    for (; l; l = l->next) {
      const ref::ResiduePolys r =
          ref::split_residues(fields(), lex(), terms_of<qov::fam::BigLexpVgf>(l->element));
      for (std::size_t k = 0; k < r.size(); ++k)
        out[k].push_back(r[k]);
    }
    return out;
  }

private:
  SugarSession<qov::fam::BigDexpVgf> s_;
  FlagScope primes_;
};

} // namespace qov::test
