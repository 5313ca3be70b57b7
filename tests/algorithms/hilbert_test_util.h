// Helpers of the Hilbert-series tests: each build's fixed names gathered for typed tests,
// staircases and Hilbert polynomials built from plain values (the cell layout written here on
// its own, from the format), and read back.
#pragma once

#include "algorithms/hilbert.h"
#include "runtime/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace qov::test {

using Monomial = std::vector<std::uint32_t>;
using Terms = std::map<std::uint32_t, std::int64_t>;

// Lets one test body run against two builds of the Hilbert code whose functions differ in name and
// whose cells differ in lane width. Each HilbertBuild specialization maps shared names to the
// functions, types and globals of its build, and the HilbertTest fixture uses nothing but those
// names. The fixture sets the variables, makes the pools, and converts between plain vectors or
// maps and the linked cells. Cells are taken from the pools, so use_vars() has to run before
// anything is built, and polynomials go back through kill_all_hilb.
template <class B> struct HilbertBuild;

template <> struct HilbertBuild<qov::hilbert::IntHilbert> {
  using cogen = qov::wz_int::cogen;
  using univarpoly = qov::wz_int::univarpoly;
  // Four exponents share one 64-bit word.
  static constexpr unsigned kLaneBits = 16;
  // 32767, one bit less than the lane could hold.
  static constexpr std::uint32_t kMaxExponent = (1u << 15) - 1;
  // The second argument is ignored; it is there so that use_vars() can call both builds in the
  // same way.
  static void set_vars(std::uint32_t n, std::uint32_t = 0) { set_nb_var_BigDexp(n, 0, 0); }
  static std::uint32_t words() { return internal_nb_dbl_block_BigDexp; }
  // These constants are function pointers, so H::new_staircase() calls directly into the build.
  static constexpr auto new_staircase = Wz_int_new_staircase;
  static constexpr auto new_owk = Wz_int_new_staircase_owk;
  static constexpr auto new_hilb = Wz_int_new_Hilb_Poly;
  static constexpr auto init_stairs = Wz_int_init_Objet_staircase;
  static constexpr auto init_hilb = Wz_int_init_Objet_Hilb_Poly;
  static constexpr auto kill_stairs = Wz_int_kill_staircase;
  static constexpr auto kill_all_stairs = Wz_int_kill_all_staircase;
  static constexpr auto kill_hilb = Wz_int_kill_Hilb_Poly;
  static constexpr auto kill_all_hilb = Wz_int_kill_all_Hilb_Poly;
  static constexpr auto how_much_stairs = Wz_int_how_much_staircase;
  static constexpr auto how_much_hilb = Wz_int_how_much_Hilb_Poly;
  static constexpr auto alloc_stairs = Wz_int_alloc_staircase;
  static constexpr auto alloc_hilb = Wz_int_alloc_Hilb_Poly;
  static constexpr auto size_stairs = Wz_int_size_staircase;
  static constexpr auto size_hilb = Wz_int_size_Hilb_Poly;
  static constexpr auto append_stairs = Wz_int_append_staircase;
  // The function is overloaded on the type of its count, so auto could not deduce a pointer from
  // the name alone; the cast picks the unsigned overload.
  static constexpr auto rest_u =
      static_cast<cogen* (*)(cogen*, std::uint32_t)>(Wz_int_rest_staircase);
  // The signed overload of the same function, kept under its own name so that a test can reach
  // either one.
  static constexpr auto rest_s =
      static_cast<cogen* (*)(cogen*, std::int32_t)>(Wz_int_rest_staircase);
  static constexpr auto rest_hilb_s =
      static_cast<univarpoly* (*)(univarpoly*, std::int32_t)>(Wz_int_rest_Hilb_Poly);
  static constexpr auto merge_boolean = Wz_int_merge_boolean_staircase;
  static constexpr auto trier = Wz_int_trier_staircase;
  static constexpr auto trier_boolean = Wz_int_trier_boolean_staircase;
  static constexpr auto trier_hilb = Wz_int_trier_Hilb_Poly;
  static constexpr auto creat_zone = Wz_int_creat_zone_staircase;
  static constexpr auto creat_zone_hilb = Wz_int_creat_zone_Hilb_Poly;
  static constexpr auto swap_zone = Wz_int_swap_zone_staircase;
  static constexpr auto copy_stairs = Wz_int_copy_staircase;
  static constexpr auto copy_one_stairs = Wz_int_copy_one_staircase;
  static constexpr auto copy_hilb = Wz_int_copy_Hilb_Poly;
  static constexpr auto is_pure_power = Wz_int_is_pure_power;
  static constexpr auto inf_exp = Wz_int_inf_exp;
  static constexpr auto sup_exp = Wz_int_sup_exp;
  static constexpr auto exam_var = Wz_int_exam_var;
  static constexpr auto all_here = Wz_int_all_variables_are_here;
  static constexpr auto to_array = Wz_int_liste_poly2tab_poly;
  static constexpr auto to_chain = Wz_int_tab_poly2liste_poly;
  static constexpr auto duplicate = Wz_int_duplicate_Hilb_Poly;
  // This function has the same name in both builds. The univarpoly type in the cast selects the
  // overload that belongs to this one.
  static constexpr auto simple_mul =
      static_cast<univarpoly* (*)(univarpoly*, std::uint32_t, std::int64_t)>(
          simple_mul_Hilb_Poly_d);
  static constexpr auto add = Wz_int_add_Hilb_Poly_dd;
  static constexpr auto mul = Wz_int_mul_Hilb_Poly_dd;
  static constexpr auto inserer = Wz_int_inserer;
  static constexpr auto old_add = Wz_int_old_add_Hilb_Poly_dd;
  static constexpr auto eliminate_zeros = Wz_int_eliminate_zeros;
  static constexpr auto div = Wz_int_div_Hilb_Poly;
  static constexpr auto degre = Wz_int_degre_Hilbert;
  static constexpr auto hilbert = Wz_int_Hilbert;
  static constexpr auto choose = Wz_int_choose_monomials;
  static constexpr auto gcd_esc = Wz_int_gcd_esc;
  static constexpr auto soustract = Wz_int_soustract;
  static constexpr auto trier_escalier = Wz_int_trier_escalier;
  static constexpr auto minimiser = Wz_int_minimiser;
  static constexpr auto reduc = Wz_int_Hilb_reduc;
  static constexpr auto coerce = Wz_int_coerce_Hilbert;
  static constexpr auto affiche = Wz_int_affiche_Hilbert;
  static constexpr auto out = Wz_int_out_Hilb_Poly;
  static constexpr auto in = Wz_int_in_Hilb_Poly;
  // The accessors return references, so a test can assign through them as well as read, as in
  // H::verboselevel() = 1.
  static std::int32_t& pourf_v() { return qov::wz_int::pourf_v; }
  static std::int32_t& pourf_h() { return qov::wz_int::pourf_h; }
  static std::int32_t& count() { return qov::wz_int::count; }
  static std::int32_t& verboselevel() { return qov::wz_int::verboselevel; }
  // Replaces the build's allocation hook; hook() below reads the current one, so a test can save
  // it and put it back.
  static void set_hook(Wz_malloc_function f) { Wz_int_Wz_malloc = f; }
  static Wz_malloc_function hook() { return Wz_int_Wz_malloc; }
};

