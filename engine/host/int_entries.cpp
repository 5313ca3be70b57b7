// The integer build's host entries: the fixed qov_int_ names (forwarders to the shared entries)
// and the entries of this build alone: both send entries, both receive entries, unload and the
// small ones.  Every host argument is checked (counts, kinds, the tables' sizes against t*v and
// t*w, v against the init's variables) before the engine is entered, so a refused call stages
// nothing and leaves engine memory as it was; host calls that may raise are made outside engine
// mode.
#include "qov_host.h"

#include "engine/base/glue.h"
#include "engine/core/dpol.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/interface.h"
#include "engine/core/reset.h"
#include "engine/host/entries.h"
#include "engine/host/host_args.h"
#include "engine/host/staging.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace qov {
namespace {

using B = IntBuild;

/// The receive entry's export zone: 4,000,000 bytes.
inline constexpr std::uint64_t kExportZoneWords = 1000000;
/// The preview entry takes exponents above this as this.
inline constexpr std::int32_t kPreviewMaxExponent = 10;

/// The data and size of argument k, an integer[4] table.  The host's texts say "parameter 1"
/// whichever argument it is.
std::int32_t* int4_table(OlvexValue* args, long k, std::uint64_t& size) {
  const OlvexValue t = host::arg(args, k);
  if (!IsOlvexRTable(Olvex_kernel, t)) {
    host::raise("rtable expected for parameter 1");
    return nullptr;
  }
  RTableSettings s{};
  RTableGetSettings(Olvex_kernel, &s, t);
  if (s.data_type != OLVEX_RTABLE_INTEGER32) {
    host::raise("integer[4] rtable expected for parameter 1");
    return nullptr;
  }
  size = host::table_size(t);
  return host::table_data(t);
}

/// The staging array is open and not full, else "Incorrect index" (global_nb -1 reads as full).
bool expect_room() {
  return static_cast<std::uint32_t>(staging_memory<B>.global_nb) < kMaxiBase ||
         host::raise("Incorrect index");
}

/// Index i names a result, else "cannot export poly: code=%-1" with 3.
bool expect_result_index(std::int32_t i) {
  return (i >= 0 && i < staging_memory<B>.global_nb) ||
         host::raise("cannot export poly: code=%-1", 3L);
}

/// v is the init's variable count.
bool expect_variables(std::int32_t v) {
  const auto n = static_cast<long>(expos_layout<B>.nb_of_affine_variables);
  return v == n || host::raise("%1 variables expected, instead got %2", host::int_value(n),
                               host::int_value(v));
}

bool expect_terms(std::int32_t t) {
  return t >= 0 ||
         host::raise("a number of terms >= 0 expected, instead got %1", host::int_value(t));
}

/// Term count of staged entry k.
std::uint32_t staged_terms(std::int32_t k) {
  return static_cast<const DpolInt*>(g_staging<B>.base[k])->nb;
}

/// Answers the host's NULL after raising text (the host normally ends the call in the raise).
OlvexValue refused(const char* text) {
  host::raise(text);
  return host::null_value();
}

/// Builds a polynomial of nt terms in engine mode (term i's nv exponents from exponents + i*nv,
/// its coefficient from set_coefficient(f, i)), sorts it and stages it; the caller checked the
/// arguments and that there is room.
template <class SetCoefficient>
void stage_poly(std::uint32_t nt, const std::int32_t* exponents, std::uint32_t nv,
                SetCoefficient set_coefficient) {
  EngineMode<B> mode;
  DpolInt* f = creat_poly<B>(nt);
  for (std::uint32_t i = 0; i < nt; ++i) {
    set_expos2<B>(f, i, exponents + std::uint64_t{i} * nv, nv);
    set_coefficient(f, i);
  }
  full_sort_poly2<B>(f);
  (void)staging_push<B>(f);
}

OlvexValue send_poly(OlvexKernel kv, OlvexValue* args) {
  const long count = host::begin_entry(kv, args);
  if (!host::expect_arg_count(count, 5))
    return host::null_value();
  const std::int32_t w = host::int_arg(args, 1);
  const std::int32_t v = host::int_arg(args, 2);
  const std::int32_t t = host::int_arg(args, 3);
  std::uint64_t exponent_size = 0, coefficient_size = 0;
  const std::int32_t* exponents = int4_table(args, 4, exponent_size);
  if (!exponents)
    return host::null_value();
  const std::int32_t* coefficients = int4_table(args, 5, coefficient_size);
  if (!coefficients || !expect_room() || !expect_variables(v) || !expect_terms(t))
    return host::null_value();
  if (w < 1) {
    host::raise("a number of words per coefficient >= 1 expected, instead got %1",
                host::int_value(w));
    return host::null_value();
  }
  const auto nv = static_cast<std::uint32_t>(v), nt = static_cast<std::uint32_t>(t);
  const auto nw = static_cast<std::uint32_t>(w);
  if (!host::expect_table_holds(exponent_size, std::uint64_t{nt} * nv, 4) ||
      !host::expect_table_holds(coefficient_size, std::uint64_t{nt} * nw, 5))
    return host::null_value();

  stage_poly(nt, exponents, nv, [&](DpolInt* f, std::uint32_t i) {
    set_coeff_raw(f, i, coefficients + std::uint64_t{i} * nw, nw);
  });
  return host::null_value();
}

OlvexValue send_poly_gmp(OlvexKernel kv, OlvexValue* args) {
  const long count = host::begin_entry(kv, args);
  if (!host::expect_arg_count(count, 4))
    return host::null_value();
  const std::int32_t v = host::int_arg(args, 1);
  const std::int32_t t = host::int_arg(args, 2);
  const OlvexValue table = host::arg(args, 3), list = host::arg(args, 4);
  if (IsOlvexPointerNULL(Olvex_kernel, table) || IsOlvexUnassignedName(Olvex_kernel, table))
    return refused("Incorrect paramaters 3 not an array");
  const std::int32_t* exponents = host::integer32_table_data(table);
  if (!exponents)
    return host::null_value();
  if (!IsOlvexList(Olvex_kernel, list))
    return refused("Args 3 is not a list !\n");
  if (!expect_room() || !expect_variables(v) || !expect_terms(t))
    return host::null_value();
  const auto nv = static_cast<std::uint32_t>(v), nt = static_cast<std::uint32_t>(t);
  if (!host::expect_table_holds(host::table_size(table), std::uint64_t{nt} * nv, 3))
    return host::null_value();
  // The host refuses a short list or an element that is not an integer: ask it here, outside
  // engine mode, so that its refusal finds GMP as the host left it.
  for (std::uint32_t i = 0; i < nt; ++i)
    (void)OlvexToGMPInteger(Olvex_kernel, OlvexListSelect(Olvex_kernel, list, i + 1));

  stage_poly(nt, exponents, nv, [&](DpolInt* f, std::uint32_t i) {
    const OlvexValue element = OlvexListSelect(Olvex_kernel, list, i + 1);
    set_coeff_gmp(f, i, OlvexToGMPInteger(Olvex_kernel, element));
  });
  return host::null_value();
}

OlvexValue receive_poly(OlvexKernel kv, OlvexValue* args) {
  const long count = host::begin_entry(kv, args);
  if (!host::expect_arg_count(count, 5))
    return host::null_value();
  const std::int32_t i = host::int_arg(args, 1);
  const std::int32_t v = host::int_arg(args, 2);
  const std::int32_t t = host::int_arg(args, 3);
  std::uint64_t exponent_size = 0;
  std::int32_t* exponents = int4_table(args, 4, exponent_size);
  if (!exponents || !expect_result_index(i) || !expect_variables(v) || !expect_terms(t) ||
      !host::expect_table_holds(
          exponent_size,
          std::uint64_t{static_cast<std::uint32_t>(t)} * static_cast<std::uint32_t>(v), 4))
    return host::null_value();

  Staging<B>& s = g_staging<B>;
  StagingMemory& m = staging_memory<B>;
  if (!m.export_zone) {
    m.export_zone =
        static_cast<std::int32_t*>(host::malloc_safe<B>(kExportZoneWords * sizeof(std::int32_t)));
    m.export_words = kExportZoneWords;
  }
  std::uint32_t width = 0;
  int answer = 0;
  {
    EngineMode<B> mode;
    answer = export_poly_INT(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(t),
                             exponents, m.export_zone, m.export_zone + m.export_words,
                             static_cast<DpolInt*>(s.base[i]), &width);
  }
  if (answer < 0) {
    host::raise("cannot export poly: code=%-1", static_cast<long>(answer));
    return host::null_value();
  }
  if (i < m.global_nb - 1)
    (void)OlvexAssign(Olvex_kernel, host::arg(args, 5), host::int_value(staged_terms(i + 1)));

  RTableSettings settings{};
  RTableGetDefaults(Olvex_kernel, &settings);
  settings.data_type = OLVEX_RTABLE_INTEGER32;
  settings.num_dimensions = 2;
  settings.order = OLVEX_RTABLE_ROW_MAJOR; // row j is coefficient j
  settings.foreign = 1;                    // the zone is the engine's: the host copies it
  OlvexBound bounds[4] = {1, t, 1, static_cast<OlvexBound>(width)};
  OlvexValue table = RTableCreate(Olvex_kernel, &settings, m.export_zone, bounds);
  OlvexGcProtect(Olvex_kernel, table);
  return table;
}

OlvexValue receive_poly_new(OlvexKernel kv, OlvexValue* args) {
  const long count = host::begin_entry(kv, args);
  if (!host::expect_arg_count(count, 3))
    return host::null_value();
  const std::int32_t i = host::int_arg(args, 1);
  const std::int32_t v = host::int_arg(args, 3);
  if (!expect_result_index(i) || !expect_variables(v))
    return host::null_value();
  const auto nv = static_cast<std::uint32_t>(v);
  OlvexValue answer = OlvexListAlloc(Olvex_kernel, 2);
  OlvexValue sum = host::int_value(0);
  std::vector<OlvexValue> variables(nv);
  for (std::uint32_t k = 0; k < nv; ++k)
    variables[k] = OlvexListSelect(Olvex_kernel, host::arg(args, 2), k + 1);

  auto* f = static_cast<DpolInt*>(g_staging<B>.base[i]);
  std::vector<std::int32_t> exponents(std::max(nv, 1u));
  for (std::uint32_t j = 0; j < f->nb; ++j) {
    mpz_ptr exported = nullptr;
    {
      EngineMode<B> mode;
      exported = export_monom_INT(j, nv, exponents.data(), f);
    }
    if (!exported) {
      host::raise("cannot export poly: code=%-1", -1L);
      return host::null_value();
    }
    OlvexValue product = host::int_value(1);
    for (std::uint32_t k = 0; k < nv; ++k)
      if (exponents[k] > 0) {
        const OlvexValue power =
            OlvexNumericPower(Olvex_kernel, variables[k],
                              host::int_value(std::min(exponents[k], kPreviewMaxExponent)));
        product = OlvexNumericMultiply(Olvex_kernel, product, power);
      }
    if (j == 0)
      OlvexListAssign(Olvex_kernel, answer, 1, product);
    sum = OlvexNumericAdd(Olvex_kernel, sum, product);
  }
  if (f->nb == 0)
    OlvexListAssign(Olvex_kernel, answer, 1, sum); // no leading monomial: the list has no hole
  OlvexListAssign(Olvex_kernel, answer, 2, sum);
  return answer;
}

OlvexValue unload(OlvexKernel kv) {
  Olvex_kernel = kv;
  // Every block goes back, so every build's staging and set-up are forgotten with them.
  reset_all_memory();
  return host::int_value(1);
}

} // namespace
} // namespace qov

