// The detailed actions of the servers: change of order (c), conversions (d), normal forms along
// a second list (f), normal forms modulo a list (M) and triangular decomposition (l).
#include "server/actions_detail.h"

#include "algorithms/lextri.h"
#include "algorithms/ntl_export.h"
#include "algorithms/shape.h"
#include "server/lexer.h"
#include "server/parser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qov::server {
namespace {

template <class B> using Fam = typename B::Family;
template <class B> using Poly = typename Fam<B>::Node*;

template <class B> void make_monic(typename B::L l) {
  for (; l; l = l->next)
    l->element = qov::fam::monic<Fam<B>>(l->element);
}

/// Every polynomial followed by its derivatives of order 1 to k by the first variable, each
/// consed in turn: the blocks come out in reverse order, each from its k-th derivative down.
template <class B> typename B::L with_derivatives(typename B::L l, int k) {
  using F = Fam<B>;
  typename B::L out = nullptr;
  for (; l; l = l->next) {
    Poly<B> previous = l->element;
    out = qov::fam::cons<F>(previous, out);
    for (int order = 1; order <= k; ++order) {
      previous = qov::fam::differentiate_d<F>(qov::fam::copy<F>(previous), 0);
      out = qov::fam::cons<F>(previous, out);
    }
  }
  return out;
}

/// The elements 7 to 20 and 38 of the reversed list (the input's order, as read), in that
/// order; a position past the end gives the zero polynomial.
template <class B> typename B::L robot_selection(typename B::L l) {
  using F = Fam<B>;
  static constexpr int kPositions[] = {38, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 0};
  const typename B::L reversed = qov::fam::reverse<F>(l);
  typename B::L out = nullptr;
  for (const int* i = kPositions; *i != 0; ++i)
    out = qov::fam::cons<F>(qov::fam::elt(reversed, *i), out);
  return out;
}

constexpr const char* kHashLine =
    "############################################################################";
static_assert(std::char_traits<char>::length(kHashLine) == 76);

/// The record key: the name cut before its last '.', a '.' of a directory part included.
std::string record_key(const char* name) {
  std::string key = name ? name : "";
  if (const std::size_t dot = key.rfind('.'); dot != std::string::npos)
    key.erase(dot);
  return key;
}

/// A new file "output.XXXXXX" in $TMPDIR (else P_tmpdir), made exclusively with mode 0600:
/// never a fixed name in a shared directory. Its name goes to name.
FILE* new_output_file(std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  if (!dir || !*dir)
    dir = P_tmpdir;
  name = std::string(dir) + "/output.XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0)
    Fatal("Cannot create a file from %s\n", name.c_str());
  FILE* file = fdopen(fd, "w");
  if (!file)
    Fatal("Cannot write the file %s\n", name.c_str());
  return file;
}

/// The benchmark record of -Vennel: the sorted input as the basis of a record keyed by the
/// input's name.
template <class B> void benchmark_record(typename B::L& list) {
  using R = Run<B>;
  const char* file = R::options().file_name ? R::options().file_name : "";
  const std::string key = record_key(file);
  list = by_leading<Fam<B>>(list);
  Output("%s\n# Record '%s' of table 'INTPS'\n", kHashLine, key.c_str());
  Output("<Type>      INTPS                          </Type>\n");
  Output("<Key>       %s                  </Key>\n", key.c_str());
  Output("\n");
  Output("<basis>\n");
  R::display(list);
  R::label("\n");
  Output("</basis>\n");
  Output("<vars> [");
  B::vars();
  Output("]\n\n </vars>\n");
  Output("\n");
  Output("<dlist>     </dlist>\n");
  Output("<llist>     </llist>\n");
  Output("\n");
  Output("\n");
  Output("<Comment>   Generated automatically with Wz.\n");
  Output("%s\n", Lexer<B>::record_comment(-1));
  Output("</Comment>\n");
  Output("\n");
  Output("<Version>   %cId:%c </Version>\n", '$', '$');
  Output("<ChangeLog> ");
  std::fflush(log_output);
  show_date(log_output);
  Output("record created automatically from the file %s ", file);
  Output("</ChangeLog>\n");
  Output("<PERSON>    serveur </PERSON>\n");
  Output("<Date>      ");
  std::fflush(log_output);
  show_date(log_output);
  Output("                   </Date>\n");
  Output("  \n");
  Output("# End of record '%s' of table 'INTPS'\n", key.c_str());
  Output("%s\n", kHashLine);
}

/// Under -pipe, whatever -nooutput says, the change of ordering's header: over its
/// lexicographic basis "[GB, Lexp]", over what is none "[NONE]", without a blank line after it.
template <class B> void order_header(bool lexicographic_basis) {
  Run<B>::header({lexicographic_basis ? "GB, Lexp" : "NONE", false, "", true}, true);
}

/// Whether a list of the change of ordering in shape position is the lexicographic basis of the
/// ideal: the list {1} of the unit ideal, or the minimal polynomial with every coordinate, one
/// member per variable. Fewer members (a minimal polynomial alone, or no coordinate for a
/// variable that is no standard monomial) are not.
bool lexicographic_basis(List_DMP__BigLexp__VGF lex, unsigned n) {
  unsigned count = 0;
  for (List_DMP__BigLexp__VGF c = lex; c; c = c->next)
    ++count;
  if (count == 1 && lex->element && qov::fam::BigLexpVgf::Exp::is_one(lex->element->exp()))
    return true;
  return count == n;
}

/// The change of ordering in shape position answers nothing where a prime gave no shape basis
/// (no shape position, or a bad prime): that ends the run, before the header.
void refuse_failed_prime() {
  const qov::ordering::Outcome outcome = qov::ordering::last_outcome();
  if (outcome.bad_prime)
    Fatal("Change of ordering failed modulo %u (a bad prime, or no shape position): -fglm "
          "computes the lexicographic basis without shape position\n",
          VGF::_prime[outcome.prime_index]);
}

} // namespace