template <> struct HilbertBuild<qov::hilbert::ModpHilbert> {
  using cogen = qov::wz_modp::cogen;
  using univarpoly = qov::wz_modp::univarpoly;
  // Eight exponents share one 64-bit word, twice as many as in the Int build.
  static constexpr unsigned kLaneBits = 8;
  // 127, so tests that run in both builds must keep single exponents at or below it.
  static constexpr std::uint32_t kMaxExponent = (1u << 7) - 1;
  /// b1 = 0 puts every variable in the first block.
  static void set_vars(std::uint32_t n, std::uint32_t b1 = 0) {
    // set_vars(4) passes a first block of 4 and set_vars(4, 2) one of 2. With n = 0 the block size
    // passed is 1, never 0.
    set_nb_var_DRLDRL(n, b1 == 0 ? (n == 0 ? 1 : n) : b1, 0);
  }
  static std::uint32_t words() { return internal_nb_dbl_block_DRLDRL; }
  static constexpr auto new_staircase = Wz_new_staircase;
  static constexpr auto new_owk = Wz_new_staircase_owk;
  static constexpr auto new_hilb = Wz_new_Hilb_Poly;
  static constexpr auto init_stairs = Wz_init_Objet_staircase;
  static constexpr auto init_hilb = Wz_init_Objet_Hilb_Poly;
  static constexpr auto kill_stairs = Wz_kill_staircase;
  static constexpr auto kill_all_stairs = Wz_kill_all_staircase;
  static constexpr auto kill_hilb = Wz_kill_Hilb_Poly;
  static constexpr auto kill_all_hilb = Wz_kill_all_Hilb_Poly;
  static constexpr auto how_much_stairs = Wz_how_much_staircase;
  static constexpr auto how_much_hilb = Wz_how_much_Hilb_Poly;
  static constexpr auto alloc_stairs = Wz_alloc_staircase;
  static constexpr auto alloc_hilb = Wz_alloc_Hilb_Poly;
  static constexpr auto size_stairs = Wz_size_staircase;
  static constexpr auto size_hilb = Wz_size_Hilb_Poly;
  static constexpr auto append_stairs = Wz_append_staircase;
  // As in the Int build, the cast chooses between the unsigned and the signed overload.
  static constexpr auto rest_u = static_cast<cogen* (*)(cogen*, std::uint32_t)>(Wz_rest_staircase);
  static constexpr auto rest_s = static_cast<cogen* (*)(cogen*, std::int32_t)>(Wz_rest_staircase);
  static constexpr auto rest_hilb_s =
      static_cast<univarpoly* (*)(univarpoly*, std::int32_t)>(Wz_rest_Hilb_Poly);
  static constexpr auto merge_boolean = Wz_merge_boolean_staircase;
  static constexpr auto trier = Wz_trier_staircase;
  static constexpr auto trier_boolean = Wz_trier_boolean_staircase;
  static constexpr auto trier_hilb = Wz_trier_Hilb_Poly;
  static constexpr auto creat_zone = Wz_creat_zone_staircase;
  static constexpr auto creat_zone_hilb = Wz_creat_zone_Hilb_Poly;
  static constexpr auto swap_zone = Wz_swap_zone_staircase;
  static constexpr auto copy_stairs = Wz_copy_staircase;
  static constexpr auto copy_one_stairs = Wz_copy_one_staircase;
  static constexpr auto copy_hilb = Wz_copy_Hilb_Poly;
  static constexpr auto is_pure_power = Wz_is_pure_power;
  static constexpr auto inf_exp = Wz_inf_exp;
  static constexpr auto sup_exp = Wz_sup_exp;
  static constexpr auto exam_var = Wz_exam_var;
  static constexpr auto all_here = Wz_all_variables_are_here;
  static constexpr auto to_array = Wz_liste_poly2tab_poly;
  static constexpr auto to_chain = Wz_tab_poly2liste_poly;
  static constexpr auto duplicate = Wz_duplicate_Hilb_Poly;
  // The Modp univarpoly in the cast is what tells this overload from the Int one.
  static constexpr auto simple_mul =
      static_cast<univarpoly* (*)(univarpoly*, std::uint32_t, std::int64_t)>(
          simple_mul_Hilb_Poly_d);
  static constexpr auto add = Wz_add_Hilb_Poly_dd;
  static constexpr auto mul = Wz_mul_Hilb_Poly_dd;
  static constexpr auto inserer = Wz_inserer;
  static constexpr auto old_add = Wz_old_add_Hilb_Poly_dd;
  static constexpr auto eliminate_zeros = Wz_eliminate_zeros;
  static constexpr auto div = Wz_div_Hilb_Poly;
  static constexpr auto degre = Wz_degre_Hilbert;
  static constexpr auto hilbert = Wz_Hilbert;
  static constexpr auto choose = Wz_choose_monomials;
  static constexpr auto gcd_esc = Wz_gcd_esc;
  static constexpr auto soustract = Wz_soustract;
  static constexpr auto trier_escalier = Wz_trier_escalier;
  static constexpr auto minimiser = Wz_minimiser;
  static constexpr auto reduc = Wz_Hilb_reduc;
  static constexpr auto coerce = Wz_coerce_Hilbert;
  static constexpr auto affiche = Wz_affiche_Hilbert;
  static constexpr auto out = Wz_out_Hilb_Poly;
  static constexpr auto in = Wz_in_Hilb_Poly;
  // The counters and the verbosity are read from wz_modp, apart from those of the Int build.
  static std::int32_t& pourf_v() { return qov::wz_modp::pourf_v; }
  static std::int32_t& pourf_h() { return qov::wz_modp::pourf_h; }
  static std::int32_t& count() { return qov::wz_modp::count; }
  static std::int32_t& verboselevel() { return qov::wz_modp::verboselevel; }
  static void set_hook(Wz_malloc_function f) { Wz_Wz_malloc = f; }
  static Wz_malloc_function hook() { return Wz_Wz_malloc; }
};

