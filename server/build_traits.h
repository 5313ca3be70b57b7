// Build traits of the two standalone servers: the table of each build's fixed names that the
// front end, dispatcher, runs and actions (written once over B) call. IntServer: polynomials
// DMP__BigDexp__VGF, coefficients VGF; ModpServer: DMP__DRLDRL__GFC, GFC. Each entry only forwards;
// a new per-build name is one entry in each. The one-build operations under if constexpr in seven
// files name their build's packages directly (server/README.md).
#pragma once

#include "algorithms/hilbert.h"
#include "algorithms/lextri.h"
#include "algorithms/normal.h"
#include "algorithms/ordering.h"
#include "algorithms/shape.h"
#include "algorithms/sucre.h"
#include "algorithms/sugar.h"
#include "domains/big_dexp.h"
#include "domains/drldrl.h"
#include "domains/exponent_forms.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "families/family.h"
#include "families/family_traits.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/options.h"
#include "runtime/printer.h"
#include "server/whole_number.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace qov::server {

/// A Hilbert polynomial on the log stream by print, but a polynomial without terms (the unit
/// ideal's, an empty basis's) as "0" on the line it belongs to: the printer's own "\n0\n"
/// would leave the number outside its comment or list line.
template <class H> void print_series(const H* p, void (*print)(const H*)) {
  if (!p || !p->next)
    Output("0");
  else
    print(p);
}

/// Integer build: residue vectors modulo the working primes, one block of variables.
struct IntServer {
  using Coef = VGF;
  using Family = qov::fam::BigDexpVgf;
  static constexpr bool kPrimeField = false;
  /// The second line of the version text.
  static constexpr const char* kComputingWith = " Computing with BigDexp and VGF coefficients\n";
  /// A header's single modulus is below this (all bits set marks a list of primes), and its
  /// message says so in these words.
  static constexpr std::uint64_t kModulusBound = UINT32_MAX;
  static constexpr const char* kModulusBoundText = "2^32 - 1";

  [[nodiscard]] static char** names() { return Liste_variables_BigDexp; }
  [[nodiscard]] static std::uint32_t& extra_vars() { return extra_nb_vars_BigDexp; }
  [[nodiscard]] static std::uint32_t& extra_end_vars() { return extra_nb_end_vars_BigDexp; }
  [[nodiscard]] static void* allocate(std::uint32_t n) { return Wz_int_Wz_malloc(n); }
  /// The value of a run of decimal digits (possibly empty: 0).
  [[nodiscard]] static Coef number(const char* digits) { return String_to_VGF(digits); }
  static void raw(String_or_File& source, Coef& c, char opening) {
    parse_raw_VGF(source, c, opening);
  }
  /// 1/c; a residue divisible by its prime is fatal "not inversible for p=%u\n".
  [[nodiscard]] static Coef inverse(Coef c) { return inv(c); }
  [[nodiscard]] static Coef zero() { return qov::vgf::make_zero(); }

  using L = Family::List*;
  using P = Family::Node*;

  // ---- set-up ----
  static void init_packages() {
    init_SUCRE__DMP__BigDexp__VGF();
    init_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF();
  }
  static void set_sucre(unsigned n, unsigned b) { set_SUCRE__DMP__BigDexp__VGF(n, b, 0); }
  /// The first block of the four variables a run starts with.
  static constexpr unsigned kStartBlock = 0;
  /// The first block of a run's own shape.
  [[nodiscard]] static unsigned run_block() { return 0; }
  /// The coefficients of the sample systems: the default working primes (WZPRIME is not used).
  static void sample_coefficients() { set_vect_module_VGF(nullptr); }
  /// The solution count of the last basis.
  [[nodiscard]] static int& dim_of_basis() { return Wz_int_dim_of_basis; }
  /// What a domain change changes: the variables' shape (their count) and the coefficients
  /// (the working primes), and both.
  [[nodiscard]] static std::vector<std::uint32_t> variables_mark() {
    return {internal_nb_var_BigDexp};
  }
  [[nodiscard]] static std::vector<std::uint32_t> coefficients_mark() {
    return {VGF::_prime, VGF::_prime + size_of_vectors};
  }
  [[nodiscard]] static std::vector<std::uint32_t> domain_mark() {
    std::vector<std::uint32_t> d = variables_mark();
    const std::vector<std::uint32_t> c = coefficients_mark();
    d.insert(d.end(), c.begin(), c.end());
    return d;
  }