template <class B> void DetailActions<B>::change_order(List& list, String_or_File& source, float) {
  using R = Run<B>;
  if constexpr (B::kPrimeField) {
    order_header<B>(true);
    (void)list;
    (void)source;
  } else {
    // Every refusal comes before the header, which heads an answer. The list is taken as a
    // degree basis: one that is not would give another lexicographic basis. The check costs
    // about one basis computation; -nocheck leaves it out. The entries of the change of
    // ordering refuse a list that is not zero-dimensional.
    if (want_check_basis != 0 && !R::is_groebner_basis(list, kStoppedChangeOfOrder))
      Fatal("The change of ordering (-fglm, -change and their variants) needs a Groebner basis "
            "of the degree order: this input is not one (compute its basis first)\n");
    if (!B::zero_dimensional(list))
      Fatal(" not a zero dimensinal system\n");
    const BuildFlags& o = R::options();
    // Only a lexicographic basis is headed GB: the matrix export, the NTL export, the staircase
    // and a minimal polynomial alone claim nothing.
    if (o.want_fglm_matrix) {
      order_header<B>(false);
      generate_Mult_by_xn__BigDexp__VGF(list);
      return;
    }
    if (o.want_fglm_ntl) {
      const List constants = needed_list(source, "list of the constant");
      const List quadrics = needed_list(source, "list of the quadrics", "the list of the constant");
      if (!constants || !constants->element)
        Fatal("Action %c needs at least %u polynomials\n", 'c', 1u);
      order_header<B>(false);
      to_ntl_chg_order(qov::vgf::residues(constants->element->coef)[0], quadrics, list);
      return;
    }
    const unsigned n = Fam<B>::Exp::nvars();
    const int mode = o.want_fglm_compute_minpol;
    if (mode == -1 && o.want_staircase) {
      const List stairs = staircase__BigDexp__VGF(list);
      order_header<B>(false);
      fortran_List_DMP__BigDexp__VGF(stairs);
      return;
    }
    set_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(n, 0, 0);
    if (mode == -3 && !want_output) {
      // Without output the sparse FGLM prints the first prime's results itself.
      order_header<B>(true);
      fortran_List_DMP__BigLexp__VGF(compute_C_Mult_by_xi__BigDexp__VGF(list, -3, 1, 0, -1));
    } else {
      List_DMP__BigLexp__VGF lex =
          mode == -1   ? degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(list)
          : mode == -2 ? compute_C_Mult_by_xn__BigDexp__VGF(list)
          : mode == -3 ? compute_C_Mult_by_xi__BigDexp__VGF(list, -3, 1, 1, -1)
                       : compute_C_Mult_by_xi__BigDexp__VGF(list, mode, 0, 1, -1);
      qov::ordering::refuse_interrupted_change();
      if (mode != -1)
        refuse_failed_prime();
      order_header<B>(mode == -1 || lexicographic_basis(lex, n));
      fortran_List_DMP__BigLexp__VGF(lex);
      if (mode != -1 && o.want_fglm_prepare_ntl)
        Fortran << "[" << VGF::_prime[0] << "]\n";
    }
    if (want_output) {
      R::label(o.end_of_math);
      R::label("\n");
    }
  }
}

