// What the servers' runs and actions share, once for both builds: each build's fixed names
// (MainOps<B>, thin forwarders) and the result display with its labels, the pipe header, the
// Hilbert lines, the display of triangular sets and the normal end (Run<B>).
#pragma once

#include "algorithms/hilbert.h"
#include "algorithms/lextri.h"
#include "algorithms/normal.h"
#include "algorithms/ordering.h"
#include "algorithms/sucre.h"
#include "algorithms/sugar.h"
#include "algorithms/sugar_state.h"
#include "domains/exponent_forms.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_biglexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "families/family.h"
#include "runtime/bus.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/options.h"
#include "runtime/printer.h"
#include "server/build_names.h"
#include "server/build_state.h"
#include "server/build_traits.h"
#include "server/dispatcher.h"
#include "server/save_file.h"
#include "server/signals.h"

#include <cstdint>
#include <cstdlib>

namespace qov::server {

template <class B> struct MainOps;

/// A Hilbert polynomial on the log stream by print, but a polynomial without terms (the unit
/// ideal's, an empty basis's) as "0" on the line it belongs to: the printer's own "\n0\n"
/// would leave the number outside its comment or list line.
template <class H> void print_series(const H* p, void (*print)(const H*)) {
  if (!p || !p->next)
    Output("0");
  else
    print(p);
}

template <> struct MainOps<IntServer> {
  using List = sList_DMP__BigDexp__VGF*;
  static void init_packages() {
    init_SUCRE__DMP__BigDexp__VGF();
    init_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF();
  }
  /// The four variables a run starts with, until its input declares its own.
  static void start_shape() { set_SUCRE__DMP__BigDexp__VGF(4, 0, 0); }
  static bool zero_dimensional(List l) {
    return zero_dim_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(l);
  }
  static void set_sucre(unsigned n) { set_SUCRE__DMP__BigDexp__VGF(n, 0, 0); }
  static void sample_coefficients() { set_vect_module_VGF(nullptr); }
  using Hilb = qov::wz_int::univarpoly;
  static List groebner(List l) { return Groebner_SUCRE__DMP__BigDexp__VGF_d(l, 0, 0, nullptr); }
  static List cyclic(int k, Boolean h) { return cyclic_List_DMP__BigDexp__VGF(k, h); }
  static List katsura(int k, Boolean h) { return katsura_List_DMP__BigDexp__VGF(k, h); }
  static List binaire(int k, Boolean h) { return exemple_binaire_List_DMP__BigDexp__VGF(k, h); }
  static void random(int d, int k) { random_List_DMP__BigDexp__VGF(d, k); }
  static List sort(List l) { return trier_List_DMP__BigDexp__VGF(l, &comp_List_DMP__BigDexp__VGF); }
  static void save(BUS& bus, List l) { out_protocol_List_DMP__BigDexp__VGF(bus, l, 0); }
  static List read(BUS& bus) { return read_List_DMP__BigDexp__VGF(bus); }
  static List append(List a, List b) { return append_List_DMP__BigDexp__VGF(a, b); }
  static List parse(String_or_File& src) { return int_build::parse_List_DMP__BigDexp__VGF(src); }
  static List import(char* text) { return int_build::import_List_DMP__BigDexp__VGF(text); }
  static unsigned init_file_parse(String_or_File& src) { return int_build::init_file_parse(src); }
  static DMP__BigDexp__VGF normal_form(DMP__BigDexp__VGF p, List g, VGF& m) {
    return GC_normalForm__BigDexp__VGF_d(p, g, m);
  }
  static DMP__BigDexp__VGF constant(VGF c) { return Coerce_from_VGF_DMP__BigDexp__VGF_d(c); }
  static List eval_var_one(List l, int i) { return eval_var_one_DMP__BigDexp__VGF_d(l, i); }
  static void gather_monomials(DMP__BigDexp__VGF p) { sparse_dim_DMP__BigDexp__VGF(p); }
  static std::uint32_t count_monomials() { return compute_sparse_dim_DMP__BigDexp__VGF(); }
  static unsigned nvars() { return internal_nb_var_BigDexp; }
  static void replay_message(BUS& bus, Messages& out, Messages m) { bus.Wz_int_parse(out, m); }
  static int dim_of_basis() { return Wz_int_dim_of_basis; }
  static void print_hilbert(const qov::wz_int::univarpoly* p) {
    print_series(p, &Wz_int_affiche_Hilbert);
  }
  static void kill_hilbert(qov::wz_int::univarpoly* p) { Wz_int_kill_all_Hilb_Poly(p); }
  static void header_vars() { afficherHeader_BigDexp(0); }
  static void header_coefficients() { afficherHeader_VGF(); }
  static void order_name() { afficherName_BigDexp(); }
  static constexpr const char* kTimeLine =
      "#C Time %.2f sec for computing a GB for a BigDexp ordering";
};

template <> struct MainOps<ModpServer> {
  using List = sList_DMP__DRLDRL__GFC*;
  static void init_packages() {
    init_SUCRE__DMP__DRLDRL__GFC();
    init_LEXTRI__DMP__DRLDRL__GFC();
  }
  static void start_shape() { set_SUCRE__DMP__DRLDRL__GFC(4, 4, 0); }
  // Without -block the domain takes WZBLOCK.
  static void set_sucre(unsigned n) {
    set_SUCRE__DMP__DRLDRL__GFC(n, want_block != -1 ? static_cast<unsigned>(want_block) : 0, 0);
  }
  static void sample_coefficients() {
    const char* prime = std::getenv("WZPRIME");
    set_module_GFC(prime ? std::atoi(prime) : DEFAULT_MODULE_GFC);
  }
  using Hilb = qov::wz_modp::univarpoly;
  static List groebner(List l) { return Groebner_SUCRE__DMP__DRLDRL__GFC_d(l, 0, 0, nullptr); }
  static List cyclic(int k, Boolean h) { return cyclic_List_DMP__DRLDRL__GFC(k, h); }
  static List katsura(int k, Boolean h) { return katsura_List_DMP__DRLDRL__GFC(k, h); }
  static List binaire(int k, Boolean h) { return exemple_binaire_List_DMP__DRLDRL__GFC(k, h); }
  static void random(int d, int k) { random_List_DMP__DRLDRL__GFC(d, k); }
  static List sort(List l) { return trier_List_DMP__DRLDRL__GFC(l, &comp_List_DMP__DRLDRL__GFC); }
  static void save(BUS& bus, List l) { out_protocol_List_DMP__DRLDRL__GFC(bus, l, 0); }
  static List read(BUS& bus) { return read_List_DMP__DRLDRL__GFC(bus); }
  static List append(List a, List b) { return append_List_DMP__DRLDRL__GFC(a, b); }
  static List parse(String_or_File& src) { return modp_build::parse_List_DMP__DRLDRL__GFC(src); }
  static List import(char* text) { return modp_build::import_List_DMP__DRLDRL__GFC(text); }
  static unsigned init_file_parse(String_or_File& src) { return modp_build::init_file_parse(src); }
  static DMP__DRLDRL__GFC normal_form(DMP__DRLDRL__GFC p, List g, unsigned& m) {
    return GC_normalForm__DRLDRL__GFC_d(p, g, m);
  }
  static DMP__DRLDRL__GFC constant(unsigned c) { return Coerce_from_GFC_DMP__DRLDRL__GFC_d(c); }
  static List eval_var_one(List l, int i) { return eval_var_one_DMP__DRLDRL__GFC_d(l, i); }
  static void gather_monomials(DMP__DRLDRL__GFC p) { sparse_dim_DMP__DRLDRL__GFC(p); }
  static std::uint32_t count_monomials() { return compute_sparse_dim_DMP__DRLDRL__GFC(); }
  static unsigned nvars() { return internal_nb_var_DRLDRL; }
  static void replay_message(BUS& bus, Messages& out, Messages m) { bus.Wz_parse(out, m); }
  static int dim_of_basis() { return Wz_dim_of_basis; }
  static void print_hilbert(const qov::wz_modp::univarpoly* p) {
    print_series(p, &Wz_affiche_Hilbert);
  }
  static void kill_hilbert(qov::wz_modp::univarpoly* p) { Wz_kill_all_Hilb_Poly(p); }
  static void header_vars() { afficherHeader_DRLDRL(0); }
  static void header_coefficients() {
    Output("%ccoeffring %codulo %u\n", '#', 'm', qov::gfc::prime());
  }
  static void order_name() { afficherName_DRLDRL(); }
  static constexpr const char* kTimeLine =
      "#C Time %.2f sec for computing a GB for a DRLDRL ordering";
};

template <class B> struct Run {
  using Ops = MainOps<B>;
  using List = typename Ops::List;

  static BuildFlags& options() { return state_of<B>.options; }
  /// Whether the display also writes the list to the -save channel.
  static inline int want_to_save = 0;

  // The printer the display, its labels and its newlines go to.
  static void label(const char* text) {
    if (!want_output)
      return;
    if (want_fortran)
      Fortran << text;
    else if (want_kelpo_output)
      Kelpo << text;
    else
      Pretty << text;
  }

  static void display(List& l) {
    if (want_output) {
      if (want_head)
        for (List c = l; c; c = c->next)
          if (c->element)
            c->element->next = nullptr;
      if (want_last_equation && l)
        while (l->next)
          l = l->next;
      if (want_fortran) {
        if (want_olvex_input) {
          Fortran << "[\n";
          for (List c = l; c; c = c->next)
            Fortran << c->element << "\n";
          Fortran << "]\n";
        } else {
          Fortran << l;
        }
      } else if (want_kelpo_output) {
        Kelpo << l;
      } else {
        Pretty << l;
      }
    }
    if (want_to_save)
      SaveFile<B>::template list<typename B::Family>(l);
  }

  static void show(const char* text, List& l) {
    label(text);
    display(l);
    label("\n");
  }

  static void pipe_header(const char* prefix) {
    if (!want_pipe || !want_output)
      return;
    Ops::header_vars();
    Output("%s", state_of<B>.parser.memo_header);
    Ops::header_coefficients();
    Output("%s", prefix);
    Ops::order_name();
    Output("]\n\n#%s\n", options().message_Qov);
  }

  /// Calls print(N, R, dim, deg) with the Hilbert series of basis (its numerator N and reduced
  /// numerator R, which may be N itself), then gives both chains back once.
  template <class Print> static void with_hilbert(List basis, Print print) {
    typename Ops::Hilb* reduced = nullptr;
    std::int32_t dim = 0;
    std::int32_t deg = 0;
    typename Ops::Hilb* numerator = compute_Hilbert(basis, reduced, dim, deg);
    print(numerator, reduced, dim, deg);
    if (reduced && reduced != numerator)
      Ops::kill_hilbert(reduced);
    if (numerator)
      Ops::kill_hilbert(numerator);
  }

  static void hilbert_lines(List basis) {
    with_hilbert(basis, [](const typename Ops::Hilb* numerator, const typename Ops::Hilb* reduced,
                           std::int32_t dim, std::int32_t deg) {
      if (want_quiet) {
        if (options().want_hilbert_poly) {
          Output("#C Hilbert ");
          Ops::print_hilbert(reduced);
          Output("\n");
        }
        Output("#C Dimension %d   Degree %d\n", dim, deg);
      } else {
        Output("\n");
        Ops::print_hilbert(numerator);
        Output("\n");
        Ops::print_hilbert(reduced);
        Output("\nDim : %d\n", dim);
        Output("\nDeg : %d\n", deg);
      }
    });
  }

  /// The number of distinct monomials of a basis. The family's sparse_dim counts lists of
  /// sentinel-headed polynomials and so would skip every leading term of a basis.
  static std::uint32_t sparse_dimension(List basis) {
    for (List c = basis; c; c = c->next)
      if (c->element)
        Ops::gather_monomials(c->element);
    return Ops::count_monomials();
  }

  /// The normal end: the -save file complete and cut, status 0 (or the status of an output file
  /// that could not be written, qov::rt::kOutputFailedStatus).
  [[noreturn]] static void finish() {
    Signals<B>::safe_point();
    Signals<B>::close_save();
    qov::rt::exit_process(0);
  }

  /// The list homogenised with the last variable (-homog, action 'h'). Homogenising sets that
  /// variable's exponent in every term, so it must be free in the input: a term that already
  /// holds it would come out out of order (a wrong basis, or a computation without end).
  static List homogenised(List list) {
    using Exp = typename B::Family::Exp;
    const unsigned n = Ops::nvars();
    if (n == 0)
      Fatal("Homogenising needs a variable for it: declare one, for example with -lvar h\n");
    for (List c = list; c; c = c->next)
      for (auto* t = c->element; t; t = t->next)
        if (Exp::get(t->exp(), n - 1) != 0) {
          const char* name = B::names()[n - 1];
          Fatal("Homogenising uses the last variable, %s, which occurs in the input: declare "
                "a variable for it, for example with -lvar h\n",
                name ? name : "?");
        }
    return homog_d(list, static_cast<int>(n) - 1);
  }

  /// The dimension check and the zero-dimension predicate every change of order passes first.
  static bool can_change_order(List basis) {
    if (Ops::dim_of_basis() >= 0 && Ops::zero_dimensional(basis))
      return true;
    Warning(" not a zero dimensinal system\n");
    return false;
  }

  /// A list of lists (a triangular decomposition): displayed and saved.
  static void display_sets(List_List_DMP__DRLDRL__GFC sets) {
    if (want_output) {
      if (want_fortran)
        Fortran << sets;
      else if (want_kelpo_output)
        Kelpo << sets;
      else
        Pretty << sets;
    }
    if (want_to_save)
      SaveFile<B>::sets(sets);
  }
  /// The same, followed by a newline.
  static void show_sets(List_List_DMP__DRLDRL__GFC sets) {
    display_sets(sets);
    label("\n");
  }
};

} // namespace qov::server
