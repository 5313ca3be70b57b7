// The fixed names of the Hilbert-series computation of the prime-field build: one-line forwarders.
#include "algorithms/hilbert.h"
#include "algorithms/hilbert_series.h"

namespace h = qov::hilbert;
using Build = h::ModpHilbert;
using namespace qov::wz_modp;

// The new block's first cell overwrites the free-list root and cells still free are not linked
// behind it, so take() comes here only when the list is empty or down to its last cell.
cogen* Wz_wz_staircase() {
  return h::make_block<cogen>();
}
univarpoly* Wz_wz_hilb_poly() {
  return h::make_block<univarpoly>();
}
cogen* Wz_new_staircase() {
  return h::take<cogen>();
}
univarpoly* Wz_new_Hilb_Poly() {
  return h::take<univarpoly>();
}
void Wz_init_Objet_staircase() {
  h::init_staircase_pool<Build>();
}
void Wz_init_Objet_Hilb_Poly() {
  h::init_hilb_pool<Build>();
}
cogen* Wz_kill_staircase(cogen* c) {
  return h::give(c);
}
cogen* Wz_kill_top_staircase(cogen* c) {
  return h::give(c);
}
cogen* Wz_free_staircase(cogen* c) {
  return h::give(c);
}
univarpoly* Wz_kill_Hilb_Poly(univarpoly* c) {
  return h::give(c);
}
univarpoly* Wz_kill_top_Hilb_Poly(univarpoly* c) {
  return h::give(c);
}
univarpoly* Wz_free_Hilb_Poly(univarpoly* c) {
  return h::give(c);
}
void Wz_kill_all_staircase(cogen* c) {
  h::give_all(c);
}
void Wz_free_all_staircase(cogen* c) {
  h::give_all(c);
}
void Wz_kill_all_Hilb_Poly(univarpoly* c) {
  h::give_all(c);
}
void Wz_free_all_Hilb_Poly(univarpoly* c) {
  h::give_all(c);
}
std::int32_t Wz_how_much_staircase() {
  return h::how_much<cogen>();
}
std::int32_t Wz_how_much_Hilb_Poly() {
  return h::how_much<univarpoly>();
}