using HilbertBuilds = ::testing::Types<qov::hilbert::IntHilbert, qov::hilbert::ModpHilbert>;

/// Names the two builds in typed-test output.
struct HilbertBuildName {
  // GoogleTest calls this for each type in the list and appends the result to the suite name, as
  // in HilbertSeriesTest/Int. The index argument is not needed.
  template <class B> static std::string GetName(int) {
    return std::is_same_v<B, qov::hilbert::IntHilbert> ? "Int" : "Modp";
  }
};

/// Fixture of the typed suites: n variables set, both pools made, verbosity off.
template <class B> class HilbertTest : public ::testing::Test {
public:
  using H = HilbertBuild<B>;
  using cogen = typename H::cogen;
  using univarpoly = typename H::univarpoly;

protected:
  void SetUp() override {
    // Three variables is the default; a test that needs another number calls use_vars() again
    // before it builds any cells.
    use_vars(3);
    // Saved before it is overwritten, so TearDown can undo whatever the test did to the global.
    saved_verbose_ = H::verboselevel();
    H::verboselevel() = 0;
  }
  void TearDown() override { H::verboselevel() = saved_verbose_; }

public:
  void use_vars(std::uint32_t n, std::uint32_t b1 = 0) {
    // The variable count is set first and the pools are made after it, so they are set up for the
    // current count.
    H::set_vars(n, b1);
    H::init_stairs();
    H::init_hilb();
  }

  /// Lane i of the exponent words, in variable order from the low end of each word.
  static std::uint32_t lane(const cogen* c, std::uint32_t i) {
    // 4 lanes per word in the Int build, 8 in the Modp build.
    constexpr unsigned per = 64 / H::kLaneBits;
    // The exponent words lie directly behind the cell header, so c + 1 is the address of the first
    // one.
    const auto* w = reinterpret_cast<const std::uint64_t*>(c + 1);
    // Lane 5 is bits 16 to 31 of word 1 in the Int build (5 / 4 = 1, 5 % 4 = 1), and bits 40 to 47
    // of word 0 in the Modp build.
    return static_cast<std::uint32_t>((w[i / per] >> (H::kLaneBits * (i % per))) &
                                      ((1u << H::kLaneBits) - 1));
  }
  static void set_lane(cogen* c, std::uint32_t i, std::uint32_t v) {
    constexpr unsigned per = 64 / H::kLaneBits;
    auto* w = reinterpret_cast<std::uint64_t*>(c + 1);
    const unsigned s = H::kLaneBits * (i % per);
    // The mask is widened to 64 bits before the shift, which can be as large as 48 or 56.
    const std::uint64_t mask = std::uint64_t{(1u << H::kLaneBits) - 1} << s;
    // The old lane is cleared before the new value is merged in, and the other lanes keep theirs.
    // The value v is not masked, so it must fit the lane.
    w[i / per] = (w[i / per] & ~mask) | (std::uint64_t{v} << s);
  }

  // Sets lanes 0 to m.size() - 1; further lanes keep what new_owk left in them. The exponents must
  // not exceed kMaxExponent.
  static cogen* cell(const Monomial& m) {
    cogen* c = H::new_owk();
    for (std::uint32_t i = 0; i < m.size(); ++i)
      set_lane(c, i, m[i]);
    // A single cell is thus a complete staircase of one monomial.
    c->next = nullptr;
    return c;
  }
  /// A staircase holding the monomials in order.
  static cogen* stairs(const std::vector<Monomial>& ms) {
    cogen* first = nullptr;
    // Points at the link to fill next, first the local variable and then the next field of the
    // last cell, so the first cell needs no special case. An empty list returns null.
    cogen** link = &first;
    for (const Monomial& m : ms) {
      *link = cell(m);
      link = &(*link)->next;
    }
    return first;
  }
  /// The exponents of one cell (its link is not followed).
  static Monomial one(const cogen* c, std::uint32_t n) {
    // The caller supplies n because the cell is not asked how many variables it holds.
    Monomial m(n);
    for (std::uint32_t i = 0; i < n; ++i)
      m[i] = lane(c, i);
    return m;
  }
  // Reads the chain back in link order without sorting or removing repeats, so tests can check the
  // order too. A null staircase gives an empty vector.
  static std::vector<Monomial> monomials(const cogen* s, std::uint32_t n) {
    std::vector<Monomial> out;
    for (; s != nullptr; s = s->next) {
      Monomial m(n);
      for (std::uint32_t i = 0; i < n; ++i)
        m[i] = lane(s, i);
      out.push_back(m);
    }
    return out;
  }

  /// A Hilbert polynomial: head, then the terms in increasing order.
  static univarpoly* poly(const Terms& t) {
    // The head is a cell of its own with exponent and coefficient 0, and it is not a term. An
    // empty map therefore gives a lone head, which is different from a null pointer.
    univarpoly* h = H::new_hilb();
    h->expo = 0;
    h->coef = 0;
    univarpoly* tail = h;
    // The map iterates by rising exponent, which gives the order that terms() checks. Zero
    // coefficients are kept as cells, which the printing test relies on.
    for (const auto& [e, c] : t) {
      univarpoly* x = H::new_hilb();
      x->expo = e;
      x->coef = c;
      tail->next = x;
      tail = x;
    }
    // Ends the chain after the last term, or directly after the head when there are no terms. The
    // caller frees it with kill_all_hilb.
    tail->next = nullptr;
    return h;
  }
  /// The terms of P after its head, checked to be in strictly increasing order.
  static Terms terms(const univarpoly* P) {
    Terms t;
    if (P == nullptr)
      return t;
    // Checks that the head holds no term: a constant term belongs in the cell after it.
    EXPECT_EQ(P->expo, 0u);
    EXPECT_EQ(P->coef, 0);
    // Signed and below zero, so that exponent 0 passes the first comparison.
    std::int64_t last = -1;
    for (const univarpoly* x = P->next; x != nullptr; x = x->next) {
      // This also catches repeated exponents, which the map would otherwise hide by keeping just
      // the last coefficient.
      EXPECT_GT(static_cast<std::int64_t>(x->expo), last) << "terms out of order";
      last = x->expo;
      t[x->expo] = x->coef;
    }
    return t;
  }

private:
  std::int32_t saved_verbose_ = 1;
};

/// Inside a death statement: the fatal path writes to the log stream.
inline void log_to_stderr() {
  // EXPECT_EXIT matches its pattern against the child's stderr, so the log has to go there. The
  // assignment is lost when the child exits, which is why nothing restores the stream.
  log_output = stderr;
}

} // namespace qov::test
