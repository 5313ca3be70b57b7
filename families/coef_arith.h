// Coefficient arithmetic of the families, one struct per coefficient domain, inherited by the
// coefficient traits: residue vectors are updated in place in the vector of the term that keeps
// them (a new coefficient is a new heap vector), prime-field residues live in the node's slot.
// Every operation acts residue by residue; a value is zero or one when every residue is.
#pragma once

#include "domains/gfc.h"
#include "domains/vgf.h"
#include "runtime/log.h"

#include <cstdint>

namespace qov::fam {

/// Residue vectors: the handle is the slot; operations write into the vector it points to.
struct VgfArith {
  using Value = VGF;

  // Loops read the residue count once: a residue store could otherwise alias the global.
  [[nodiscard]] static bool is_zero(Value c) {
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i)
      if (c.v[i] != 0)
        return false;
    return true;
  }
  [[nodiscard]] static bool is_one(Value c) {
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i)
      if (c.v[i] != 1)
        return false;
    return true;
  }
  [[nodiscard]] static bool equal(Value a, Value b) {
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i)
      if (a.v[i] != b.v[i])
        return false;
    return true;
  }
  /// dst += src in dst's vector; answers whether the sum is zero (the merges' one pass).
  [[nodiscard]] static bool add_is_zero(Value& dst, Value src) {
    const std::uint32_t* ps = VGF::_prime;
    std::uint32_t any = 0;
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i) {
      dst.v[i] = qov::vgf::add_mod(dst.v[i], src.v[i], ps[i]);
      any |= dst.v[i];
    }
    return any == 0;
  }
  /// dst += c * src in dst's vector, one remainder per residue; answers whether the sum is zero
  /// (the reduction kernels' coinciding terms).
  [[nodiscard]] static bool add_product_is_zero(Value& dst, Value c, Value src) {
    const std::uint32_t* ps = VGF::_prime;
    std::uint32_t any = 0;
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i) {
      // c·src + dst < 2^64: one 64-bit remainder.
      dst.v[i] = static_cast<std::uint32_t>((std::uint64_t{c.v[i]} * src.v[i] + dst.v[i]) % ps[i]);
      any |= dst.v[i];
    }
    return any == 0;
  }
  /// dst := a * dst + b * src in dst's vector; answers whether the result is zero.
  [[nodiscard]] static bool combine_is_zero(Value& dst, Value a, Value b, Value src) {
    const std::uint32_t* ps = VGF::_prime;
    std::uint32_t any = 0;
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i) {
      const std::uint64_t scaled = std::uint64_t{a.v[i]} * dst.v[i] % ps[i];
      dst.v[i] = static_cast<std::uint32_t>((std::uint64_t{b.v[i]} * src.v[i] + scaled) % ps[i]);
      any |= dst.v[i];
    }
    return any == 0;
  }
  /// dst *= c in dst's vector; answers whether the product is zero.
  [[nodiscard]] static bool mul_by_is_zero(Value& dst, Value c) {
    const std::uint32_t* ps = VGF::_prime;
    std::uint32_t any = 0;
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i) {
      dst.v[i] = qov::vgf::mul_mod(dst.v[i], c.v[i], ps[i]);
      any |= dst.v[i];
    }
    return any == 0;
  }
  /// out := a new vector holding a * c; answers whether it is zero (residues of a non-zero
  /// coefficient may be zero, so a product of two can vanish).
  [[nodiscard]] static bool product_is_zero(Value& out, Value a, Value c) {
    const std::uint32_t* ps = VGF::_prime;
    out.v = new_Implement_VGF();
    std::uint32_t any = 0;
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i) {
      out.v[i] = qov::vgf::mul_mod(a.v[i], c.v[i], ps[i]);
      any |= out.v[i];
    }
    return any == 0;
  }
  /// dst *= c in dst's vector.
  static void mul_by(Value& dst, Value c) {
    const std::uint32_t* ps = VGF::_prime;
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i)
      dst.v[i] = qov::vgf::mul_mod(dst.v[i], c.v[i], ps[i]);
  }
  /// dst *= k (a machine integer, reduced by each prime) in dst's vector.
  static void mul_by_int(Value& dst, std::uint32_t k) {
    const std::uint32_t* ps = VGF::_prime;
    for (std::uint32_t i = 0, n = size_of_vectors; i < n; ++i)
      dst.v[i] = qov::vgf::mul_mod(dst.v[i], k % ps[i], ps[i]);
  }
  static void negate(Value& c) { qov::vgf::neg(c, c); }
  /// A new vector holding a * c.
  [[nodiscard]] static Value product(Value a, Value c) {
    Value r;
    r.v = new_Implement_VGF();
    qov::vgf::mul(r, a, c);
    return r;
  }
  /// A new vector holding the inverse of every residue; fatal on a zero residue.
  [[nodiscard]] static Value inverse(Value c) { return inv(c); }
  [[nodiscard]] static Value one() { return qov::vgf::make_one(); }
  [[nodiscard]] static Value zero() { return qov::vgf::make_zero(); }
  [[nodiscard]] static std::uint32_t hash(Value c) { return Hash_VGF(c, 0); }
  [[nodiscard]] static double size_estimate(Value c) { return estime_log(c); }
  /// A new value from one draw of the process-wide random() state (every residue the draw).
  [[nodiscard]] static Value random() { return rdm_VGF(1000); }
  /// The residue of the first working prime (the binomial analysis' weights).
  [[nodiscard]] static std::uint32_t first_residue(Value c) { return c.v[0]; }
};