std::int32_t Wz_size_staircase(const cogen* c) {
  return h::chain_size(c);
}
// The head cell counts too, so 1 - T gives 3.
std::int32_t Wz_size_Hilb_Poly(const univarpoly* c) {
  return h::chain_size(c);
}
cogen* Wz_append_staircase(cogen* a, cogen* b) {
  return h::append(a, b);
}
univarpoly* Wz_append_Hilb_Poly(univarpoly* a, univarpoly* b) {
  return h::append(a, b);
}
cogen* Wz_rest_staircase(cogen* c, std::uint32_t k) {
  return h::rest_unsigned(c, k);
}
// The signedness of k picks the overload: past the end of the chain this one stops at null, where
// the unsigned one would follow a null link.
cogen* Wz_rest_staircase(cogen* c, std::int32_t k) {
  return h::rest_signed(c, k);
}
univarpoly* Wz_rest_Hilb_Poly(univarpoly* c, std::uint32_t k) {
  return h::rest_unsigned(c, k);
}
univarpoly* Wz_rest_Hilb_Poly(univarpoly* c, std::int32_t k) {
  return h::rest_signed(c, k);
}
// Clear x's link beforehand: it is kept when x goes last, and a cell fresh from the pool still
// points into the free list.
cogen* Wz_merge_boolean_staircase(cogen* x, cogen* c, cogen_before before) {
  return h::merge_boolean(x, c, before);
}
univarpoly* Wz_merge_boolean_Hilb_Poly(univarpoly* x, univarpoly* c, univarpoly_before before) {
  return h::merge_boolean(x, c, before);
}
cogen* Wz_trier_staircase(cogen* c, cogen_cmp cmp) {
  return h::sort_three_way(c, cmp);
}
cogen* Wz_trier_boolean_staircase(cogen* c, cogen_before before) {
  return h::sort_boolean(c, before);
}
univarpoly* Wz_trier_Hilb_Poly(univarpoly* c, univarpoly_cmp cmp) {
  return h::sort_three_way(c, cmp);
}
univarpoly* Wz_trier_boolean_Hilb_Poly(univarpoly* c, univarpoly_before before) {
  return h::sort_boolean(c, before);
}
cogen* Wz_creat_zone_staircase(std::uint32_t bytes, void* mem) {
  return h::creat_zone<cogen>(bytes, mem);
}
univarpoly* Wz_creat_zone_Hilb_Poly(std::uint32_t bytes, void* mem) {
  return h::creat_zone<univarpoly>(bytes, mem);
}
cogen* Wz_swap_zone_staircase(cogen*& chain) {
  return h::swap_zone(chain);
}
univarpoly* Wz_swap_zone_Hilb_Poly(univarpoly*& chain) {
  return h::swap_zone(chain);
}
cogen* Wz_alloc_staircase() {
  return h::state<Build>.staircase.root;
}
univarpoly* Wz_alloc_Hilb_Poly() {
  return h::state<Build>.hilb.root;
}
cogen* Wz_copy_staircase(const cogen* c) {
  return h::copy_chain(c);
}
// The copy keeps c's link, so both share the rest of the chain; reset it before giving the copy
// back as a chain, or that tail is returned twice.
cogen* Wz_copy_one_staircase(const cogen* c) {
  return h::copy_one(c);
}
univarpoly* Wz_copy_one_Hilb_Poly(const univarpoly* c) {
  return h::copy_one(c);
}
univarpoly* Wz_copy_Hilb_Poly(const univarpoly* P) {
  return h::copy_chain(P);
}

cogen* Wz_new_staircase_owk() {
  return h::new_cell_owk<Build>();
}
// e is written only on success: x_0^3 answers 0 with e = 3, while x_0^3·x_1 has two non-zero lanes
// and answers -1.
std::int32_t Wz_is_pure_power(const cogen* t, std::int32_t& e) {
  return h::is_pure_power(t, e);
}
cogen* Wz_inf_exp(const cogen* a, const cogen* b, cogen* c) {
  return h::extreme<Build, false>(a, b, c);
}
cogen* Wz_sup_exp(const cogen* a, const cogen* b, cogen* c) {
  return h::extreme<Build, true>(a, b, c);
}
// Counts 2, 3, 3 give index 1, max 3, ties 2; when all counts are 0 the index stays -1.
VAR Wz_exam_var(const cogen* S, std::uint32_t* counts) {
  return h::exam_var(S, counts);
}
Boolean Wz_all_variables_are_here(const qov::wz::ExpWord* e) {
  return h::all_variables_here<Build>(e) ? 1 : 0;
}
void Wz_liste_poly2tab_poly(cogen* S, cogen** a) {
  h::chain_to_array(S, a);
}
void Wz_tab_poly2liste_poly(cogen** a, std::uint32_t k, cogen*& S) {
  h::array_to_chain(a, k, S);
}

