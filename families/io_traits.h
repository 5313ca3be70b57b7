// The per-type pieces of the families' channel forms and host arrays: for each coefficient trait
// its message items (lead word, reader, writers, Lisp text) and for each exponent trait its
// variable access and message items, so that the writers and readers (wire.h) are written once.
#pragma once

#include "domains/big_dexp.h"
#include "domains/big_lexp.h"
#include "domains/drldrl.h"
#include "domains/exponent_forms.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "families/family_traits.h"
#include "runtime/bus.h"
#include "runtime/log.h"
#include "runtime/printer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace qov::fam {

/// Reads one word and ends the process unless it is `expected`: what arrives is outside input.
/// A stream that ends here reads as QUIT; it is reported as the end it is.
inline void expect_word(BUS& bus, Messages expected) {
  Messages m{};
  bus >> m;
  if (m == expected)
    return;
  if (bus.ended())
    Fatal("Unexpected end of message stream in a polynomial message (expected %u)\n",
          static_cast<unsigned>(expected));
  Fatal("Unexpected word %u in a polynomial message (expected %u)\n", static_cast<unsigned>(m),
        static_cast<unsigned>(expected));
}

/// The load whose file is being read (a saved list, a replayed message file), for its scope:
/// its words open the refusals ("MSG_WZ_RMT_LOAD NAME"). While one is read, a coefficient item
/// whose residue is not below the ring's prime, or (residue vectors) whose residue count is not
/// the ring's, is fatal, naming the ring's primes and that residue or count: the file was saved
/// in another ring. A file of a smaller prime whose residues all lie below the ring's reads as
/// it is: nothing in its list tells.
class CheckedLoad {
public:
  explicit CheckedLoad(std::string what) : what_(std::move(what)), outer_(current_) {
    current_ = this;
  }
  ~CheckedLoad() { current_ = outer_; }
  CheckedLoad(const CheckedLoad&) = delete;
  CheckedLoad& operator=(const CheckedLoad&) = delete;
  /// The innermost load being read, or null.
  [[nodiscard]] static const char* what() { return current_ ? current_->what_.c_str() : nullptr; }

private:
  std::string what_;
  CheckedLoad* outer_;
  static inline CheckedLoad* current_ = nullptr;
};

template <class C> struct CoefIo;

template <> struct CoefIo<VgfCoef> {
  static void out_protocol(BUS& bus, VGF c) { out_protocol_VGF(bus, c); }
  static void out(BUS& bus, VGF c) { out_VGF(bus, c); }
  static void out_domain(BUS& bus) { out_domain_protocol_VGF(bus); }
  /// [171][count][residues] into a new vector; a count other than size_of_vectors is fatal.
  [[nodiscard]] static VGF read(BUS& bus) {
    expect_word(bus, MSG_WZ_RAW);
    std::int32_t count = 0;
    bus.lirei(&count, 4);
    VGF c;
    if (const char* load = CheckedLoad::what())
      return checked(bus, count, load);
    LIRE_VGF(bus, c, count);
    return c;
  }
  /// The residues of a load's coefficient, each below its working prime.
  [[nodiscard]] static VGF checked(BUS& bus, std::int32_t count, const char* load) {
    const auto ps = qov::vgf::primes();
    const auto ring = [&ps] {
      std::string t;
      for (const std::uint32_t p : ps)
        t += (t.empty() ? "" : " ") + std::to_string(p);
      return t;
    };
    if (count < 0 || static_cast<std::uint32_t>(count) != ps.size())
      Fatal("%s: a coefficient holds %d residues, and the ring set up has %u working primes "
            "<%s>: the file was saved under other primes; set up its ring before loading it\n",
            load, static_cast<int>(count), static_cast<unsigned>(ps.size()), ring().c_str());
    VGF c{new_Implement_VGF()};
    bus.lirei(c.v, ps.size() * sizeof(std::uint32_t));
    for (std::size_t i = 0; i < ps.size(); ++i)
      if (c.v[i] >= ps[i])
        Fatal("%s: the residue %u is not below the working prime %u of the ring set up <%s>: the "
              "file was saved under other primes; set up its ring before loading it\n",
              load, c.v[i], ps[i], ring().c_str());
    return c;
  }
  [[nodiscard]] static bool zero(VGF c) { return qov::vgf::is_zero(c); }
  /// The residues one after another, as unsigned decimals.
  static void lisp(Lisp_Print f, VGF c) {
    for (std::uint32_t j = 0; j < size_of_vectors; ++j)
      f << static_cast<unsigned int>(c.v[j]);
  }

  // Host arrays: residues are taken as given, not reduced.
  /// What the host extraction hands out: the address of the residues.
  using Raw = std::uint32_t*;
  static constexpr bool kMultiWritesCoef = true;
  [[nodiscard]] static Raw raw(VGF c) { return c.v; }
  /// A new vector holding cs[0 .. k-1], zero beyond; k above size_of_vectors is fatal.
  [[nodiscard]] static VGF from_residues(const std::uint32_t* cs, std::uint32_t k) {
    if (k > size_of_vectors)
      Fatal("monom_raw: %u residues for %u primes\n", k, size_of_vectors);
    VGF c{new_Implement_VGF()};
    std::copy_n(cs, k, c.v);
    std::fill(c.v + k, c.v + size_of_vectors, 0u);
    return c;
  }
  [[nodiscard]] static VGF filled(std::uint32_t v) {
    VGF c{new_Implement_VGF()};
    std::fill_n(c.v, size_of_vectors, v);
    return c;
  }
};