/// Prime-field residues below MAGIC, held by value in the slot.
struct GfcArith {
  using Value = GFC;

  [[nodiscard]] static bool is_zero(Value c) { return c == 0; }
  [[nodiscard]] static bool is_one(Value c) { return c == 1; }
  [[nodiscard]] static bool equal(Value a, Value b) { return a == b; }
  [[nodiscard]] static bool add_is_zero(Value& dst, Value src) {
    dst = qov::gfc::add(dst, src);
    return dst == 0;
  }
  /// dst := (c·src + dst) mod p: below 2^32 for residues below 2^16, so one remainder.
  [[nodiscard]] static bool add_product_is_zero(Value& dst, Value c, Value src) {
    dst = (c * src + dst) % qov::gfc::prime();
    return dst == 0;
  }
  [[nodiscard]] static bool combine_is_zero(Value& dst, Value a, Value b, Value src) {
    const std::uint32_t p = qov::gfc::prime();
    dst = (b * src + a * dst % p) % p;
    return dst == 0;
  }
  [[nodiscard]] static bool mul_by_is_zero(Value& dst, Value c) {
    dst = qov::gfc::mul(dst, c);
    return dst == 0;
  }
  [[nodiscard]] static bool product_is_zero(Value& out, Value a, Value c) {
    out = qov::gfc::mul(a, c);
    return out == 0;
  }
  static void mul_by(Value& dst, Value c) { dst = qov::gfc::mul(dst, c); }
  static void mul_by_int(Value& dst, std::uint32_t k) {
    dst = qov::gfc::mul(dst, k % qov::gfc::prime());
  }
  static void negate(Value& c) { c = qov::gfc::neg(c); }
  [[nodiscard]] static Value product(Value a, Value c) { return qov::gfc::mul(a, c); }
  /// The inverse from the table; 0 has none and is fatal, as in the residue vectors (the table's
  /// entry 0 would silently zero whatever it scales).
  [[nodiscard]] static Value inverse(Value c) {
    if (c == 0)
      Fatal("not inversible for p=%u\n", qov::gfc::prime());
    return qov::gfc::inverse(c);
  }
  [[nodiscard]] static Value one() { return 1 % qov::gfc::prime(); }
  [[nodiscard]] static Value zero() { return 0; }
  [[nodiscard]] static std::uint32_t hash(Value c) { return Hash_GFC(c, 0); }
  [[nodiscard]] static double size_estimate(Value c) { return estime_log(c); }
  /// One draw of the process-wide random() state, reduced.
  [[nodiscard]] static Value random() { return rdm_GFC(1000); }
  [[nodiscard]] static std::uint32_t first_residue(Value c) { return c; }
};

} // namespace qov::fam