univarpoly* Wz_duplicate_Hilb_Poly(const univarpoly* P) {
  return h::duplicate(P);
}
univarpoly* simple_mul_Hilb_Poly_d(univarpoly* P, std::uint32_t e, std::int64_t c) {
  return h::simple_mul(P, e, c);
}
univarpoly* Wz_add_Hilb_Poly_dd(univarpoly* P, univarpoly* Q) {
  return h::add_dd(P, Q);
}
// P and Q must be separate chains, since both are given back; square a polynomial by passing a
// duplicate.
univarpoly* Wz_mul_Hilb_Poly_dd(univarpoly* P, univarpoly* Q) {
  return h::mul_dd(P, Q);
}
univarpoly* Wz_inserer(univarpoly* P, const univarpoly* Q) {
  return h::inserer(P, Q);
}
univarpoly* Wz_old_add_Hilb_Poly_dd(univarpoly* P, univarpoly* Q) {
  return h::old_add_dd(P, Q);
}
univarpoly* Wz_eliminate_zeros(univarpoly* P) {
  return h::eliminate_zeros(P);
}
// Gaps between exponents are filled with the running sum: 1 - T^2 gives sums 1, 1, 0, hence 1 + T
// once the zero term is dropped. P is left unchanged.
univarpoly* Wz_div_Hilb_Poly(const univarpoly* P) {
  return h::div_one_minus_t(P);
}
std::int32_t Wz_degre_Hilbert(const univarpoly* P) {
  return static_cast<std::int32_t>(h::degree(P));
}

// S must be minimal, with no 1 after its first cell; neither is checked here. For x^2, xy the pure
// power gives 1 - T^2, then close_single subtracts T^2·(1 - T), leaving 1 - 2T^2 + T^3.
univarpoly* Wz_Hilbert(cogen* S) {
  return h::numerator(S);
}
std::int32_t Wz_choose_monomials(const cogen* S, const std::uint32_t* counts, VAR& var) {
  return h::choose_monomials(S, counts, var);
}
cogen* Wz_gcd_esc(const cogen* M) {
  return h::gcd_esc(M);
}
// Compare the result with t before giving t back, because they can be the same cell.
cogen* Wz_soustract(cogen* t, const cogen* p) {
  return h::soustract(t, p);
}
cogen* Wz_trier_escalier(cogen* S) {
  return h::trier_escalier(S);
}
void Wz_tri_fusion(cogen** a, std::uint32_t lo, std::uint32_t hi) {
  h::tri_fusion(a, lo, hi);
}
// Reversing the right run puts the largest cells of both runs side by side, so an index that
// exhausts its run lands on the other's largest cell and needs no bounds test.
void Wz_interclasser(cogen** a, std::uint32_t lo, std::uint32_t mid, std::uint32_t hi) {
  h::interclasser(a, lo, mid, hi);
}
// Sort by degree first: only later cells are tested as multiples, and a proper divisor always has
// the smaller degree.
cogen* Wz_minimiser(cogen* S) {
  return h::minimiser(S);
}
// N is kept and is itself the result when no division is exact, so compare the pointers before
// giving both back.
univarpoly* Wz_Hilb_reduc(univarpoly* N) {
  return h::reduce(N);
}
std::int32_t Wz_coerce_Hilbert(std::int32_t* a, std::uint32_t cap, const univarpoly* R) {
  return h::coerce(a, cap, R);
}
void Wz_affiche_Hilbert(const univarpoly* P) {
  h::affiche(P);
}
void Wz_out_Hilb_Poly(BUS& bus, const univarpoly* R, int a, int b) {
  h::out_message(bus, R, a, b);
}
// With n = 3 and dimension 2, a received 1 + T - T^2 is multiplied by 1 - T once, giving 1 - 2T^2
// + T^3.
univarpoly* Wz_in_Hilb_Poly(BUS& bus) {
  return h::in_message<Build>(bus);
}

cogen* create_stairs(const sList_DMP__DRLDRL__GFC* list) {
  return h::create_stairs<Build>(list);
}
// For x^2, xy in three variables one division succeeds, so dim = 3 - 1 = 2 and deg = R(1) = 1.
univarpoly* start_Hilbert(const sList_DMP__DRLDRL__GFC* list, univarpoly*& R, std::int32_t& dim,
                          std::int32_t& deg) {
  return h::start_on_list<Build>(list, R, dim, deg);
}
void hilbertFunction(const sList_DMP__DRLDRL__GFC* list, std::int32_t& dim, std::int32_t& deg) {
  h::hilbert_function<Build>(list, dim, deg);
}