  // ---- computations ----
  static L groebner(L l, int reduced, int info) {
    return Groebner_SUCRE__DMP__BigDexp__VGF_d(l, reduced, info, nullptr);
  }
  static L nr_groebner(L l, int reduced, int info) {
    return NRGroebner_SUCRE__DMP__BigDexp__VGF_d(l, reduced, info, nullptr);
  }
  static P normal_form(P p, L g, Coef& c) {
    return normalForm_NORMAL__DMP__BigDexp__VGF_d(p, g, c);
  }
  static P fast_normal_form(P p, L g, Coef& c1, Coef& c2) {
    return fastnormalForm__BigDexp__VGF_d(p, g, c1, c2);
  }
  static P gc_normal_form(P p, L g, Coef& m) { return GC_normalForm__BigDexp__VGF_d(p, g, m); }
  static P by_normal_form(P p, L g, Coef& m, P& q) {
    return GC_byNormalForm__BigDexp__VGF_d(p, g, m, q);
  }
  static L linear_basis(L l) { return linear_Groebner__BigDexp__VGF_d(l); }
  static L intersect(L i, L j) { return intersect_SUCRE__DMP__BigDexp__VGF_dd(i, j, nullptr); }
  static L quotient(L i, L j) { return quotient_SUCRE__DMP__BigDexp__VGF_dd(i, j, nullptr); }
  static L sqfr(P p) { return sqfr_DMP__BigDexp__VGF(p); }
  static P sqfr_radical(P p) { return sqfr_radical_DMP__BigDexp__VGF(p); }
  static bool zero_dimensional(L l) {
    return zero_dim_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(l);
  }
  static Family::ListList* decompose(L) { return nullptr; } // the prime-field build's only

  // ---- Hilbert series ----
  using Hilb = qov::wz_int::univarpoly;
  [[nodiscard]] static std::int32_t& hilbert_verbose() { return qov::wz_int::verboselevel; }
  static void print_hilbert(const Hilb* p) { print_series(p, &Wz_int_affiche_Hilbert); }
  static void out_hilbert(BUS& bus, Hilb* r, int dim, int deg) {
    Wz_int_out_Hilb_Poly(bus, r, dim, deg);
  }
  static void kill_hilbert(Hilb* p) { Wz_int_kill_all_Hilb_Poly(p); }

  // ---- the exponent domain's texts ----
  static void header_vars() { afficherHeader_BigDexp(0); }
  static void header_coefficients() { afficherHeader_VGF(); }
  static void order_name() { afficherName_BigDexp(); }
  static void vars() { display_list_of_vars_BigDexp(); }
  static void assign_vars() { assign_list_of_vars_BigDexp(); }
  [[nodiscard]] static unsigned declared_vars() { return Nombre_variables_BigDexp(); }
  static void kelpo_ring() { (void)out_kelpo_txt_BigDexp(Kelpo); }
  static void ntl_header() { afficher_NTL_VGF(); }
  static constexpr const char* kTimeLine =
      "#C Time %.2f sec for computing a GB for a BigDexp ordering";
  /// The status report's line and the basis computation's status handler.
  static constexpr const char* kInfoLine = "\n  coef=VGF, ordre=BigDexp, methode=SUCRE\n";
  [[nodiscard]] static qov::fam::StatusHandler sucre_handler() {
    return SUCRE__DMP__BigDexp__VGF_handler;
  }
};

