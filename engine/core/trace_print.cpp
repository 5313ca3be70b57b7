// Trace printers shared by both builds.
#include "engine/core/trace_print.h"

#include "engine/core/engine_state.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/zones.h"

#include <cstdarg>

namespace qov {

template <EngineBuild B> void print_out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlog<B>(LogFlush::none, format, args);
  va_end(args);
}

namespace {
/// Formats through build B's progress channel.
template <EngineBuild B>
void print_err(const char* format, ...) __attribute__((format(printf, 1, 2)));
template <EngineBuild B> void print_err(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlog<B>(LogFlush::error, format, args);
  va_end(args);
}
} // namespace

// The pointer is untyped, so headed must match what the caller passes: a wrong flag would make
// header fields be read as exponents, or exponents be skipped.
template <EngineBuild B> void see_Expos2(const void* monomial, bool headed) {
  const ExposLayout& l = expos_layout<B>;
  bool wrote = false;
  // The slot loop below includes its upper bound, so without the layout test it would read slot 0
  // even before any variables are set.
  if (monomial && l.nb_of_variables > 0) {
    const ExpoWord* w = headed ? static_cast<const Expos<B>*>(monomial)->words()
                               : static_cast<const ExpoWord*>(monomial);
    for (Slot k = 0; k <= l.nb_of_affine_variables; ++k) {
      const std::uint32_t e = extraire_Expos<B>(w, k);
      if (e == 0)
        continue;
      const char* name = k < kNameTableSize ? g_interface<B>.Liste_variables[k] : nullptr;
      if (!name)
        name = "?";
      // The separator depends on whether a factor was already written, not on k, because zero
      // exponents are skipped: exponents 2, 0, 1 named x, y, z give x^2*z.
      if (wrote)
        print_out<B>("*");
      if (e == 1)
        print_out<B>("%s", name);
      else
        print_out<B>("%s^%u", name, e);
      wrote = true;
    }
  }
  if (!wrote)
    print_out<B>("1");
}

template <EngineBuild B> void see_Expos(const Expos<B>* monomial) {
  see_Expos2<B>(monomial, true);
}

template <EngineBuild B> void see_Expos_Table(std::uint32_t i, const Table_de_Recherche* table) {
  // Stays null for a null table or an index past its entries, which then prints as "1", just like
  // the constant monomial.
  const ExpoWord* words = nullptr;
  // Two lookups: record i only names the bucket that holds the monomial. If record 2 has
  // codes_bucket 7, code 2 prints the monomial of bucket 7.
  if (table && i < table->number)
    words = table->buckets()[table->buckets()[i].codes_bucket].monomial;
  see_Expos2<B>(words, false);
}

template <EngineBuild B> bool see_Dom(std::uint32_t residue) {
  if (residue == 1 && !g_print<B>.Qov_want_raw_output)
    return false;
  print_out<B>("%u", residue);
  return true;
}

// The address is only compared as an integer and not dereferenced, so a stale pointer can be
// looked up too.
template <EngineBuild B> void rechercher_pointer(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  const ZoneState& s = g_zones<B>;
  for (const Zone& z : s.zone)
    for (std::int32_t slot = 0; slot < z.max_garbages && z.all_garbages; ++slot) {
      const auto start = reinterpret_cast<std::uintptr_t>(z.all_garbages[slot]);
      // Testing a >= start first keeps the unsigned difference from wrapping. A block at 1000 of
      // size 16 holds 1000 to 1015, not 1016.
      if (a >= start && a - start < z.zone_memory_size[slot])
        print_err<B>("find pointer in zone Z%d at slot %d ", z.cur_id_garbage, slot + 1);
    }
  // Written whether or not a block matched, so a line with only the zone numbers means the address
  // was not found.
  print_err<B>(" [Z%d Z%d", s.zone[0].cur_id_garbage, s.zone[1].cur_id_garbage);
  print_err<B>(" Z%d", s.zone[2].cur_id_garbage);
  print_err<B>("]\n");
}

#define QOV_INSTANTIATE_TRACE_PRINT(B)                                                             \
  template void print_out<B>(const char*, ...);                                                    \
  template void see_Expos2<B>(const void*, bool);                                                  \
  template void see_Expos<B>(const Expos<B>*);                                                     \
  template void see_Expos_Table<B>(std::uint32_t, const Table_de_Recherche*);                      \
  template bool see_Dom<B>(std::uint32_t);                                                         \
  template void rechercher_pointer<B>(const void*);
// The template bodies are in this source file, so other sources can link only to the builds
// instantiated here.
QOV_INSTANTIATE_TRACE_PRINT(IntBuild)
QOV_INSTANTIATE_TRACE_PRINT(ModpBuild)
#undef QOV_INSTANTIATE_TRACE_PRINT

} // namespace qov

extern "C" {
void Qov_int_see_Expos_Table(std::uint32_t i, const qov::Table_de_Recherche* table) {
  qov::see_Expos_Table<qov::IntBuild>(i, table);
}
void Qov_see_Expos_Table(std::uint32_t i, const qov::Table_de_Recherche* table) {
  qov::see_Expos_Table<qov::ModpBuild>(i, table);
}
void Qov_int_rechercher_pointer(const void* address) {
  qov::rechercher_pointer<qov::IntBuild>(address);
}
void Qov_rechercher_pointer(const void* address) {
  qov::rechercher_pointer<qov::ModpBuild>(address);
}
}
