// The stand-in host's value model, behind the opaque OlvexValue of olvex_api.h.  Every node is
// owned by the host state (standin.cpp) and lives until the next olvex::reset (names and the
// host's NULL until the process ends).  No node holds GMP memory: integers keep their limbs in a
// vector and hand out a read-only GMP view of them.
#pragma once

#include "olvex/olvex_api.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace olvex::detail {

/// One term of a sum of products of names: coeff * prod(name^exponent), factors sorted by name.
struct Term {
  std::vector<std::pair<std::string, std::uint64_t>> factors;
  std::int64_t coeff = 0;
};

enum class Kind : std::uint8_t {
  integer,
  floating,
  string,
  host_null,
  name,
  list,
  table,
  expression
};

} // namespace olvex::detail

struct OlvexNode {
  olvex::detail::Kind kind;
  // integer: sign and magnitude (least significant limb first, no leading zero limb)
  bool negative = false;
  std::vector<mp_limb_t> limbs;
  __mpz_struct gmp_view{};
  double floating = 0;
  std::string text;              // string contents, name
  OlvexValue bound = nullptr;    // name: the assigned value
  std::vector<OlvexValue> items; // list, 0-based here
  RTableSettings settings{};     // table
  std::vector<OlvexBound> bounds;
  std::vector<std::int32_t> data;
  int protect_count = 0;
  std::vector<olvex::detail::Term> terms; // expression, canonical (see values.cpp)
};

namespace olvex::detail {

/// A value that dies at the next reset.
OlvexNode* new_node(Kind kind);
/// A node the caller owns (the host's NULL and the names, which outlive resets).
std::unique_ptr<OlvexNode> lasting_node(Kind kind);
/// Raises a host error from inside an operation (throws while a host call is active, else
/// prints it and returns).
void host_raise(const std::string& text, std::vector<OlvexValue> values = {});
/// The integer's value when it fits 64 bits.
bool small_value(const OlvexNode* v, std::int64_t& out);
OlvexValue make_integer(std::int64_t v);
std::string render(OlvexValue v);
/// A raised template for people: %1, %2 as the values, %-1, %-2 as ordinals ("4th").
std::string render_error(const std::string& text, const std::vector<OlvexValue>& values);

} // namespace olvex::detail
