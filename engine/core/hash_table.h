// Monomial hash table of each build: every monomial of a matrix is entered once and gets a code
// (the order of first sight); the matrix builder later stores each code's column in its bucket.
// The hash of a monomial is linear in its exponents (slots read as base-2^lane digits, mod P), so
// a product c * m is looked up from the two factors' codes without being formed.
#pragma once

#include "engine/base/build.h"
#include "engine/core/expos.h"

#include <cstdint>

namespace qov {

struct Refusal; // log.h

/// One bucket; bucket k also serves as the record of code k (its codes_bucket field).
struct Bucket {
  ExpoWord* monomial;          ///< exponent words of a headed monomial; null = empty
  std::uint32_t code;          ///< the code given to that monomial
  std::uint32_t codes_bucket;  ///< in bucket k: the bucket holding the monomial of code k
  std::uint32_t collision : 1; ///< 1 once a probe for another monomial passed here
  /// The stored monomial's hash code without its low bit: a probe compares monomials only where
  /// the tags agree, so most buckets it passes never touch the monomial they hold.
  std::uint32_t tag : 31;
  std::uint32_t column; ///< the monomial's final column (written by the matrix builder)
};
static_assert(sizeof(Bucket) == 24);

/// The table head; its P + 1 buckets follow it in the same allocation.
struct Table_de_Recherche {
  std::uint32_t number; ///< codes 0 .. number - 1 have been handed out
  std::uint32_t prime;  ///< P, the modulus this table was made for
  Bucket* buckets() { return reinterpret_cast<Bucket*>(this + 1); }
  const Bucket* buckets() const { return reinterpret_cast<const Bucket*>(this + 1); }
};
static_assert(sizeof(Table_de_Recherche) % alignof(Bucket) == 0);

/// The buckets a lookup probes: start bucket = (hash code * mul mod 2^32) >> shift (the code
/// itself in a plain table), downwards, wrapping once at wrap.  A large table keeps its whole
/// allocation (so the zones and their messages are those of the full size) but probes only its
/// first buckets until it needs more: untouched buckets cost no resident memory.
struct Probe {
  std::uint32_t mul;
  std::uint32_t shift;
  std::uint32_t wrap;
  [[nodiscard]] std::uint32_t first(std::uint32_t start) const { return (start * mul) >> shift; }
};

/// Fibonacci hashing: 2^32 / golden ratio, odd.
inline constexpr std::uint32_t kStagedMix = 0x9E3779B1u;

/// The tables of a build in engine memory; a memory reset forgets them.
struct HashMemory {
  Table_de_Recherche* ptr_Base_Exposants = nullptr;
  /// The last table cleared by init_Table when it is staged (below), and its live bucket count
  /// (a power of two); every other table probes all its P buckets.
  const Table_de_Recherche* staged = nullptr;
  std::uint32_t staged_size = 0;
  /// Its probe, kept with the size: the lookups read it every time.  With the tags and the
  /// mixed start bucket, callgrind qov_gbasis --index 1000000 noon-7: the symbolic step 314.5 M
  /// -> 294.5 M instructions (286.6 M with a plain table of 75367 buckets), whole program
  /// 884.9 M -> 866.0 M; same digests on the eight systems of qov_compare.
  Probe staged_probe{};
};

/// Sizes of build B's tables; they survive memory resets.
template <EngineBuild B> struct HashState {
  std::uint32_t qov_max_index = 50000;  ///< the column limit of a matrix
  std::uint32_t qov_hash_prime = 59999; ///< P
};
template <EngineBuild B> inline constexpr HashState<B>& hash_state = g_engine<B>.hash;
template <EngineBuild B> inline constexpr HashMemory& hash_memory = g_engine<B>.memory.hash;

/// A table of more than kStagedFrom buckets starts staged: it probes buckets 0 .. S - 1 with S =
/// kStagedStart, the start bucket being the top bits of the hash code times an odd constant (the
/// code is linear in the exponents, so its low bits put neighbouring monomials into runs of
/// neighbouring buckets, which a downward probe then walks), and doubles S in place (the
/// entries put back in code order) when three quarters of them are taken; past the largest power of
/// two below P it becomes the plain table over P buckets.  Codes, columns, monomial records and the
/// table-full errors stay those of the plain table (only the buckets' places differ), and the
/// zones see the same allocation.  With _index 1000000 (P = 1205891, 29 MB of buckets) the
/// clearing alone made every bucket resident: qov_compare peak RSS katsura-10 65.2 -> 41.5 MB,
/// cyclic-8 59.3 -> 35.5 MB, eco-12 73.3 -> 49.5 MB, noon-8 85.4 -> 67.4 MB (same digests).
/// Growing at three quarters instead of a half (with the mixed start bucket and the tags the
/// probes stay short): qov_gbasis --index 1000000 peak RSS noon-8 58.1 -> 55.1 MB (its 97350
/// columns fit 2^17 buckets), eco-12 41.8 -> 41.1 MB, noon-7 19.2 -> 18.5 MB; noon-8 user
/// seconds, five runs alternated, 1.22-1.64 -> 1.21-1.38; callgrind noon-7 the symbolic step
/// 295.6 M -> 308.5 M instructions.
inline constexpr std::uint32_t kStagedFrom = std::uint32_t{1} << 17;
inline constexpr std::uint32_t kStagedStart = std::uint32_t{1} << 15;
/// The number of codes at which a staged table of s live buckets doubles.
[[nodiscard]] constexpr std::uint32_t staged_grow_at(std::uint32_t s) {
  return s / 4 * 3;
}

/// The tag of a monomial whose hash code is h.
[[nodiscard]] inline std::uint32_t tag_of(std::uint32_t h) {
  return h >> 1;
}

template <EngineBuild B> [[nodiscard]] inline Probe probe_of(const Table_de_Recherche* t) {
  const HashMemory& hs = hash_memory<B>;
  if (t == hs.staged)
    return hs.staged_probe;
  return {1, 0, t->prime};
}

/// Doubles a staged table's live buckets (or makes it the plain table), entries kept.
template <EngineBuild B> void grow_staged(Table_de_Recherche* t);

/// Largest _index a computation may give: above it the table would pass 4 GiB.
inline constexpr std::uint32_t kMaxIndexOption = 154350409;

/// Thrown in place of the column-limit errors of a matrix (a full table, rows past
/// qov_max_index or past the room) while the F4 loop grows its tables on demand: the loop then
/// raises the limit and builds the step's matrix again.  Never leaves the engine.
struct ColumnLimitReached {};

/// 1 while the F4 loop builds a matrix it can rebuild with larger tables (and the limit can
/// still be raised); 0 again however the matrix ends (an exception unwinding through it too).
template <EngineBuild B> inline constexpr std::int32_t& g_column_growth = g_engine<B>.column_growth;

/// Throws ColumnLimitReached while g_column_growth is set.
template <EngineBuild B> inline void column_limit_reached() {
  if (g_column_growth<B> != 0)
    throw ColumnLimitReached{};
}

/// Whether a matrix's rows may pass the column limit where they stand (they live in growable
/// tables; only the monomial table must be rebuilt larger): true while g_column_growth is set,
/// which then becomes 2, the loop's note that the limit is to be raised after the matrix.
template <EngineBuild B> [[nodiscard]] inline bool rows_pass_limit() {
  if (g_column_growth<B> == 0)
    return false;
  g_column_growth<B> = 2;
  return true;
}

/// Makes the column limit four times larger (at most kMaxIndexOption), selects P for it and makes
/// the current table a new one of that size, from the table allocator so that it outlives the
/// zone cuts of the call, and raises the zones' block size as a table of that size in Z1 would;
/// false (nothing changed) when the limit is already the largest.  The monomials'
/// stored hash codes are then those of the old P: the caller sets them again (set_hash_records).
template <EngineBuild B> bool raise_column_limit();

/// P for the column limit M by the engine's table of primes; M below 512 is fatal.
template <EngineBuild B> [[nodiscard]] std::uint32_t select_hash_prime(std::uint32_t m);
/// qov_hash_prime := select_hash_prime(qov_max_index).
template <EngineBuild B> void set_hash_prime();
/// Smallest column limit the table of primes has a P for.
inline constexpr std::uint32_t kMinIndexOption = 512;

/// The option _index: 0 keeps the current sizes; 512..154350409 sets the column limit and P
/// together (where the tables start: the F4 loop raises the limit on demand, and a raised limit
/// stays for later calls); 1..511 is the selection's fatal error, anything else (negative
/// included) the out-of-range one.
template <EngineBuild B> void set_max_index(std::int64_t index);
/// Whether set_max_index(index) would be fatal, with its message.
[[nodiscard]] bool refuse_max_index(std::int64_t index, Refusal& why);

/// Hash code of the exponent words a modulo p.
template <EngineBuild B> [[nodiscard]] std::uint32_t hash_Expos(const ExpoWord* a, std::uint32_t p);
/// Stores the hash code (current P) in the head of each of the n headed records.
template <EngineBuild B> void set_hash_records(Expos<B>* const* records, std::uint32_t n);

/// A new table for the current P in the current zone, buckets not cleared.
template <EngineBuild B> Table_de_Recherche* dynamic_Table_de_Recherche();
/// Clears every probed bucket and the number of codes; a large table starts staged.
template <EngineBuild B> void init_Table(Table_de_Recherche* t);
/// Clears only the buckets of codes handed out since the last emptying; codes restart at 0.
template <EngineBuild B> void empty_table(Table_de_Recherche* t);

[[nodiscard]] inline std::uint32_t Max_Code(const Table_de_Recherche* t) {
  return t->number;
}

/// The fatal errors of the lookups: a full table (product or single monomial); a monomial that
/// find_code does not find (an empty bucket reached, or a second wrap).
template <EngineBuild B> [[noreturn]] void table_full(bool product);
template <EngineBuild B> [[noreturn]] void find_failed(bool product, bool wrapped_twice);

/// Next bucket of a downward probe; false when it would wrap a second time.
[[nodiscard]] inline bool next_bucket(std::uint32_t& k, bool& wrapped, std::uint32_t p) {
  if (k > 0) {
    --k;
    return true;
  }
  if (wrapped)
    return false;
  wrapped = true;
  k = p - 1;
  return true;
}

/// The start bucket: the stored code of m (c null) or, for a product, h + code(m) brought below
/// p (both codes are below p, so one subtraction suffices).
template <EngineBuild B>
[[nodiscard]] inline std::uint32_t start_bucket(std::uint32_t h, const ExpoWord* c,
                                                const Expos<B>* m, std::uint32_t p) {
  const auto code_m = static_cast<std::uint32_t>(m->hash);
  if (!c)
    return code_m;
  const std::uint64_t s = std::uint64_t{h} + code_m; // p may pass 2^31
  return static_cast<std::uint32_t>(s >= p ? s - p : s);
}

// The lookups are written in line: the matrix construction makes one per term of every row.
// Callgrind qov_gbasis: noon-7 1231.8 M -> 1136.8 M instructions, katsura-8 731.7 M -> 698.0 M,
// cyclic-7 868.5 M -> 819.2 M, eco-10 1536.4 M -> 1470.9 M.

/// Find-or-insert from the start bucket start (start_bucket of the same arguments).
template <EngineBuild B>
inline bool get_code_at(std::uint32_t start, const ExpoWord* c, Expos<B>* m, Table_de_Recherche* t,
                        std::uint32_t& code, Expos<B>*& mono) {
  if (t == hash_memory<B>.staged && t->number >= staged_grow_at(hash_memory<B>.staged_size))
    grow_staged<B>(t);
  const Probe probe = probe_of<B>(t);
  Bucket* bk = t->buckets();
  const ExpoWord* mw = m->words();
  const std::uint32_t tag = tag_of(start);
  std::uint32_t k = probe.first(start);
  bool wrapped = false;
  while (bk[k].monomial) {
    Bucket& b = bk[k];
    if (b.tag == tag && (c ? eq_Expos3<B>(b.monomial, c, mw) : eq_Expos<B>(b.monomial, mw))) {
      code = b.code;
      mono = expos_of<B>(b.monomial);
      return false;
    }
    b.collision = 1;
    if (!next_bucket(k, wrapped, probe.wrap))
      table_full<B>(c != nullptr);
  }
  const std::uint32_t fresh = t->number++;
  ExpoWord* words;
  if (c) {
    auto* rec = static_cast<Expos<B>*>(pool_take<B>(PoolKind::Expos));
    rec->hash = start; // the product's hash code
    words = rec->words();
    add_Expos<B>(words, c, mw);
  } else {
    words = m->words();
  }
  bk[k].monomial = words;
  bk[k].tag = tag;
  bk[k].code = fresh;
  bk[fresh].codes_bucket = k;
  code = fresh;
  mono = expos_of<B>(words);
  return true;
}

/// Find-or-insert.  c null: the headed record m itself (its stored hash is used, m is stored
/// without a copy).  c not null: the product of the raw cofactor c, whose hash is h, and m (a
/// new pool record only when the product is new).  Sets code and mono (the headed record);
/// returns true when the monomial was new.
template <EngineBuild B>
inline bool get_code(std::uint32_t h, const ExpoWord* c, Expos<B>* m, Table_de_Recherche* t,
                     std::uint32_t& code, Expos<B>*& mono) {
  return get_code_at<B>(start_bucket<B>(h, c, m, t->prime), c, m, t, code, mono);
}

/// Find only from the start bucket start; returns the column stored for the monomial, which must
/// be there.
template <EngineBuild B>
[[nodiscard]] inline std::uint32_t find_code_at(std::uint32_t start, const ExpoWord* c,
                                                const Expos<B>* m, const Table_de_Recherche* t) {
  const Probe probe = probe_of<B>(t);
  const Bucket* bk = t->buckets();
  std::uint32_t k = probe.first(start);
  if (bk[k].collision == 0) // nothing else ever passed here: the monomial sits in this bucket
    return bk[k].column;
  const std::uint32_t tag = tag_of(start);
  const ExpoWord* mw = m->words();
  bool wrapped = false;
  for (;;) {
    const Bucket& b = bk[k];
    if (!b.monomial)
      find_failed<B>(c != nullptr, false);
    if (b.tag == tag && (c ? eq_Expos3<B>(b.monomial, c, mw) : eq_Expos<B>(b.monomial, mw)))
      return b.column;
    if (!next_bucket(k, wrapped, probe.wrap))
      find_failed<B>(c != nullptr, true);
  }
}

/// Find only, same arguments as get_code; returns the column stored for the monomial, which must
/// be there.
template <EngineBuild B>
[[nodiscard]] inline std::uint32_t find_code(std::uint32_t h, const ExpoWord* c, const Expos<B>* m,
                                             const Table_de_Recherche* t) {
  return find_code_at<B>(start_bucket<B>(h, c, m, t->prime), c, m, t);
}

/// Asks for the first bucket a lookup from start reads (a hint only: a staged table may grow
/// before that lookup and probe elsewhere).
template <EngineBuild B>
inline void prefetch_bucket(std::uint32_t start, const Table_de_Recherche* t) {
  __builtin_prefetch(t->buckets() + probe_of<B>(t).first(start));
}

/// The bucket holding the monomial of code k.
inline Bucket& bucket_of_code(Table_de_Recherche* t, std::uint32_t k) {
  return t->buckets()[t->buckets()[k].codes_bucket];
}

} // namespace qov

extern "C" {
int Qov_int_get_code(std::uint32_t h, const qov::ExpoWord* c, qov::Expos<qov::IntBuild>* m,
                     qov::Table_de_Recherche* t, std::uint32_t* code,
                     qov::Expos<qov::IntBuild>** mono);
int Qov_get_code(std::uint32_t h, const qov::ExpoWord* c, qov::Expos<qov::ModpBuild>* m,
                 qov::Table_de_Recherche* t, std::uint32_t* code,
                 qov::Expos<qov::ModpBuild>** mono);
std::uint32_t Qov_int_find_code(std::uint32_t h, const qov::ExpoWord* c,
                                const qov::Expos<qov::IntBuild>* m,
                                const qov::Table_de_Recherche* t);
std::uint32_t Qov_find_code(std::uint32_t h, const qov::ExpoWord* c,
                            const qov::Expos<qov::ModpBuild>* m, const qov::Table_de_Recherche* t);
std::uint32_t Qov_int_max_index();
std::uint32_t Qov_max_index();
}