extern "C" {
OlvexValue qov_int_gbasis_init(OlvexKernel kv, OlvexValue* args) {
  return qov::gbasis_init_entry<qov::IntBuild>(kv, args);
}
OlvexValue qov_int_send_poly(OlvexKernel kv, OlvexValue* args) {
  return qov::send_poly(kv, args);
}
OlvexValue qov_int_send_poly_gmp(OlvexKernel kv, OlvexValue* args) {
  return qov::send_poly_gmp(kv, args);
}
OlvexValue qov_int_gbasis_compute(OlvexKernel kv, OlvexValue* args) {
  return qov::gbasis_compute_entry<qov::IntBuild>(kv, args);
}
OlvexValue qov_int_hilbert_compute(OlvexKernel kv, OlvexValue* args) {
  return qov::hilbert_compute_entry<qov::IntBuild>(kv, args);
}
OlvexValue qov_int_receive_poly(OlvexKernel kv, OlvexValue* args) {
  return qov::receive_poly(kv, args);
}
OlvexValue qov_int_receive_poly_new(OlvexKernel kv, OlvexValue* args) {
  return qov::receive_poly_new(kv, args);
}
OlvexValue qov_int_receive_monom(OlvexKernel kv, OlvexValue*) {
  return ToOlvexNULL(kv);
}
OlvexValue qov_int_debug_level(OlvexKernel kv, OlvexValue* args) {
  return qov::debug_level_entry<qov::IntBuild>(kv, args);
}
OlvexValue qov_int_unload(OlvexKernel kv, OlvexValue*) {
  return qov::unload(kv);
}
OlvexValue qov_int_internal_version(OlvexKernel kv, OlvexValue*) {
  return qov::constant_entry(kv, qov::kEngineVersion);
}
OlvexValue qov_int_scheduler(OlvexKernel kv, OlvexValue*) {
  return qov::constant_entry(kv, 0);
}
double qov_int_my_cpu(void) {
  return qov::cpu_seconds();
}
const char* qov_int_my_time(void) {
  const std::time_t now = std::time(nullptr);
  return std::ctime(&now);
}
void Qov_int_local_reset_memory(void) {
  qov::forget_export_zone();
}
}
