// The dispatch of the servers' actions other than the basis, and the actions of one step each,
// once for both builds.
#include "server/actions.h"

#include "algorithms/lextri.h"
#include "algorithms/shape.h"
#include "runtime/messages.h"
#include "runtime/named_file.h"
#include "server/actions_detail.h"
#include "server/lexer.h"
#include "server/parser.h"

#include <cstdint>
#include <memory>

namespace qov::server {
namespace {

template <class B> struct TableActions : Run<B> {
  using R = Run<B>;
  using I = typename B::Family;
  using List = typename B::L;
  using Poly = typename B::P;

  static Poly first(List l) { return l ? l->element : nullptr; }

  /// Fatal unless l holds at least n polynomials: the action takes them by position.
  static void need(unsigned letter, List l, unsigned n) {
    unsigned k = 0;
    for (List c = l; c && k < n; c = c->next)
      ++k;
    if (k < n)
      Fatal("Action %c needs at least %u polynomials\n", static_cast<char>(letter), n);
  }

  /// The pipe header with its properties, then the display of l and its newline.
  static void headed_display(const typename R::Properties& properties, List& l) {
    R::header(properties);
    R::display(l);
    R::label("\n");
  }

  /// The list as a message file "output" in the working directory after the domain set-up,
  /// closed by QUIT and then written again, as the -save channel writes a first list: `-read @`
  /// takes the one before QUIT, `-file` the one after. The opener refuses a symbolic link there
  /// (reported; the run goes on) and truncates an older file.
  static void save(List list) {
    Output("\nSauve en binaire dans output\n");
    std::unique_ptr<WBUS> file = qov::rt::open_named_writer("output");
    if (!file)
      return;
    SaveFile<B>::write_setup(*file);
    qov::fam::write_list<I, true>(*file, list, 0);
    *file << MSG_WZ_QUIT;
    qov::fam::write_list<I, true>(*file, list, 0);
    file->kill();
  }

  static void homogenise(List& list) {
    list = R::homogenised(list);
    R::show("Homog: ", list);
  }

  /// The Hilbert lines of the input taken as a basis.
  static void hilbert(List list) {
    if (list)
      R::hilbert_lines(list);
  }

  /// The orbit forms of every polynomial; consing reverses the order. A polynomial that the
  /// cyclic shift changes has no compact form: fatal, before anything is written.
  static void compact(List& list) {
    const BuildFlags& o = R::options();
    List result = nullptr;
    for (List c = list; c; c = c->next) {
      Poly p = o.want_map_canonic ? qov::fam::canonic<I>(c->element)
               : o.want_map_orbit ? qov::fam::orbit<I>(c->element)
                                  : qov::fam::compact_d<I>(c->element, qov::fam::Refusal::Fatal);
      result = qov::fam::cons<typename B::Family>(p, result);
    }
    headed_display({"Compact", true}, result);
  }

  /// The two-step decomposition, keeping the last three variables (prime-field build). Its
  /// answer is [] whatever the system: printed only where the components reached cut files or
  /// the system has no solution.
  static void decompose(List list, float t0) {
    if constexpr (B::kPrimeField) {
      qov::lextri::refuse_zero_ideal(list);
      const std::uint32_t n = I::Exp::nvars();
      // Fewer than three variables leave none to eliminate.
      const std::uint32_t k = n > 3 ? n - 3 : 0;
      qov::lextri::TwoLevelAnswer answer(list);
      List_List_DMP__DRLDRL__GFC sets =
          want_minimal ? decomp_2steps_minimal(list, k) : decomp_2steps(list, k);
      answer.check();
      R::want_to_save = 1;
      if (!want_quiet)
        R::label("Output: ");
      R::show_sets(sets);
      const double t = static_cast<double>(delay() - t0);
      if (want_pipe)
        Stderr("#C Time for decomposing %.2f sec\n", t);
      else
        Output("#C Time for decomposing %.2f sec\n", t);
    }
  }

  static void useful_part(List list) {
    if constexpr (B::kPrimeField)
      (void)extract_useful_part(list);
  }

  static void useless_part(List list) {
    if constexpr (B::kPrimeField)
      list = extract_useless_part(list);
    R::display(list);
    R::label("\n");
  }

  /// Under -pipe the header of a Hilbert series: its list, [N, R, dimension, degree], is in T,
  /// the ring the header declares, where the input's order names nothing (so it reads back).
  static void series_header() {
    if (!want_pipe || !want_output)
      return;
    Output("#vars [T]\n\n");
    Output("%s", state_of<B>.parser.memo_header);
    B::header_coefficients();
    Output("#properties [Hilbert]\n\n#%s\n", R::options().message_Qov);
  }

  /// The Hilbert series of the input taken as it is: pairs of every reachable degree skipped.
  static void hilbert_include(List list) {
    R::want_to_save = 1;
    want_fake = 1;
    want_dGroebner = 1000000;
    want_dGroebner_min = 99999;
    list = B::groebner(list, 0, 0);
    if (!list) {
      // The zero ideal: 1 / (1 - T)^n, no exact division, of dimension n and degree 1.
      series_header();
      Output("\n[1,1,%u,1]%s\n", static_cast<unsigned>(I::Exp::nvars()), R::options().end_of_math);
      return;
    }
    // The header after the series is computed: a series refused ends the run before any output.
    R::with_hilbert(list, [](const typename B::Hilb* numerator, const typename B::Hilb* reduced,
                             std::int32_t dim, std::int32_t deg) {
      series_header();
      Output("\n[");
      B::print_hilbert(numerator);
      Output(",");
      B::print_hilbert(reduced);
      Output(",%d,%d]%s\n", dim, deg, R::options().end_of_math);
    });
  }

  /// The integer build adds no variable for the auxiliary t of the displayed quotient: t is the
  /// first variable, so a list that holds it would give generators that are not t*I, (1 - t)*f.
  static void refuse_first_variable(List a, List b) {
    if (I::Exp::nvars() == 0)
      return;
    for (List l : {a, b})
      for (List c = l; c; c = c->next)
        for (Poly t = c->element; t; t = t->next)
          if (I::Exp::get(t->exp(), 0) != 0) {
            const char* name = B::names()[0];
            Fatal("The integer build takes the first variable, %s, as the auxiliary t of the "
                  "quotient: it must not occur in the lists. Declare a free first variable, for "
                  "example with -var t, or use the prime-field build, which adds one\n",
                  name ? name : "?");
          }
  }

  /// The intersection with, or the quotient by, the list that follows in the source.
  static void intersect(List list, String_or_File& source) {
    List second = DetailActions<B>::needed_list(source, want_quotient ? "list to divide by"
                                                                      : "list to intersect with");
    // The refusals of the intersection and the quotient come before the header.
    if (want_quotient && want_quotient_display && second && second->next)
      Fatal("Cas pas fait display I:(...,...)\n");
    if constexpr (!B::kPrimeField) {
      if (want_quotient_display)
        refuse_first_variable(list, second);
      else if (!want_quotient || second)
        Fatal("Intersection and quotient need the prime-field build\n");
    }
    // Computed before the header, so that a refusal of the computation (a basis an interrupt
    // stopped, a ring without its auxiliary variable in front) ends the run before any output.
    List result = want_quotient ? B::quotient(list, second) : B::intersect(list, second);
    // Its record says what it is: the displayed generators of the quotient, the members a strict
    // quotient keeps and a list -dGrob cut are no basis of the ideal the action computes.
    R::header(R::properties(R::computed_list_is(result, false, true)));
    Fortran << result;
    Fortran << "\n";
  }

  static void log_analysis(List list, float t0) {
    analyse_system(B::linear_basis(qov::fam::exponent_logs<I>(list)));
    B::dim_of_basis() = -1;
    Output("#C Serveur: %.2f sec\n", static_cast<double>(delay() - t0));
  }

  /// Ends the run: the factorisation is not built in.
  static void factor(List list) { (void)ntl_factor(first(list), want_ntl_squarefree); }

  /// The real-root count and the square-free forms are not built in either (their stubs answer
  /// no root, the zero polynomial and the empty list): a list to work on ends the run as the
  /// factorisation does; the empty list keeps its answer.
  static void needs_ntl(List list) {
    if (list)
      qov::fam::ntl_not_compiled();
  }

  static void real_roots(List list) {
    needs_ntl(list);
    const unsigned roots = static_cast<unsigned>(uspensky(first(list)));
    if (!want_pipe2)
      Output("# %u real root(s)\n", roots);
  }

  static void squarefree(List list) {
    needs_ntl(list);
    if (want_squarefreedecompform)
      list = B::sqfr(first(list));
    else if (list)
      list->element = B::sqfr_radical(list->element);
    headed_display(R::properties(ListIs::kReducedBasis), list);
  }

  /// The plain shape form is headed GB only where the list shown is a reduced basis of the
  /// run's order (a shape form is a lexicographic basis, and GSL_unform of an ordinary input is
  /// no basis). Its members are normal forms: an interrupt that cut one short ends the run
  /// before them.
  static void unform(List list) {
    List result = GSL_unform(list);
    R::refuse_interrupted_forms();
    const bool basis =
        !(want_pipe && want_output) ||
        (!R::display_changes(result) && R::is_reduced(result) && R::is_groebner_basis(result));
    headed_display(R::properties(basis ? ListIs::kReducedBasis : ListIs::kNoBasis), result);
  }

  /// [p1, p2, p3, rest...] gives [multZ(p1, -p2, p3, rest, m), m].
  static void mult_z(List list) {
    need('V', list, 3);
    typename B::Coef m{};
    List rest = list->next->next;
    Poly q =
        multZ(list->element, qov::fam::neg_d<I>(list->next->element), rest->element, rest->next, m);
    R::refuse_interrupted_forms(); // its last step is a normal form
    List result = qov::fam::cons<typename B::Family>(
        q, qov::fam::cons<typename B::Family>(qov::fam::constant<I>(m), List{}));
    headed_display({"Inverse", true}, result);
  }

  static void nbody(List list) {
    need('W', list, 2);
    List result = traitement_nbody(list->element, list->next->element, list->next->next);
    headed_display({"Inverse", true}, result);
  }

  /// The matrix of the input and the list that follows in the source.
  static void matrix(List list, String_or_File& source) {
    List second = DetailActions<B>::needed_list(source, "list to reduce the matrix by");
    std::uint32_t size = 0;
    auto rows = construct_Matrix(list, second, size);
    // Its entries are normal forms: an interrupt that cut one short ends the run before it.
    R::refuse_interrupted_forms();
    if (want_pipe) {
      Output("#matrix [%u,%u]\n", size, size);
      Output("%s", state_of<B>.parser.memo_header);
      B::header_coefficients();
      Output("\n#list\n");
    }
    Fortran << rows;
    Fortran << "\n";
  }
};

} // namespace

template <class B> const char* missing_action(unsigned letter) {
  if constexpr (B::kPrimeField) {
    if (letter == 'c')
      return "The change of ordering (-fglm, -change and their variants) is in the integer build "
             "only (serveur-int): this build does not compute it\n";
  } else {
    if (letter == 'l' || letter == 'D')
      return "The triangular decomposition (-lextri, -decomp, -split and their variants) is in the "
             "prime-field build only (serveur-modp): this build does not compute it\n";
  }
  return nullptr;
}

template <class B>
void run_action(unsigned letter, typename B::L& list, String_or_File& source, float t0) {
  using Detail = DetailActions<B>;
  using T = TableActions<B>;
  if (const char* missing = missing_action<B>(letter))
    Fatal("%s", missing);
  switch (letter) {
  case 'c':
    Detail::change_order(list, source, t0);
    return;
  case 'd':
    Detail::convert(list, source, t0);
    return;
  case 'f':
    Detail::fglm_map(list, source, t0);
    return;
  case 'M':
    Detail::normal_forms(list, source, t0);
    return;
  case 'l':
    Detail::triangular(list, source, t0);
    return;
  case 'h':
    T::homogenise(list);
    return;
  case 'p':
    T::hilbert(list);
    return;
  case 's':
    T::save(list);
    return;
  case 'C':
    T::compact(list);
    return;
  case 'D':
    T::decompose(list, t0);
    return;
  case 'G':
    T::useful_part(list);
    return;
  case 'H':
    T::hilbert_include(list);
    return;
  case 'I':
    T::intersect(list, source);
    return;
  case 'L':
    T::log_analysis(list, t0);
    return;
  case 'N':
    T::factor(list);
    return;
  case 'P':
    T::useless_part(list);
    return;
  case 'R':
    T::real_roots(list);
    return;
  case 'S':
    T::squarefree(list);
    return;
  case 'U':
    T::unform(list);
    return;
  case 'V':
    T::mult_z(list);
    return;
  case 'W':
    T::nbody(list);
    return;
  case 'Z':
    T::matrix(list, source);
    return;
  default:
    Output("Unknown type %c of file!\n", static_cast<char>(letter));
    return;
  }
}

template void run_action<IntServer>(unsigned, IntServer::L&, String_or_File&, float);
template void run_action<ModpServer>(unsigned, ModpServer::L&, String_or_File&, float);
template const char* missing_action<IntServer>(unsigned);
template const char* missing_action<ModpServer>(unsigned);

} // namespace qov::server