template <> struct CoefIo<GfcCoef> {
  static void out_protocol(BUS& bus, GFC c) { out_protocol_GFC(bus, c); }
  static void out(BUS& bus, GFC c) { out_GFC(bus, c); }
  static void out_domain(BUS& bus) { out_domain_protocol_GFC(bus); }
  /// [10][v], v a signed word taken modulo the prime.
  [[nodiscard]] static GFC read(BUS& bus) {
    expect_word(bus, MSG_WZ_GF);
    std::int32_t v = 0;
    bus.lirei(&v, 4);
    const std::int64_t p = MAGIC;
    if (v >= p)
      if (const char* load = CheckedLoad::what())
        Fatal("%s: the residue %d is not below the prime %lld of the ring set up: the file was "
              "saved in another prime; set up its prime before loading it\n",
              load, static_cast<int>(v), static_cast<long long>(p));
    return static_cast<GFC>(((v % p) + p) % p);
  }
  [[nodiscard]] static bool zero(GFC c) { return c == 0; }
  static void lisp(Lisp_Print f, GFC c) { f << static_cast<unsigned int>(c); }

  using Raw = GFC;
  /// The bridge reads the residue of the plain extraction only.
  static constexpr bool kMultiWritesCoef = false;
  [[nodiscard]] static Raw raw(GFC c) { return c; }
  /// cs[0]; the count is not used.
  [[nodiscard]] static GFC from_residues(const std::uint32_t* cs, std::uint32_t) { return cs[0]; }
  [[nodiscard]] static GFC filled(std::uint32_t v) { return v; }
};

template <class E> struct ExpIo;

// One specialisation per exponent type, over its domain functions.
#define QOV_EXP_IO(Trait, T)                                                                       \
  template <> struct ExpIo<Trait> {                                                                \
    [[nodiscard]] static std::uint32_t vars() { return nb_variables_##T; }                         \
    [[nodiscard]] static std::uint32_t extra() { return extra_nb_vars_##T; }                       \
    [[nodiscard]] static std::uint32_t extra_end() { return extra_nb_end_vars_##T; }               \
    static void clear(ExpWord* m) { set_null_##T(m); }                                             \
    static void put(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_##T(m, e, i); }         \
    [[nodiscard]] static std::uint32_t get(const ExpWord* m, std::uint32_t i) {                    \
      return extraire_##T(m, i);                                                                   \
    }                                                                                              \
    [[nodiscard]] static int compare(const ExpWord* a, const ExpWord* b) {                         \
      return ::qov::wz::term_compare_##T(a, b);                                                    \
    }                                                                                              \
    static void out_protocol(BUS& bus, const ExpWord* m, int flag) {                               \
      out_protocol_##T(bus, m, flag);                                                              \
    }                                                                                              \
    static void out(BUS& bus, const ExpWord* m) { out_##T(bus, m); }                               \
    static void out_domain(BUS& bus) { out_domain_protocol_##T(bus); }                             \
  };
QOV_EXP_IO(BigDexpExp, BigDexp)
QOV_EXP_IO(BigLexpExp, BigLexp)
QOV_EXP_IO(DrldrlExp, DRLDRL)
#undef QOV_EXP_IO

template <class I> using CoefIoOf = CoefIo<typename I::Coef>;
template <class I> using ExpOf = ExpIo<typename I::Exp>;

} // namespace qov::fam
