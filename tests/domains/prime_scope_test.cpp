// Scoped changes of the primes: the prime field's prime and the residue vectors' working primes
// come back when a scope ends, normally, by an exception or nested, and when its install fails.
// Checked against a snapshot of the state taken before and against inverses and residues
// computed apart (Fermat's little theorem, GMP).
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "runtime/library_call.h"
#include "runtime/log.h"
#include "tests/domains/vgf_test_util.h"
#include "tests/support/gmp_decimal.h"
#include "tests/support/memory_stream.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using qov::test::DomainScope;
using qov::test::residues_of;

constexpr uint32_t kTop = 4294967291u;
constexpr uint32_t kLow = 2147483659u;
const std::string kDigits = "98765432109876543210";

/// What the body of a scope throws to leave it.
struct Escape {};

// a^(p-2) mod p: the inverse by Fermat, apart from the inverse table's recurrence.
uint32_t fermat_inverse(uint32_t a, uint32_t p) {
  uint64_t r = 1;
  uint64_t b = a % p;
  for (uint32_t e = p - 2; e != 0; e >>= 1, b = b * b % p)
    if ((e & 1) != 0)
      r = r * b % p;
  return static_cast<uint32_t>(r);
}

/// Everything set_module_GFC changes.
struct FieldSnapshot {
  int64_t prime = MAGIC;
  uint32_t modulo6 = Modulo6;
  std::vector<int32_t> inverses{inv_tab_GFC, inv_tab_GFC + kInverseTableSize};
  bool operator==(const FieldSnapshot&) const = default;
};

// The field works modulo p: its inverse table, Modulo6 and a residue made now, each as computed
// apart.
void expect_field(int64_t p) {
  ASSERT_EQ(MAGIC, p);
  const auto q = static_cast<uint32_t>(p);
  EXPECT_EQ(Modulo6, 1000000u % q);
  EXPECT_EQ(inv_tab_GFC[0], 0);
  for (uint32_t a = 1; a < q; ++a)
    ASSERT_EQ(static_cast<uint32_t>(inv_tab_GFC[a]), fermat_inverse(a, q)) << "a = " << a;
  EXPECT_EQ(String_to_GFC(("-" + kDigits).c_str()), qov::test::gmp_decimal(kDigits, true, {q})[0]);
}

// A scope for items[0] (made by enter) holding one for items[1], and so on; the innermost body
// throws when asked to. Each level checks its primes (expect) on entry and again after the scope
// inside it.
template <class Item, class Enter, class Expect>
void nest(std::span<const Item> items, bool escape, const Enter& enter, const Expect& expect) {
  const auto scope = enter(items[0]);
  expect(items[0]);
  if (items.size() > 1) {
    nest(items.subspan(1), escape, enter, expect);
    expect(items[0]);
  } else if (escape) {
    throw Escape{};
  }
}

// One case: inside a scope for outer, the nested scopes for inner; once they are gone the state
// is the snapshot taken before them, and it works as expect checks.
template <class Snapshot, class Item, class Enter, class Expect>
void expect_put_back(const Item& outer, std::span<const Item> inner, bool escape,
                     const Enter& enter, const Expect& expect) {
  const auto scope = enter(outer);
  const Snapshot before;
  bool escaped = false;
  try {
    nest(inner, escape, enter, expect);
  } catch (const Escape&) {
    escaped = true;
  }
  EXPECT_EQ(escaped, escape);
  EXPECT_TRUE(Snapshot{} == before);
  expect(outer);
}

// A scope made from args inside a library call: its install ends the call with the message.
template <class Scope, class... Args>
void expect_refused(const char* message, const Args&... args) {
  const qov::test::RedirectStream log(log_output);
  const qov::rt::LibraryCall call; // the fatal error ends the call, not the process
  try {
    const Scope refused(args...);
    ADD_FAILURE() << "installed";
  } catch (const qov::rt::LibraryError& e) {
    EXPECT_NE(e.message().find(message), std::string::npos) << e.message();
  }
}

qov::gfc::PrimeScope enter_field(int64_t p) {
  return qov::gfc::PrimeScope(p);
}

TEST(GfcPrimeScope, TheOuterPrimeComesBack) {
  struct Case {
    const char* name;
    int64_t outer;
    std::vector<int64_t> inner; ///< scope inside scope
    bool escape;                ///< the innermost body throws
  };
  const Case cases[] = {
      {"a larger prime inside a smaller one", 7, {65521}, false},
      {"a smaller prime inside a larger one", 65521, {2}, false},
      {"the prime already installed", 65521, {65521}, false},
      {"three deep", 7, {65521, 2, 257}, false},
      {"left by an exception", 65521, {3}, true},
      {"an exception through three scopes", 257, {7, 65519, 2}, true},
  };
  const FieldSnapshot at_start;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_put_back<FieldSnapshot>(c.outer, std::span<const int64_t>(c.inner), c.escape,
                                   enter_field, expect_field);
  }
  EXPECT_TRUE(FieldSnapshot{} == at_start);
}

TEST(GfcPrimeScope, ARefusedPrimeChangesNothing) {
  const qov::gfc::PrimeScope outer(7);
  const FieldSnapshot before;
  const struct {
    int64_t p;
    const char* message;
  } cases[] = {{65535, "Prime must be < 65535 !"},
               {65534, "The modulus 65534 is not a prime"},
               {0, "The modulus 0 is not a prime"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p);
    expect_refused<qov::gfc::PrimeScope>(c.message, c.p);
    EXPECT_TRUE(FieldSnapshot{} == before);
  }
  expect_field(7);
}