template <class B> void DetailActions<B>::convert(List& list, String_or_File&, float) {
  using R = Run<B>;
  const BuildFlags& o = R::options();
  if (o.want_stats_coefs) {
    Output("#C Stat size coefs: ");
    for (List c = list; c; c = c->next)
      Output("%u ", static_cast<unsigned>(size(c->element)));
    Output("\n");
  }
  if (o.want_symmetric) {
    for (List c = list; c; c = c->next)
      c->element = qov::fam::tosym_d<Fam<B>>(c->element);
  } else if (o.want_problem) {
    list = problem1(list);
  }
  if (const int v = state_of<B>.parser.want_eval_var_one; v >= 0)
    list = qov::fam::eval_var_one_list_d<Fam<B>>(list, v);
  if (want_differentiate_output > 0)
    list = with_derivatives<B>(list, want_differentiate_output);

  if (want_kelpo_output && want_output) {
    B::kelpo_ring();
  } else if (want_vennel_output && want_pipe) {
    benchmark_record<B>(list);
  } else if (want_kronecker_output && want_pipe) {
    Output("AttachSpec(\"/usr/local/kronecker/spec\");\nR<");
    B::vars();
    Output(">:=BlackboxPolynomialAlgebra(Rationals(),%d);\n", static_cast<int>(B::declared_vars()));
    B::assign_vars();
    Output("time GR:=GeometricSolve(");
    Fortran << list;
    Output(");\nDegreeGR(GR);\nDimensionGR(GR);\nquit;\n");
  } else if (want_magma1_output && want_pipe) {
    Output("P<");
    B::vars();
    Output(">:=PolynomialRing(RationalField(),%d);\n", static_cast<int>(B::declared_vars()));
    Output("I:=ideal<P|");
    Fortran << list;
    Output(">;\ntime Q,P:=PrimaryDecomposition(I);\n");
    Output("P;\nquit;\n");
  } else {
    if (o.want_ntl_output) {
      B::ntl_header();
    } else if (want_pipe) {
      R::header_lines();
      Output("\n#%s\n", o.message_Qov);
    }
    if (o.want_robot_display) {
      Output("\n#C robot display by Wz\n\n");
      list = robot_selection<B>(list);
    }
    if (o.want_ntl_output) {
      qov::fam::ntl_dense<Fam<B>>(list);
    } else {
      R::display(list);
      R::label("\n");
    }
  }
}

template <class B> void DetailActions<B>::fglm_map(List& list, String_or_File& source, float) {
  using F = Fam<B>;
  make_monic<B>(list);
  Output("Lit dans le fichier texte une liste de  polynomes\n");
  const List second = needed_list(source, "list to reduce", "the input list", "fglm");
  Output("Map (techn. FGLM) normalform(.,Liste Reduction) sur la derniere liste\n");
  const float t3 = delay();
  // Each g whose leading monomial is a multiple x^q u of the previous multiplier u takes the
  // shift x^q r of the previous normal form r in its place (one product instead of a reduction).
  Poly<B> u = nullptr;
  Poly<B> r = nullptr;
  List out = nullptr;
  for (List c = second; c; c = c->next) {
    Poly<B> g = c->element;
    if (!g)
      continue;
    if (u && F::Exp::divides(g->exp(), u->exp())) {
      Poly<B> multiple = qov::fam::monom<F>(g->exp(), F::Coef::one(), nullptr);
      // The quotient exponent in a node of its own: g itself is left as it was read.
      Poly<B> shift = qov::fam::monom<F>(g->exp(), F::Coef::one(), nullptr);
      F::Exp::quotient(g->exp(), u->exp(), shift->exp());
      (void)qov::fam::TermPool<F>::give(u);
      u = multiple;
      // A zero previous form has a zero multiple.
      g = r ? qov::fam::copy_dec<F>(F::Coef::one(), shift->exp(), r) : nullptr;
      (void)qov::fam::TermPool<F>::give(shift);
    } else {
      Output("|");
      if (u)
        (void)qov::fam::TermPool<F>::give(u);
      u = qov::fam::monom<F>(g->exp(), F::Coef::one(), nullptr);
    }
    typename B::Coef m{};
    r = g ? B::normal_form(g, list, m) : nullptr;
    if (r) {
      out = qov::fam::cons<F>(r, out);
      Output("+");
    } else {
      Output("*");
    }
  }
  // Forms an interrupt cut short end the run before the time line, and no file is made.
  Run<B>::refuse_interrupted_forms();
  Output("Time %2f sec\n", static_cast<double>(delay() - t3));
  std::string name;
  FILE* file = new_output_file(name);
  Output("Affichage fortran dans fichier %s de Liste Reduction\n", name.c_str());
  Fortran_Print printer(file);
  printer << out;
  printer << "\n";
  if (std::fclose(file) != 0)
    Fatal("Cannot write the file %s\n", name.c_str());
}

