// The benchmarks' systems in the algorithm families: a named example system as a family list
// modulo the given primes (one residue vector per coefficient in the integer build).
#pragma once

#include "algorithms/sugar_loop.h"
#include "examples/systems.h"
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "families/family.h"

#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace qov::bench {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;

inline std::uint32_t residue(const qov::systems::Term& t, std::uint64_t p) {
  std::uint64_t r = 0;
  for (const char d : t.digits)
    r = (r * 10 + static_cast<std::uint64_t>(d - '0')) % p;
  return static_cast<std::uint32_t>(t.negative && r != 0 ? p - r : r);
}

template <class F>
typename F::Coef::Value coefficient(const qov::systems::Term& t,
                                    const std::vector<std::uint64_t>& primes) {
  if constexpr (std::is_same_v<F, BigDexpVgf>) {
    VGF c;
    c.v = new_Implement_VGF();
    for (std::size_t k = 0; k < primes.size(); ++k)
      c.v[k] = residue(t, primes[k]);
    return c;
  } else {
    return residue(t, primes[0]);
  }
}

/// The system as a family list, each polynomial merged term by term by the family's sum.
template <class F>
typename F::List* inputs(const qov::systems::System& s, const std::vector<std::uint64_t>& primes) {
  typename F::List* head = nullptr;
  typename F::List** link = &head;
  for (const qov::systems::Poly& f : s.polys) {
    typename F::Node* p = nullptr;
    for (const qov::systems::Term& t : f) {
      typename F::Node* m = qov::fam::TermPool<F>::take();
      m->coef = coefficient<F>(t, primes);
      m->next = nullptr;
      F::Exp::set_one(m->exp());
      for (std::size_t i = 0; i < t.exponents.size(); ++i)
        F::Exp::put(m->exp(), static_cast<std::uint32_t>(t.exponents[i]),
                    static_cast<std::uint32_t>(i));
      p = qov::fam::add_dd<F>(p, m);
    }
    auto* cell = qov::fam::Pool<F, typename F::List>::take();
    cell->element = p;
    cell->next = nullptr;
    *link = cell;
    link = &cell->next;
  }
  return head;
}

/// A build set up for a system's variables over the primes, quiet, with the residue heap marked
/// (release() goes back to the mark) and the error stream sent to /dev/null for the scope.
template <class F> class Session {
public:
  Session(std::uint32_t n, const std::vector<std::uint64_t>& primes) {
    want_quiet = 1;
    qov::fam::init<F>();
    qov::fam::set<F>(n, n, 0);
    qov::sugar::Pairs<F>::create();
    if constexpr (std::is_same_v<F, BigDexpVgf>) {
      std::vector<std::uint32_t> ps(primes.begin(), primes.end());
      set_VGF(static_cast<std::uint32_t>(ps.size()), ps.data());
      save_wz_state_VGF(&mark_);
    } else {
      (void)set_module_GFC(static_cast<std::int64_t>(primes[0]));
    }
    sink_ = std::fopen("/dev/null", "w");
    saved_err_ = wz_stderr;
    wz_stderr = sink_; // the staircase's variable marks, the Horner form's lines
  }
  ~Session() {
    wz_stderr = saved_err_;
    std::fclose(sink_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Moves the mark to the heap's top (what was built so far survives release()).
  void mark() {
    if constexpr (std::is_same_v<F, BigDexpVgf>)
      save_wz_state_VGF(&mark_);
  }
  /// Everything the heap took since the mark is released.
  void release() {
    if constexpr (std::is_same_v<F, BigDexpVgf>)
      restore_wz_state_VGF(&mark_);
  }

private:
  Garbage_State mark_{};
  std::FILE* sink_ = nullptr;
  std::FILE* saved_err_ = nullptr;
};

} // namespace qov::bench