/// Everything set_VGF changes, the primes' values included.
struct VectorSnapshot {
  uint32_t count = size_of_vectors;
  const uint32_t* primes = VGF::_prime;
  const uint32_t* modulo6 = qov::vgf::Modulo6;
  std::vector<uint32_t> values{primes, primes + count};
  bool operator==(const VectorSnapshot&) const = default;
};

// The residue vectors work modulo primes: the prime vector, Modulo6 and values made now (a
// decimal text and an inverse), each as GMP computes them.
void expect_primes(const std::vector<uint32_t>& primes) {
  ASSERT_EQ(size_of_vectors, primes.size());
  EXPECT_EQ(std::vector<uint32_t>(VGF::_prime, VGF::_prime + size_of_vectors), primes);
  EXPECT_EQ(std::vector<uint32_t>(qov::vgf::Modulo6, qov::vgf::Modulo6 + size_of_vectors),
            std::vector<uint32_t>(primes.size(), 1000000u));
  EXPECT_EQ(residues_of(String_to_VGF(("-" + kDigits).c_str())),
            qov::test::gmp_decimal(kDigits, true, primes));
  const VGF inverse = inv(qov::vgf::make_int(-123457));
  for (std::size_t i = 0; i < primes.size(); ++i) {
    mpz_t x, p;
    mpz_init_set_si(x, -123457);
    mpz_init_set_ui(p, primes[i]);
    mpz_invert(x, x, p);
    EXPECT_EQ(inverse.v[i], mpz_get_ui(x)) << "prime " << primes[i];
    mpz_clear(x);
    mpz_clear(p);
  }
}

/// A set of working primes to install: the given ones, or (defaults) as many default primes as
/// the list holds, the list being what they are expected to be.
struct Install {
  Install(std::vector<uint32_t> list, bool by_default = false)
      : primes(std::move(list)), defaults(by_default) {}
  std::vector<uint32_t> primes;
  bool defaults;
};

qov::vgf::PrimeScope enter_primes(const Install& i) {
  const auto n = static_cast<uint32_t>(i.primes.size());
  if (i.defaults)
    return qov::vgf::PrimeScope(n);
  return qov::vgf::PrimeScope(n, i.primes.data());
}

void expect_installed(const Install& i) {
  expect_primes(i.primes);
}

TEST(VgfPrimeScope, TheOuterPrimesComeBack) {
  struct Case {
    const char* name;
    Install outer;
    std::vector<Install> inner;
    bool escape;
  };
  const std::vector<uint32_t> three = {kTop, kLow, 4294519813u};
  const std::vector<Case> cases = {
      {"more primes inside fewer", {{kTop}}, {{three}}, false},
      {"fewer primes inside more", {three}, {{{kLow}}}, false},
      {"the default primes inside given ones",
       {{kLow, 2147483693u}},
       {{{4294967279u, 4294967291u}, true}},
       false},
      {"three deep", {{kLow}}, {{three}, {{kTop}, true}, {{4294967231u, kLow}}}, false},
      {"left by an exception", {{kTop, kLow}}, {{{4294967231u}}}, true},
      {"an exception through three scopes", {three}, {{{kLow}}, {{kTop}, true}, {three}}, true},
  };
  init_VGF(); // the one-time set-up, which every scope makes first
  Garbage_State mark{};
  save_wz_state_VGF(&mark); // what the cases make is released at the end
  const VectorSnapshot at_start;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_put_back<VectorSnapshot>(c.outer, std::span<const Install>(c.inner), c.escape,
                                    enter_primes, expect_installed);
  }
  EXPECT_TRUE(VectorSnapshot{} == at_start);
  restore_wz_state_VGF(&mark);
}

TEST(VgfPrimeScope, AnInstallThatFailsChangesNothing) {
  const DomainScope outer(std::vector<uint32_t>{kTop, kLow});
  const VectorSnapshot before;
  const uint32_t low[] = {kTop, 2147483647u};
  struct Case {
    const char* name;
    uint32_t count;
    const uint32_t* primes;
    int heap_blocks; ///< < 0: the heap in use; else a new heap of that many blocks
    const char* message;
  };
  const Case cases[] = {
      {"a prime below 2^31", 2, low, -1, "Prime 2147483647 is below 2^31"},
      {"no prime", 0, nullptr, -1, "at least one prime"},
      // The count is already set when the first new vector finds no block.
      {"no room for the primes", 3, nullptr, 0, "Pas assez de memoire pour les entiers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<qov::test::FreshHeap> heap;
    if (c.heap_blocks >= 0)
      heap.emplace(c.heap_blocks, false);
    expect_refused<qov::vgf::PrimeScope>(c.message, c.count, c.primes);
    EXPECT_TRUE(VectorSnapshot{} == before);
  }
  expect_primes({kTop, kLow});
}

// In a new process nothing is installed yet: the prime field's scope puts back MAGIC 0 with its
// empty table, while the residue vectors' scope first sets the domain up for good (a null prime
// vector would outlive the one-time set-up that fills it), so the process's first primes come
// back.
TEST(PrimeScopeDeathTest, ANewProcessGetsItsFirstStateBack) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child runs in a new process
  EXPECT_EXIT(
      {
        if (MAGIC != 0 || VGF::_prime != nullptr)
          std::_Exit(2);
        {
          const qov::gfc::PrimeScope field(7);
          const qov::vgf::PrimeScope primes(3);
          if (MAGIC != 7 || size_of_vectors != 3)
            std::_Exit(3);
        }
        const bool unset = MAGIC == 0 && Modulo6 == 0 &&
                           std::all_of(inv_tab_GFC, inv_tab_GFC + kInverseTableSize,
                                       [](int32_t e) { return e == 0; });
        const bool first = size_of_vectors == 1 && VGF::_prime != nullptr && VGF::_prime[0] == kTop;
        std::_Exit(unset ? (first ? 0 : 5) : 4);
      },
      testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
