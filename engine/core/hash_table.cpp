// Monomial hash table of both builds.
#include "engine/core/hash_table.h"

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace qov {
namespace {

/// (2^k, p_k) for k = 31 down to 9: p_k is a prime a little above 1.15 * 2^k.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 24> tab = {{
    {2147483648u, 2469606199u},
    {1073741824u, 1234803133u},
    {536870912u, 617401571u},
    {268435456u, 308700781u},
    {134217728u, 154350409u},
    {67108864u, 77175227u},
    {33554432u, 38587607u},
    {16777216u, 19293809u},
    {8388608u, 9646907u},
    {4194304u, 4823459u},
    {2097152u, 2411729u},
    {1048576u, 1205891u},
    {524288u, 602947u},
    {262144u, 301471u},
    {131072u, 150743u},
    {65536u, 75367u},
    {32768u, 37691u},
    {16384u, 18859u},
    {8192u, 9431u},
    {4096u, 4919u},
    {2048u, 2459u},
    {1024u, 1231u},
    {512u, 617u},
    {0u, 0u},
}};

} // namespace

template <EngineBuild B> std::uint32_t select_hash_prime(std::uint32_t m) {
  if (m >= tab[0].first)
    return tab[0].second;
  for (std::size_t k = 1; tab[k].first != 0; ++k)
    if (tab[k].first <= m)
      return tab[k].second < m ? tab[k - 1].second : tab[k].second;
  fatal<B>("Cannot find corresponding prime for MAX_INDEX=%u\n", m);
}

template <EngineBuild B> void set_hash_prime() {
  hash_state<B>.qov_hash_prime = select_hash_prime<B>(hash_state<B>.qov_max_index);
}

bool refuse_max_index(std::int64_t index, Refusal& why) {
  // 0 keeps the current limit.  Below 512 the table of primes has no P: the selection's own
  // message.  Negative values and tables past 4 GiB get the range.
  if (index < 0 || index > kMaxIndexOption)
    return why.refuse(
        "The matrix size _index=%lld is out of range: it must lie between %u and %u\n",
        static_cast<long long>(index), kMinIndexOption, kMaxIndexOption);
  if (index != 0 && index < kMinIndexOption)
    return why.refuse("Cannot find corresponding prime for MAX_INDEX=%u\n",
                      static_cast<std::uint32_t>(index));
  return false;
}

template <EngineBuild B> void set_max_index(std::int64_t index) {
  if (index == 0)
    return;
  if (Refusal why; refuse_max_index(index, why))
    fatal<B>("%s", why.text);
  const auto m = static_cast<std::uint32_t>(index);
  const std::uint32_t p = select_hash_prime<B>(m); // fatal below 512, sizes unchanged
  hash_state<B>.qov_max_index = m;
  hash_state<B>.qov_hash_prime = p;
}

template <EngineBuild B> std::uint32_t hash_Expos(const ExpoWord* a, std::uint32_t p) {
  // The digits 32 bits at a time (4 slots, or 2 of the integer build): h < p < 2^32, so the
  // partial value stays below 2^64 and one remainder serves a group; the same value as one
  // remainder a digit (perf qov_compare noon-8: 1.8% of the samples with one division a slot;
  // callgrind qov_gbasis noon-7 1232.6 M -> 1231.8 M instructions, eco-10 -0.1%).
  constexpr unsigned kBits = ExposTraits<B>::kLaneBits;
  constexpr Slot kGroup = 32 / kBits;
  static_assert(ExposTraits<B>::kLanesPerWord % kGroup == 0);
  std::uint64_t h = 0;
  for (Slot k = 0, slots = expos_layout<B>.max_nb_of_variables + 1; k < slots; k += kGroup) {
    std::uint64_t group = 0;
    for (Slot j = 0; j < kGroup; ++j)
      group = (group << kBits) | extraire_Expos<B>(a, k + j);
    h = ((h << 32) | group) % p;
  }
  return static_cast<std::uint32_t>(h);
}

template <EngineBuild B> void set_hash_records(Expos<B>* const* records, std::uint32_t n) {
  const std::uint32_t p = hash_state<B>.qov_hash_prime;
  for (std::uint32_t i = 0; i < n; ++i)
    records[i]->hash = hash_Expos<B>(records[i]->words(), p);
}

