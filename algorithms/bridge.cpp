// The library entry points of both builds (include/qov_wz.h): plain arrays to family
// polynomials and back, the library start-up and the Hilbert and degree requests. The array
// work is written once over the family traits; each C name is a one-line forwarder. Every entry
// runs inside a library-call scope, so a fatal error ends the call and not the host.
#include "algorithms/bridge.h"

#include "algorithms/hilbert.h"
#include "algorithms/lextri.h"
#include "algorithms/normal.h"
#include "algorithms/ordering.h"
#include "algorithms/sucre.h"
#include "domains/gfc.h"
#include "domains/qfvgf.h"
#include "domains/vgf.h"
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_biglexp_vgf.h"
#include "families/family.h"
#include "qov_wz.h"
#include "runtime/files.h"
#include "runtime/library_call.h"
#include "runtime/log.h"
#include "runtime/printer.h"

#include <cstdint>
#include <cstdio>
#include <vector>

int qov::bridge::int_fglm_compute_minpol = -1;
int qov::bridge::modp_fglm_compute_minpol = -1;

namespace qov::bridge {
namespace {

using IntFamily = qov::fam::BigDexpVgf;
using LexFamily = qov::fam::BigLexpVgf;
using ModpFamily = qov::fam::DrldrlGfc;

// The start-up steps of the packages behind the entries.
void init_front_end_int() {
  init_SUCRE__DMP__BigDexp__VGF();
}
void set_front_end_int(int n, int b) {
  set_SUCRE__DMP__BigDexp__VGF(static_cast<unsigned>(n), static_cast<unsigned>(b), 0);
}
void init_front_end_modp() {
  init_SUCRE__DMP__DRLDRL__GFC();
}
void set_front_end_modp(int n, int b) {
  set_SUCRE__DMP__DRLDRL__GFC(static_cast<unsigned>(n), static_cast<unsigned>(b), 0);
}
void init_ordering_int() {
  init_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF();
}
void init_lextri_modp() {
  init_LEXTRI__DMP__DRLDRL__GFC();
}

/// The exponent slots of an engine monomial record: they follow its 8-byte head.
template <class Slot> Slot* slots_of(void* record) {
  return reinterpret_cast<Slot*>(static_cast<unsigned char*>(record) + 8);
}

void start_up(FILE* out, FILE* err, void (*init_front_end)(), void (*init_second)()) {
  human_user = 0;
  Fortran.stream = out;
  wz_stderr = err;
  set_WZHOME("./serveur__DMP__Dexp__GF");
  init_admin();
  init_pretty();
  init_front_end();
  init_second();
  axiom_output = log_output;
  Fortran.stream = log_output;
  Kelpo.stream = log_output;
  want_quiet = 1;
  want_pipe = 1;
  want_pipe2 = 0;
  want_fortran = 1;
}

/// One polynomial from count terms, coef(i) the coefficient of term i, put in front of L.
template <class I, class CoefAt>
typename I::List* receive(void* L, void* const* E, int count, CoefAt coef) {
  typename I::Node* p = nullptr;
  for (int i = 0; i < count; ++i)
    p = qov::fam::add_dd<I>(p, qov::fam::raw_term<I>(slots_of<const std::uint16_t>(E[i]), coef(i)));
  return qov::fam::cons<I>(p, static_cast<typename I::List*>(L));
}

/// The residues of term i gathered from the k tables (one buffer, kept between calls).
VGF gather_residues(const std::uint32_t* const* R, std::uint32_t k, int i) {
  static std::vector<std::uint32_t> buffer;
  buffer.resize(k);
  for (std::uint32_t j = 0; j < k; ++j)
    buffer[j] = R[j][i];
  return qov::fam::CoefIoOf<IntFamily>::from_residues(buffer.data(), k);
}

template <class I> int size(void* L) {
  const auto* l = static_cast<const typename I::List*>(L);
  if (l == nullptr)
    return -1;
  int n = 0;
  for (const typename I::Node* t = l->element; t != nullptr; t = t->next)
    ++n;
  return n;
}

/// Detaches up to count leading terms of L's first polynomial into E, put(i, raw coefficient)
/// storing each coefficient; the nodes and the first cell go back to their pools (terms a short
/// count left behind too). Answers the rest of L.
template <class I, class Put> void* send(void* L, void* const* E, int count, Put put) {
  auto* l = static_cast<typename I::List*>(L);
  if (l == nullptr)
    return nullptr;
  for (int i = 0; i < count && l->element != nullptr; ++i) {
    typename I::Node* t = l->element;
    typename qov::fam::CoefIoOf<I>::Raw c{};
    qov::fam::extract_first<I, true>(l, slots_of<std::uint16_t>(E[i]), c);
    put(i, c);
    qov::fam::TermPool<I>::give(t);
  }
  typename I::List* rest = l->next;
  qov::fam::TermPool<I>::give_chain(l->element);
  qov::fam::ListPool<I>::give(l);
  return rest;
}

/// Releases the residue vectors made after it was taken (the integer build's values).
class HeapMark {
public:
  HeapMark() { save_wz_state_VGF(&state_); }
  ~HeapMark() { restore_wz_state_VGF(&state_); }
  HeapMark(const HeapMark&) = delete;
  HeapMark& operator=(const HeapMark&) = delete;

private:
  Garbage_State state_{};
};

/// What the Hilbert requests of each build use: the family, the exponent slot width, the unit
/// coefficient and the series' names.
struct IntHilbertBuild {
  using I = IntFamily;
  using Slot = std::uint16_t;
  using Univar = qov::wz_int::univarpoly;
  static VGF one() { return qov::fam::CoefIoOf<I>::filled(1); }
  static I::List* minimise(I::List* l) {
    return Groebner_SUCRE__DMP__BigDexp__VGF_d(l, 0, 0, nullptr);
  }
  static std::int32_t coerce(int32_t* a, std::uint32_t cap, const Univar* R) {
    return Wz_int_coerce_Hilbert(a, cap, R);
  }
  static void give(Univar* P) { Wz_int_kill_all_Hilb_Poly(P); }
};
struct ModpHilbertBuild {
  using I = ModpFamily;
  using Slot = std::uint8_t;
  using Univar = qov::wz_modp::univarpoly;
  static GFC one() { return 1; }
  static I::List* minimise(I::List* l) {
    return Groebner_SUCRE__DMP__DRLDRL__GFC_d(l, 0, 0, nullptr);
  }
  static std::int32_t coerce(int32_t* a, std::uint32_t cap, const Univar* R) {
    return Wz_coerce_Hilbert(a, cap, R);
  }
  static void give(Univar* P) { Wz_kill_all_Hilb_Poly(P); }
};

/// The ideal of the n monomials M: its generators minimised (the staircase drops the cells
/// another divides), the reduced numerator into out (when given), its dimension and degree.
/// Everything made here is given back.
template <class H>
void hilbert(int32_t* out, std::uint32_t capacity, void* const* M, int n, int32_t* deg,
             int32_t* dim, int32_t* degree) {
  using I = typename H::I;
  typename I::List* list = nullptr;
  for (int i = 0; i < n; ++i)
    list = qov::fam::cons<I>(
        qov::fam::raw_term<I>(slots_of<const typename H::Slot>(M[i]), H::one()), list);
  const int mingbasis = want_mingbasis_only; // the entry's scope restores it on a fatal end too
  want_mingbasis_only = 1;
  want_quiet = 1;
  // Under the flag the front end only minimises the generators by divisibility.
  list = H::minimise(list);
  want_mingbasis_only = mingbasis;
  typename H::Univar* R = nullptr;
  std::int32_t d = 0, s = 0;
  typename H::Univar* N = start_Hilbert(list, R, d, s);
  if (out != nullptr)
    *deg = H::coerce(out, capacity, R);
  if (R != N)
    H::give(R);
  H::give(N);
  qov::fam::kill_all_list<I>(list);
  *dim = d;
  if (degree != nullptr)
    *degree = s;
}

/// What the normal-form entries of each build call: the plain and univariate normal forms, the
/// exact quotient and the constant multiplier.
struct IntNormal {
  using I = IntFamily;
  using Multiplier = VGF;
  static I::Node* plain(I::Node* p, I::List* G, Multiplier& m) {
    return normalForm_NORMAL__DMP__BigDexp__VGF_d(p, G, m);
  }
  static I::Node* univariate(I::Node* p, I::List* G, Multiplier& m) {
    return univ_normalForm_NORMAL__DMP__BigDexp__VGF_d(p, G, m);
  }
  static I::Node* exquo(I::Node* p, I::Node* d) { return exquo_DMP__BigDexp__VGF(p, d); }
  static I::Node* constant(Multiplier m) { return Coerce_from_VGF_DMP__BigDexp__VGF_d(m); }
};
struct ModpNormal {
  using I = ModpFamily;
  using Multiplier = unsigned int;
  static I::Node* plain(I::Node* p, I::List* G, Multiplier& m) {
    return normalForm_NORMAL__DMP__DRLDRL__GFC_d(p, G, m);
  }
  static I::Node* univariate(I::Node* p, I::List* G, Multiplier& m) {
    return univ_normalForm_NORMAL__DMP__DRLDRL__GFC_d(p, G, m);
  }
  static I::Node* exquo(I::Node* p, I::Node* d) { return exquo_DMP__DRLDRL__GFC(p, d); }
  static I::Node* constant(Multiplier m) { return Coerce_from_GFC_DMP__DRLDRL__GFC_d(m); }
};

template <class I> int lead_degree(const typename I::Node* p) {
  return p ? static_cast<int>(qov::fam::total_degree<I>(p)) : 0;
}

/// For each member of P in list order (P taken over, its cells given back): its normal form with
/// respect to G, then its multiplier as a constant; in univariate mode the member is first divided
/// exactly by each member of D and reduced by descending degree in the last variable.
template <class N> void* normal_forms(void* P, void* G, void* D, bool univariate) {
  using I = typename N::I;
  auto* basis = static_cast<typename I::List*>(G);
  typename I::List* out = nullptr;
  for (auto* c = static_cast<typename I::List*>(P); c != nullptr;) {
    typename I::Node* p = c->element;
    typename I::List* next = c->next;
    qov::fam::ListPool<I>::give(c);
    c = next;
    typename N::Multiplier m{};
    typename I::Node* r = nullptr;
    if (univariate) {
      Stderr("Take NF of deg %d --> ", lead_degree<I>(p));
      for (auto* d = static_cast<typename I::List*>(D); d != nullptr; d = d->next) {
        typename I::Node* q = N::exquo(p, d->element);
        qov::fam::TermPool<I>::give_chain(p);
        p = q;
      }
      Stderr("%d \n", lead_degree<I>(p));
      r = N::univariate(p, basis, m);
    } else {
      r = N::plain(p, basis, m);
    }
    out = qov::fam::cons<I>(r, out);
    out = qov::fam::cons<I>(N::constant(m), out);
  }
  typename I::List* in_order = qov::fam::reverse<I>(out); // new cells: the old ones go back
  qov::fam::ListPool<I>::give_chain(out);
  return in_order;
}

/// The request mark of the residue heap: taken at the first prime set-up, before any prime is
/// installed; every later set-up releases the previous request's values to it.
struct RequestMark {
  bool taken = false;
  Garbage_State state{};
};
RequestMark g_request_mark;

template <class I> int total_degree_of_first(void* L) {
  const auto* l = static_cast<const typename I::List*>(L);
  return l && l->element ? static_cast<int>(qov::fam::total_degree<I>(l->element)) : 0;
}
int sign_of(int a, int b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace
} // namespace qov::bridge

namespace bridge = qov::bridge;
using qov::rt::LibraryCall;

// ---- integer build ----

void Wz_urgent_init_VGF(FILE* out, FILE* err) {
  LibraryCall scope;
  bridge::start_up(out, err, bridge::init_front_end_int, bridge::init_ordering_int);
}

int Wz_set_vars_VGF(int n, int b) {
  LibraryCall scope;
  bridge::set_front_end_int(n, b);
  return 1;
}

int Wz_set_Coeffs_VGF(int k, const uint32_t* primes) {
  LibraryCall scope;
  bridge::RequestMark& mark = bridge::g_request_mark;
  if (!mark.taken) {
    save_wz_state_VGF(&mark.state);
    mark.taken = true;
  } else {
    restore_wz_state_VGF(&mark.state);
  }
  want_set_vectorize = k;
  set_vect_module_VGF(nullptr);
  set_VGF(static_cast<uint32_t>(k), primes);
  return 1;
}

void* Wz_receive_Poly_multi_VGF(void* L, void* const* E, uint32_t* const* R, int count,
                                uint32_t k) {
  LibraryCall scope;
  return bridge::receive<bridge::IntFamily>(
      L, E, count, [R, k](int i) { return bridge::gather_residues(R, k, i); });
}

void* Wz_receive_Poly_VGF(void* L, void* const* E, const int* values, int count) {
  LibraryCall scope;
  return bridge::receive<bridge::IntFamily>(L, E, count, [values](int i) {
    return qov::fam::CoefIoOf<bridge::IntFamily>::filled(static_cast<uint32_t>(values[i]));
  });
}

int Wz_size_Poly_VGF(void* L) {
  LibraryCall scope;
  return bridge::size<bridge::IntFamily>(L); // the lexicographic cells have the same layout
}

namespace {
auto residues_into(uint32_t* const* R, int k) {
  return [R, k](int i, const std::uint32_t* c) {
    for (int j = 0; j < k; ++j)
      R[j][i] = c[j];
  };
}
} // namespace

void* Wz_send_Poly_multi_VGF(void* L, void* const* E, uint32_t* const* R, int count, int k) {
  LibraryCall scope;
  return bridge::send<bridge::IntFamily>(L, E, count, residues_into(R, k));
}

void* Wz_send_Poly_multi_lex_VGF(void* L, void* const* E, uint32_t* const* R, int count, int k) {
  LibraryCall scope;
  return bridge::send<bridge::LexFamily>(L, E, count, residues_into(R, k));
}

void* Wz_send_Poly_VGF(void*, void* const*, uint32_t*, int) {
  LibraryCall scope;
  Fatal(" in Wz_send_Poly need multi (2) !\n");
}

void* Wz_send_Poly_lex_VGF(void*, void* const*, uint32_t*, int) {
  LibraryCall scope;
  Fatal(" in Wz_send_Poly need multi !\n");
}

void* Wz_normalForm_VGF(void* P, void* G) {
  LibraryCall scope;
  return bridge::normal_forms<bridge::IntNormal>(P, G, nullptr, false);
}

void* Wz_univ_normalForm_VGF(void* P, void* G, void* D) {
  LibraryCall scope;
  return bridge::normal_forms<bridge::IntNormal>(P, G, D, true);
}

void* Wz_fast_changer_order_VGF(void* G, unsigned* nb, int sqfr, int minpoly_only, int bound) {
  LibraryCall scope; // restores want_squarefreeform
  bridge::int_fglm_compute_minpol = -3;
  set_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(qov::fam::ExpOf<bridge::IntFamily>::vars(), 0,
                                                     0);
  if (sqfr != 0)
    want_squarefreeform = 1;
  auto* result = compute_C_Mult_by_xi__BigDexp__VGF(static_cast<List_DMP__BigDexp__VGF>(G), -3,
                                                    minpoly_only == 0, 1, bound);
  if (const qov::ordering::Outcome o = qov::ordering::last_outcome(); o.bad_prime) {
    char text[96];
    std::snprintf(text, sizeof text, "Change of ordering failed modulo %u\n",
                  o.prime_index >= 0 ? VGF::_prime[o.prime_index] : 0u);
    // The first prime failing is the sparse FGLM finding no shape basis at all; a later one
    // disagrees with the first.
    qov::rt::end_call_bad_prime(text, o.prime_index == 0);
  }
  unsigned count = 0;
  for (auto* c = result; c != nullptr; c = c->next)
    ++count;
  *nb = count;
  return result;
}

int Wz_compute_Hilbert_VGF(int32_t* out, uint32_t capacity, void* const* M, int n, int32_t* deg,
                           int32_t* dim) {
  LibraryCall scope;
  bridge::HeapMark mark;
  bridge::hilbert<bridge::IntHilbertBuild>(out, capacity, M, n, deg, dim, nullptr);
  return 1;
}

int Wz_compute_Degree_VGF(void* const* M, int n, int32_t* degree, int32_t* dim) {
  LibraryCall scope;
  bridge::HeapMark mark;
  bridge::hilbert<bridge::IntHilbertBuild>(nullptr, 0, M, n, nullptr, dim, degree);
  return 1;
}

int compare_polys(void* a, void* b) {
  return bridge::sign_of(bridge::total_degree_of_first<bridge::IntFamily>(a),
                         bridge::total_degree_of_first<bridge::IntFamily>(b));
}

// ---- prime-field build ----

void Wz_urgent_init_GFC(FILE* out, FILE* err) {
  LibraryCall scope;
  bridge::start_up(out, err, bridge::init_front_end_modp, bridge::init_lextri_modp);
}

int Wz_set_vars_GFC(int n, int b) {
  LibraryCall scope;
  bridge::set_front_end_modp(n, b);
  return 1;
}

int Wz_set_Coeffs_GFC(int k, const uint32_t* primes) {
  LibraryCall scope;
  want_set_vectorize = k;
  return set_module_GFC(primes[0]);
}

void* Wz_receive_Poly_multi_GFC(void* L, void* const* E, uint32_t* const* R, int count, uint32_t) {
  LibraryCall scope;
  return bridge::receive<bridge::ModpFamily>(L, E, count, [R](int i) -> GFC { return R[0][i]; });
}

void* Wz_receive_Poly_GFC(void* L, void* const* E, const uint32_t* values, int count) {
  LibraryCall scope;
  return bridge::receive<bridge::ModpFamily>(L, E, count,
                                             [values](int i) -> GFC { return values[i]; });
}

int Wz_size_Poly_GFC(void* L) {
  LibraryCall scope;
  return bridge::size<bridge::ModpFamily>(L);
}

void* Wz_send_Poly_GFC(void* L, void* const* E, uint32_t* values, int count) {
  LibraryCall scope;
  return bridge::send<bridge::ModpFamily>(L, E, count, [values](int i, GFC c) { values[i] = c; });
}

void* Wz_send_Poly_lex_GFC(void* L, void* const* E, uint32_t* values, int count) {
  return Wz_send_Poly_GFC(L, E, values, count);
}

void* Wz_send_Poly_multi_GFC(void*, void* const*, uint32_t* const*, int, int) {
  return nullptr;
}

void* Wz_send_Poly_multi_lex_GFC(void*, void* const*, uint32_t* const*, int, int) {
  return nullptr;
}

void* Wz_normalForm_GFC(void* P, void* G) {
  LibraryCall scope;
  return bridge::normal_forms<bridge::ModpNormal>(P, G, nullptr, false);
}

void* Wz_univ_normalForm_GFC(void* P, void* G, void* D) {
  LibraryCall scope;
  return bridge::normal_forms<bridge::ModpNormal>(P, G, D, true);
}

void* Wz_fast_changer_order_GFC(void*, int* nb, int, int, int) {
  bridge::modp_fglm_compute_minpol = -3;
  *nb = -1;
  return nullptr;
}

int Wz_compute_Hilbert_GFC(int32_t* out, uint32_t capacity, void* const* M, int n, int32_t* deg,
                           int32_t* dim) {
  LibraryCall scope;
  bridge::hilbert<bridge::ModpHilbertBuild>(out, capacity, M, n, deg, dim, nullptr);
  return 1;
}

int Wz_compute_Degree_GFC(void* const* M, int n, int32_t* degree, int32_t* dim) {
  LibraryCall scope;
  bridge::hilbert<bridge::ModpHilbertBuild>(nullptr, 0, M, n, nullptr, dim, degree);
  return 1;
}

int compare_polys(sList_DMP__DRLDRL__GFC* a, sList_DMP__DRLDRL__GFC* b) {
  return bridge::sign_of(bridge::total_degree_of_first<bridge::ModpFamily>(a) & 0xFF,
                         bridge::total_degree_of_first<bridge::ModpFamily>(b) & 0xFF);
}

void read_QFGFC(BUS& bus, unsigned& c) {
  uint32_t word = 0;
  bus.lirei(&word, sizeof word);
  const auto v = static_cast<int64_t>(static_cast<int32_t>(word));
  const int64_t p = MAGIC;
  // The remainder of a negative multiple of p is 0, not p.
  const int64_t r = v % p;
  c = static_cast<unsigned>(r < 0 ? r + p : r);
}