/// Prime-field build: residues modulo MAGIC, two blocks of variables.
struct ModpServer {
  using Coef = unsigned;
  using Family = qov::fam::DrldrlGfc;
  static constexpr bool kPrimeField = true;
  static constexpr const char* kComputingWith = " Computing with DRLDRL and GFC coefficients\n";
  /// The field's prime is below qov::gfc::kPrimeBound, from -prime as from a header.
  static constexpr long kLargestPrime = qov::gfc::kPrimeBound - 1;
  static constexpr std::uint64_t kModulusBound = qov::gfc::kPrimeBound;
  static constexpr const char* kModulusBoundText = "65535";

  [[nodiscard]] static char** names() { return Liste_variables_DRLDRL; }
  [[nodiscard]] static std::uint32_t& extra_vars() { return extra_nb_vars_DRLDRL; }
  [[nodiscard]] static std::uint32_t& extra_end_vars() { return extra_nb_end_vars_DRLDRL; }
  [[nodiscard]] static void* allocate(std::uint32_t n) { return Wz_Wz_malloc(n); }
  [[nodiscard]] static Coef number(const char* digits) { return String_to_GFC(digits); }
  static void raw(String_or_File& source, Coef& c, char opening) {
    parse_raw_GFC(source, c, opening);
  }
  /// 1/c; zero (a denominator divisible by the prime) is fatal, never a read of inv_tab_GFC[0].
  [[nodiscard]] static Coef inverse(Coef c) {
    if (c == 0)
      Fatal("not inversible for p=%u\n", qov::gfc::prime());
    return qov::gfc::inverse(c);
  }
  [[nodiscard]] static Coef zero() { return 0; }

  using L = Family::List*;
  using P = Family::Node*;