template <EngineBuild B> Table_de_Recherche* dynamic_Table_de_Recherche() {
  const std::uint32_t p = hash_state<B>.qov_hash_prime;
  const std::size_t bytes = sizeof(Table_de_Recherche) + (std::size_t{p} + 1) * sizeof(Bucket);
  auto* t = static_cast<Table_de_Recherche*>(zone_alloc64<B>(bytes));
  t->number = 0;
  t->prime = p;
  return t;
}

namespace {

void set_staged_size(HashMemory& hs, std::uint32_t size) {
  hs.staged_size = size;
  hs.staged_probe = {kStagedMix, static_cast<std::uint32_t>(32 - std::countr_zero(size)), size};
}

void clear_buckets(Bucket* bk, std::uint32_t n) {
  for (std::uint32_t k = 0; k < n; ++k) {
    bk[k].monomial = nullptr;
    bk[k].collision = 0;
  }
}

} // namespace

template <EngineBuild B> void init_Table(Table_de_Recherche* t) {
  HashMemory& hs = hash_memory<B>;
  if (std::uint64_t{t->prime} + 1 > kStagedFrom) {
    hs.staged = t; // only the newest table is staged: the engine works in the current one
    set_staged_size(hs, kStagedStart);
    clear_buckets(t->buckets(), kStagedStart);
  } else {
    if (hs.staged == t)
      hs.staged = nullptr;
    clear_buckets(t->buckets(), t->prime);
  }
  t->number = 0;
}

template <EngineBuild B> void grow_staged(Table_de_Recherche* t) {
  HashMemory& hs = hash_memory<B>;
  const std::uint32_t n = t->number;
  Bucket* bk = t->buckets();
  struct Entry {
    ExpoWord* monomial;
    std::uint32_t column;
  };
  Mark mark;
  save_gc_state<B>(mark);
  auto* entries = zone_new_array<B, Entry>(std::max<std::uint32_t>(n, 1));
  for (std::uint32_t k = 0; k < n; ++k) {
    const Bucket& b = bk[bk[k].codes_bucket];
    entries[k] = {b.monomial, b.column};
  }
  const std::uint64_t next = std::uint64_t{hs.staged_size} * 2;
  if (next <= t->prime) {
    set_staged_size(hs, static_cast<std::uint32_t>(next));
  } else {
    hs.staged = nullptr;
  }
  const Probe probe = probe_of<B>(t);
  clear_buckets(bk, probe.wrap);
  // Code order is insertion order: the entries take the places a lookup would have given them.
  for (std::uint32_t code = 0; code < n; ++code) {
    // A stored monomial's head holds its hash code (the start bucket of its insertion).
    const auto h = static_cast<std::uint32_t>(expos_of<B>(entries[code].monomial)->hash);
    std::uint32_t k = probe.first(h);
    bool wrapped = false;
    while (bk[k].monomial) {
      bk[k].collision = 1;
      (void)next_bucket(k, wrapped, probe.wrap); // fewer entries than buckets: never full
    }
    bk[k].monomial = entries[code].monomial;
    bk[k].tag = tag_of(h);
    bk[k].code = code;
    bk[k].column = entries[code].column;
    bk[code].codes_bucket = k;
  }
  restore_gc_state<B>(mark);
}

template <EngineBuild B> void empty_table(Table_de_Recherche* t) {
  Bucket* bk = t->buckets();
  for (std::uint32_t k = t->number; k-- > 0;) {
    Bucket& b = bk[bk[k].codes_bucket];
    b.monomial = nullptr;
    b.collision = 0;
  }
  t->number = 0;
}