template <class B> void DetailActions<B>::normal_forms(List& list, String_or_File& source, float) {
  using F = Fam<B>;
  using R = Run<B>;
  List reducers = nullptr;
  List targets = nullptr;
  if (poly_are_on_command_line) {
    const List given = Parser<B>::import_list(poly_are_on_command_line);
    reducers = want_exquo ? given : list;
    targets = want_exquo ? list : given;
  } else {
    reducers = needed_list(source, "list to reduce by", "the input list", "Map");
    targets = list;
  }
  // After the lists are read: a list refused ends the run before any output.
  Run<B>::header(Run<B>::properties(ListIs::kNoBasis), true);
  make_monic<B>(reducers);
  const char* end = R::options().end_of_math;
  typename B::Coef m{};
  if (want_by_product) {
    List cofactors = nullptr;
    for (List c = targets; c; c = c->next) {
      Poly<B> q = nullptr;
      Poly<B> rest = B::by_normal_form(c->element, reducers, m, q);
      if (want_exquo) {
        if (!rest)
          cofactors = qov::fam::cons<F>(q, cofactors);
      } else {
        c->element = rest;
        c->next = qov::fam::cons<F>(q, c->next);
        c = c->next;
      }
    }
    Fortran << (want_exquo ? cofactors : targets) << end << "\n";
  } else if (want_pseudonormalf) {
    // Every form is computed before the list is written: one an interrupt cut short ends the
    // run before it.
    std::vector<std::pair<Poly<B>, typename B::Coef>> forms;
    for (List c = targets; c; c = c->next) {
      Poly<B> nf = B::gc_normal_form(c->element, reducers, m);
      forms.emplace_back(nf, m);
    }
    R::refuse_interrupted_forms();
    Fortran << "[";
    for (std::size_t k = 0; k < forms.size(); ++k) {
      if (k != 0)
        Fortran << " , ";
      if (forms[k].first)
        Fortran << forms[k].first << "," << forms[k].second;
      else
        Fortran << "0,0";
    }
    Fortran << "]" << end << "\n";
  } else {
    List kept = nullptr;
    List* tail = &kept;
    for (List c = targets; c;) {
      List next = c->next;
      c->element = qov::fam::monic<F>(B::gc_normal_form(c->element, reducers, m));
      if (c->element) {
        *tail = c;
        tail = &c->next;
      } else {
        (void)qov::fam::Pool<F, typename F::List>::give(c);
      }
      c = next;
    }
    *tail = nullptr;
    R::refuse_interrupted_forms();
    Fortran << kept << end << "\n";
  }
}

template <class B> void DetailActions<B>::triangular(List& list, String_or_File&, float) {
  using R = Run<B>;
  if constexpr (B::kPrimeField) {
    const float t4 = delay();
    qov::lextri::refuse_zero_ideal(list);
    const qov::lextri::CutFileCounts files = qov::lextri::cut_file_counts();
    List_List_DMP__DRLDRL__GFC sets = decomp_step1_of_system(list, true);
    const float decomposed = delay();
    // The header says of the sets it stands for what every one of them is: those it prints,
    // and under -cut those written to cut files, each as its own file says.
    if (want_pipe) {
      const qov::lextri::SetFacts facts = qov::lextri::facts_of_sets(sets, files);
      R::header({qov::lextri::basis_word(facts.basis), facts.basis != qov::lextri::SetFacts::kNone,
                 facts.triangular ? ", TRIANG" : ""},
                true);
    }
    R::display_sets(sets);
    if (want_output) {
      R::label(R::options().end_of_math);
      R::label("\n");
    }
    const float shown = delay();
    if (!want_quiet)
      Output("                Serveur: %.2f sec\n", static_cast<double>(decomposed - t4));
    if (want_pipe2)
      Stderr("Time decomp %.2f sec + Time display %.2f sec\n", static_cast<double>(decomposed - t4),
             static_cast<double>(shown - decomposed));
  } else {
    (void)list;
  }
}

template <class B>
typename B::L DetailActions<B>::needed_list(String_or_File& source, const char* what,
                                            const char* after, const char* own) {
  if (source.kind == String_or_File::kClosed) {
    const char* name = Run<B>::options().file_name;
    Fatal("No %s follows the system of the message file %s: the lists after the input come from "
          "a text input\n",
          what, name && name[0] == '@' ? name + 1 : "");
  }
  const std::string absent = std::string("no ") + what + " follows " + after;
  const std::string alone = std::string("the ") + what + " that follows " + after +
                            " must be a bracketed list alone, with no header lines before it";
  // The header's own action command may stand where "#list" may; a save's ring must be the
  // run's, in which the input list was read.
  const char* header_action = state_of<B>.parser.input_action;
  const bool own_command = own && header_action && std::strcmp(own, header_action) == 0;
  return Parser<B>::parse_list(
      source, {absent.c_str(), alone.c_str(), own_command ? own : nullptr, {true, true, false}});
}

template struct DetailActions<IntServer>;
template struct DetailActions<ModpServer>;

} // namespace qov::server