  // ---- set-up ----
  static void init_packages() {
    init_SUCRE__DMP__DRLDRL__GFC();
    init_LEXTRI__DMP__DRLDRL__GFC();
  }
  static void set_sucre(unsigned n, unsigned b) { set_SUCRE__DMP__DRLDRL__GFC(n, b, 0); }
  static constexpr unsigned kStartBlock = 4;
  /// Without -block (or with a negative one, as the header reader takes it) the domain takes
  /// WZBLOCK.
  [[nodiscard]] static unsigned run_block() {
    return want_block >= 0 ? static_cast<unsigned>(want_block) : 0;
  }
  /// The prime of WZPRIME, else the default one. WZPRIME is the field of the sample run: a value
  /// that is not a whole number is fatal (atoi would take its prefix); the field's set-up refuses
  /// a number out of its range or not a prime with its own words (one too large for 64 bits is
  /// handed over as the largest, which is out of range too).
  static void sample_coefficients() {
    const char* prime = std::getenv("WZPRIME");
    if (!prime) {
      set_module_GFC(DEFAULT_MODULE_GFC);
      return;
    }
    const std::string_view word(prime);
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos)
      Fatal("WZPRIME=%s: the prime of the sample run must be a whole number\n", prime);
    const auto p = whole_number(word, 0, INT64_MAX);
    set_module_GFC(p ? static_cast<std::int64_t>(*p) : INT64_MAX);
  }
  [[nodiscard]] static int& dim_of_basis() { return Wz_dim_of_basis; }
  /// What a domain change changes: the variables' shape (their count and the first block's
  /// length) and the coefficients (the prime), and both.
  [[nodiscard]] static std::vector<std::uint32_t> variables_mark() {
    return {internal_nb_var_DRLDRL, internal_nb_var_block1_DRLDRL};
  }
  [[nodiscard]] static std::vector<std::uint32_t> coefficients_mark() {
    return {qov::gfc::prime()};
  }
  [[nodiscard]] static std::vector<std::uint32_t> domain_mark() {
    return {internal_nb_var_DRLDRL, internal_nb_var_block1_DRLDRL, qov::gfc::prime()};
  }

  // ---- computations ----
  static L groebner(L l, int reduced, int info) {
    return Groebner_SUCRE__DMP__DRLDRL__GFC_d(l, reduced, info, nullptr);
  }
  static L nr_groebner(L l, int reduced, int info) {
    return NRGroebner_SUCRE__DMP__DRLDRL__GFC_d(l, reduced, info, nullptr);
  }
  static P normal_form(P p, L g, Coef& c) { return normalForm_NORMAL__DMP__DRLDRL__GFC_d(p, g, c); }
  static P fast_normal_form(P p, L g, Coef& c1, Coef& c2) {
    return fastnormalForm__DRLDRL__GFC_d(p, g, c1, c2);
  }
  static P gc_normal_form(P p, L g, Coef& m) { return GC_normalForm__DRLDRL__GFC_d(p, g, m); }
  static P by_normal_form(P p, L g, Coef& m, P& q) {
    return GC_byNormalForm__DRLDRL__GFC_d(p, g, m, q);
  }
  static L linear_basis(L l) { return linear_Groebner__DRLDRL__GFC_d(l); }
  static L intersect(L i, L j) { return intersect_SUCRE__DMP__DRLDRL__GFC_dd(i, j, nullptr); }
  static L quotient(L i, L j) { return quotient_SUCRE__DMP__DRLDRL__GFC_dd(i, j, nullptr); }
  static L sqfr(P p) { return sqfr_DMP__DRLDRL__GFC(p); }
  static P sqfr_radical(P p) { return sqfr_radical_DMP__DRLDRL__GFC(p); }
  /// The decomposition sorts the cells of its list: it gets a copy, the stored list stays whole
  /// (a pretended list that is not a basis is decomposed through its basis).
  static Family::ListList* decompose(L g) {
    return decomp_step1_of_system(qov::fam::copy_list<Family>(g));
  }

  // ---- Hilbert series ----
  using Hilb = qov::wz_modp::univarpoly;
  [[nodiscard]] static std::int32_t& hilbert_verbose() { return qov::wz_modp::verboselevel; }
  static void print_hilbert(const Hilb* p) { print_series(p, &Wz_affiche_Hilbert); }
  static void out_hilbert(BUS& bus, Hilb* r, int dim, int deg) {
    Wz_out_Hilb_Poly(bus, r, dim, deg);
  }
  static void kill_hilbert(Hilb* p) { Wz_kill_all_Hilb_Poly(p); }

  // ---- the exponent domain's texts ----
  static void header_vars() { afficherHeader_DRLDRL(0); }
  static void header_coefficients() {
    Output("%ccoeffring %codulo %u\n", '#', 'm', qov::gfc::prime());
  }
  static void order_name() { afficherName_DRLDRL(); }
  static void vars() { display_list_of_vars_DRLDRL(); }
  static void assign_vars() { assign_list_of_vars_DRLDRL(); }
  [[nodiscard]] static unsigned declared_vars() { return Nombre_variables_DRLDRL(); }
  static void kelpo_ring() { (void)out_kelpo_txt_DRLDRL(Kelpo); }
  static void ntl_header() { Output("%u\n", qov::gfc::prime()); }
  static constexpr const char* kTimeLine =
      "#C Time %.2f sec for computing a GB for a DRLDRL ordering";
  static constexpr const char* kInfoLine = "\n  coef=GFC, ordre=DRLDRL, methode=SUCRE\n";
  [[nodiscard]] static qov::fam::StatusHandler sucre_handler() {
    return SUCRE__DMP__DRLDRL__GFC_handler;
  }
};

/// The list sorted with the larger leading monomial first (trier_List_ with comp_List_).
template <class I> [[nodiscard]] typename I::List* by_leading(typename I::List* l) {
  return qov::fam::merge_sort<I>(
      l, qov::fam::IntOrder<typename I::List>{+[](typename I::List* a, typename I::List* b) {
        return qov::fam::comp_list<I>(a, b);
      }});
}

/// Version of the server, printed by -help and -version.
inline constexpr unsigned kBuildNumber = 1642;

} // namespace qov::server