template <EngineBuild B> bool raise_column_limit() {
  HashState<B>& s = hash_state<B>;
  if (s.qov_max_index >= kMaxIndexOption)
    return false;
  // Four times the limit: one rebuilt matrix per growth, and tables of at most about nine
  // times what a run uses (the fault system of the tests: one growth, 2.2-2.4 s against 3.7-3.9 s
  // doubling twice; the first 1.44 MB blocks then left 117 MB peak RSS, the raised ones 80 MB).
  const auto m = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
      std::uint64_t{s.qov_max_index} * 4, kMinIndexOption, kMaxIndexOption));
  const std::uint32_t p = select_hash_prime<B>(m);
  const std::size_t bytes = sizeof(Table_de_Recherche) + (std::size_t{p} + 1) * sizeof(Bucket);
  auto* t = static_cast<Table_de_Recherche*>(xmalloc_spec<B>(bytes, 4));
  // The zones' blocks follow the table as they do for a table made in Z1 (its size + 16 of
  // alignment slack): with the first table's small blocks, the later large arrays of the
  // matrices each raise the block size again and leave partly used blocks behind.
  raise_block_size<B>(bytes + 16);
  t->number = 0;
  t->prime = p;
  s.qov_max_index = m;
  s.qov_hash_prime = p;
  init_Table<B>(t);
  hash_memory<B>.ptr_Base_Exposants = t;
  return true;
}

template <EngineBuild B> void table_full(bool product) {
  column_limit_reached<B>();
  if (product)
    fatal<B>("Sorry the size of the matrix is too big ![1]\n");
  fatal<B>("Sorry the size of the matrix is too big ![3]\n");
}

template <EngineBuild B> void find_failed(bool product, bool wrapped_twice) {
  if (wrapped_twice) {
    if (product)
      fatal<B>("Boucle infinie, erreur impossible dans find_code !\n");
    fatal<B>("Boucle infinie, impossible dans find_code1 !\n");
  }
  if (product)
    fatal<B>("Erreur impossible dans find_code !\n");
  fatal<B>("Erreur impossible dans find_code1\n");
}

#define QOV_HASH_INSTANTIATE(B)                                                                    \
  template std::uint32_t select_hash_prime<B>(std::uint32_t);                                      \
  template void set_hash_prime<B>();                                                               \
  template void set_max_index<B>(std::int64_t);                                                    \
  template std::uint32_t hash_Expos<B>(const ExpoWord*, std::uint32_t);                            \
  template void set_hash_records<B>(Expos<B>* const*, std::uint32_t);                              \
  template Table_de_Recherche* dynamic_Table_de_Recherche<B>();                                    \
  template void init_Table<B>(Table_de_Recherche*);                                                \
  template void grow_staged<B>(Table_de_Recherche*);                                               \
  template void empty_table<B>(Table_de_Recherche*);                                               \
  template void table_full<B>(bool);                                                               \
  template bool raise_column_limit<B>();                                                           \
  template void find_failed<B>(bool, bool);
QOV_HASH_INSTANTIATE(IntBuild)
QOV_HASH_INSTANTIATE(ModpBuild)
#undef QOV_HASH_INSTANTIATE

} // namespace qov

using qov::ExpoWord;
using qov::IntBuild;
using qov::ModpBuild;
using qov::Table_de_Recherche;

using qov::Expos;

extern "C" {
int Qov_int_get_code(std::uint32_t h, const ExpoWord* c, Expos<IntBuild>* m, Table_de_Recherche* t,
                     std::uint32_t* code, Expos<IntBuild>** mono) {
  return qov::get_code<IntBuild>(h, c, m, t, *code, *mono);
}
int Qov_get_code(std::uint32_t h, const ExpoWord* c, Expos<ModpBuild>* m, Table_de_Recherche* t,
                 std::uint32_t* code, Expos<ModpBuild>** mono) {
  return qov::get_code<ModpBuild>(h, c, m, t, *code, *mono);
}
std::uint32_t Qov_int_find_code(std::uint32_t h, const ExpoWord* c, const Expos<IntBuild>* m,
                                const Table_de_Recherche* t) {
  return qov::find_code<IntBuild>(h, c, m, t);
}
std::uint32_t Qov_find_code(std::uint32_t h, const ExpoWord* c, const Expos<ModpBuild>* m,
                            const Table_de_Recherche* t) {
  return qov::find_code<ModpBuild>(h, c, m, t);
}
std::uint32_t Qov_int_max_index() {
  return qov::hash_state<IntBuild>.qov_max_index;
}
std::uint32_t Qov_max_index() {
  return qov::hash_state<ModpBuild>.qov_max_index;
}
}
