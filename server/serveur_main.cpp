// The servers' main program, once for both builds. Each build's own names are reached through
// its traits (build_traits.h); the actions other than the basis are in actions.cpp.
#include "server/serveur_main.h"

#include "algorithms/sucre_front.h"
#include "server/actions.h"
#include "server/command_line.h"
#include "server/header.h"
#include "server/input_files.h"
#include "server/parser.h"
#include "server/registry.h"
#include "server/serveur_run.h"
#include "server/whole_number.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace qov::server {
namespace {

constexpr const char* kUsage = "Usage: serveur <hostname> <socket number>\n";

/// Whether word is digits alone (a number, though perhaps out of range).
bool decimal_word(const char* word) {
  return word[0] != '\0' && std::strspn(word, "0123456789") == std::strlen(word);
}

/// The value of a decimal word from 1 to limit, or 0 when it is anything else.
long positive_decimal(const char* word, long limit) {
  return static_cast<long>(
      whole_number(word ? word : "", 1, static_cast<std::uint64_t>(limit)).value_or(0));
}

template <class B> struct Main : Run<B> {
  using Base = Run<B>;
  using I = typename B::Family;
  using List = typename B::L;
  using Base::can_change_order;
  using Base::display;
  using Base::finish;
  using Base::label;
  using Base::options;
  using Base::show;
  using Base::show_sets;
  using Base::want_to_save;

  /// The change of order of a zero-dimensional basis in n variables to the lexicographic order
  /// (integer build), shown, saved and timed.
  static void change_order(List basis, unsigned n) {
    set_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(n, 0, 0);
    want_to_save = 1;
    label("Output: ");
    const float t9 = delay();
    List_DMP__BigLexp__VGF lex =
        degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(basis);
    qov::ordering::refuse_interrupted_change();
    if (want_output) {
      // The pretty printer keeps its last lines until a flush.
      pretty_List_DMP__BigLexp__VGF(lex);
      Pretty.flush();
    }
    if (want_to_save)
      SaveFile<IntServer>::list<qov::fam::BigLexpVgf>(lex);
    label("\n");
    if (!want_quiet)
      Output("                Serveur: %.2f sec\n", static_cast<double>(delay() - t9));
  }

  /// Replays a channel: its messages through the dispatcher until QUIT. The blocking read of
  /// each message number is marked, so that SIGTERM ends the server there at once. A peer's
  /// channel (requests) carries one request per message, which begins once its number is read
  /// (Signals::request_begins: an interrupt from before it is forgotten); the replay of a
  /// message file is the run's input, one whole run, and keeps an interrupt for the run.
  static void replay(BUS& bus, bool requests = false) {
    for (Messages out = MSG_WZ_UNKNOWN; out != MSG_WZ_QUIT;) {
      Signals<B>::safe_point();
      Messages m = MSG_WZ_UNKNOWN;
      {
        WaitingForMessage waiting;
        bus >> m;
      }
      if (requests)
        Signals<B>::request_begins();
      Signals<B>::safe_point();
      (void)Dispatcher<B>::parse(bus, out, m);
    }
  }

  /// The input read whole and its ring settled: an elimination the ring cannot give ends the run
  /// here, before any output (Dispatcher::refuse_elimination); then Signals::input_read.
  static void input_read() {
    Dispatcher<B>::refuse_elimination();
    Signals<B>::input_read();
  }

  /// The input of a -file or sample run read whole (input_read): the prime-field build's run
  /// decomposes its basis, so a -cut that cannot give its cut files ends it here, before the
  /// basis, whatever the system (qov::lextri::refuse_invalid_cut, the decompositions' own check).
  static void decomposed_input_read() {
    input_read();
    if constexpr (B::kPrimeField)
      qov::lextri::refuse_invalid_cut();
  }

  /// The action letter 'b' refined by the options, first match wins.
  static unsigned refine(unsigned action) {
    const BuildFlags& o = options();
    const struct {
      bool on;
      unsigned action;
    } table[] = {
        {o.want_immediate_display != 0, 'd'},
        {want_log_display != 0, 'L'},
        {o.want_hilbert_include != 0, 'H'},
        {want_by_product != 0, 'M'},
        {want_ntl_factor != 0, 'N'},
        {o.want_robot_display != 0, 'Z'},
        {want_ntl_squarefree != 0, 'N'},
        {want_uspensky != 0, 'R'},
        {want_unrr != 0, 'U'},
        {want_multZ != 0, 'V'},
        {want_nbody != 0, 'W'},
        {want_prepare_generic != nullptr || want_prepare_shape != 0, 'G'},
        {want_prepare_useless != 0, 'P'},
        {want_map_normalForm != 0, 'M'},
        {o.want_decomp_step1 != 0, 'l'},
        {o.want_compute_change != 0, 'c'},
        {want_intersect != 0, 'I'},
        {want_map_fglm != 0, 'f'},
        {want_decomposition != 0, 'D'},
        {want_squarefreeform != 0, 'S'},
        {o.want_map_compact || o.want_map_canonic || o.want_map_orbit, 'C'},
    };
    for (const auto& row : table)
      if (row.on)
        return row.action;
    return action;
  }

  /// The text-file run of -read (a name beginning with '@' names a message file).
  [[noreturn]] static void text_file_run(const char* name) {
    Signals<B>::result_pending();
    List list = nullptr;
    unsigned action = 'b';
    // The actions that read further lists read them from here, after the input list; a
    // message file leaves no text, so its source stays closed and refuses them.
    FILE* stream = nullptr;
    String_or_File source{nullptr, nullptr, nullptr, String_or_File::kClosed, 1};
    if (name[0] == '@') {
      RBUS channel(Adopt{}, InputFiles<B>::open_message_file(name + 1));
      InputFiles<B>::check_message_file(channel, name + 1, std::string("-read ") + name,
                                        std::string("a text input is read with -read ") +
                                            (name + 1));
      {
        const InputReplay<B> input;
        replay(channel);
      }
      Dispatcher<B>::require_system(channel);
      // The run takes the list over: the dispatcher no longer holds it.
      list = Dispatcher<B>::take_basis();
    } else {
      stream = ouvrir(name, "r");
      InputFiles<B>::check_text_input(stream, name);
      source = String_or_File::from_file(stream);
      const HeaderShape header = HeaderReader<B>::init_header(source, name);
      action = header.action;
      state_of<B>.parser.input_action = header.command;
      // The header ends at its action command: a header line after it would not be read as
      // one. A save read as the list must agree with what the header declares.
      const std::string alone = std::string("the header ends at the action command #") +
                                header.command + ", on line " + std::to_string(header.line) +
                                ", and the input list follows it: write the header lines "
                                "before it";
      list = Parser<B>::parse_list(source, {"no list follows the header",
                                            alone.c_str(),
                                            nullptr,
                                            {header.declares_variables, header.declares_modulus,
                                             true, header.block_deferred}});
    }
    if (const char* extra = options().extra_pol) {
      const std::string text = std::string("[") + extra + "]";
      String_or_File extra_source = String_or_File::from_string(text.c_str());
      list = qov::fam::Pool<I, typename I::List>::append(list, Parser<B>::parse_list(extra_source));
    }
    input_read();
    const float t0 = delay();
    if (action == 'b')
      action = refine(action);
    if (want_homog)
      list = Base::homogenised(list);
    Signals<B>::safe_point();
    if (action == 'b')
      action_b(list, t0);
    else
      run_action<B>(action, list, source, t0);
    if (stream)
      (void)fermer(stream); // reaps the gzip child of a compressed input
    finish();
  }

  static void action_b(List list, float t0) {
    const bool pretended = options().want_pretend_gbasis != 0;
    list = Base::basis_of(list, pretended);
    // A basis an interrupt (SIGUSR1) stopped is partial: its header does not say GB, and what
    // would start from it as if whole (the forms of -gbasis-NF, the list -eval-one evaluates)
    // ends the run here, before any output.
    const bool stopped = Base::stopped();
    const int evaluated = state_of<B>.parser.want_eval_var_one;
    Base::refuse_stopped(poly_are_on_command_line != nullptr, kStoppedFormsBasis);
    Base::refuse_stopped(evaluated >= 0, kStoppedEvaluation);
    Base::refuse_cut(poly_are_on_command_line != nullptr || evaluated >= 0);
    const float t1 = delay();
    Signals<B>::safe_point();
    want_to_save = 1;
    // The forms of -gbasis-NF come before the header: a refusal of their polynomials ends the
    // run before any output, and so do forms an interrupt cut short.
    List result = list;
    if (poly_are_on_command_line) {
      result = nullptr;
      for (List c = Parser<B>::import_list(poly_are_on_command_line); c; c = c->next) {
        typename B::Coef m{};
        auto* form = B::gc_normal_form(c->element, list, m);
        result = qov::fam::cons<typename B::Family>(qov::fam::constant<I>(m), result);
        result = qov::fam::cons<typename B::Family>(form, result);
      }
      Base::refuse_interrupted_forms();
    }
    // The forms, the list -eval-one evaluates and a list the display cuts are no basis: their
    // header claims none, and the basis's dimension line does not head them.
    const bool another_list = poly_are_on_command_line != nullptr || evaluated >= 0;
    Base::basis_header(list, Base::basis_heads(list, stopped, pretended, another_list), true);
    if (evaluated >= 0)
      result = qov::fam::eval_var_one_list_d<I>(result, evaluated);
    if (want_quiet) {
      display(result);
      if (want_output) {
        label(options().end_of_math);
        label("\n");
      }
    } else {
      label("Output: ");
      display(result);
      label("\n");
    }
    Output(B::kTimeLine, static_cast<double>(t1 - t0));
    Output("(Buchberger)\n");
    if constexpr (B::kPrimeField) {
      if (options().want_decomp_step1 && B::dim_of_basis() >= 0) {
        const float t2 = delay();
        List_List_DMP__DRLDRL__GFC sets = decomp_step1(result);
        show_sets(sets);
        Output("#C Serveur: %.2f sec\n", static_cast<double>(delay() - t2));
      }
    }
  }

  /// The -file run: the replay of a message file, then the basis of the list that follows its
  /// QUIT (or the last basis, for a change of order or a decomposition).
  [[noreturn]] static void message_file_run(const char* name) {
    Signals<B>::result_pending();
    RBUS channel(name);
    {
      const InputReplay<B> input;
      replay(channel);
    }
    Messages m = MSG_WZ_UNKNOWN;
    channel >> m;
    List basis = nullptr;
    if (m == MSG_WZ_CHANGE || m == MSG_WZ_LEXTRI) {
      decomposed_input_read();
      // The basis the replay kept, with its record: one an interrupt stopped or the loop cut
      // starts nothing (after_basis); -diff's derivatives are not part of it.
      basis = Dispatcher<B>::take_computed_basis();
    } else {
      List input = by_leading<I>(qov::fam::read_list<I>(channel));
      decomposed_input_read();
      show_whole("Input: ", input);
      Signals<B>::safe_point();
      const float t5 = delay();
      const bool pretended = options().want_pretend_gbasis != 0;
      basis = whole_basis_of(input, pretended);
      const float t6 = delay();
      Signals<B>::safe_point();
      const float extra = aux_cpu;
      aux_cpu = 0;
      want_to_save = 1;
      const auto heads =
          Base::basis_heads(basis, Base::stopped(), pretended, want_differentiate_output != 0);
      show_basis(basis);
      if (!want_quiet)
        Output("       Nb sol: %s Sp dim: %u Serveur: %.2f sec\n",
               qov::sugar::dimension_text<I>().c_str(), Base::sparse_dimension(basis),
               static_cast<double>(t6 - t5 + extra));
      Base::basis_header(basis, heads, false);
      if (options().want_statistics)
        Signals<B>::display_stats(basis);
    }
    after_basis(basis, I::Exp::nvars(), true);
    finish();
  }

  /// The basis of a -file or sample run's input (taken), without the derivatives of -diff: the
  /// steps after it start from the basis, and only the display puts them in front (show_basis).
  static List whole_basis_of(List input, bool pretended) {
    const qov::rt::FlagScope basis_alone(want_differentiate_output, 0);
    return Base::basis_of(input, pretended);
  }

  /// Shows the copy (taken) under text, then gives it back whole: the display cuts the list it
  /// shows in place (-last keeps the last cell; -head, whose tails are given back first).
  static void show_copy(const char* text, List copy) {
    if (want_head && want_output)
      for (List c = copy; c; c = c->next)
        if (c->element) {
          qov::fam::TermPool<I>::give_chain(c->element->next);
          c->element->next = nullptr;
        }
    List cells = copy;
    show(text, copy);
    qov::fam::kill_all_list<I>(cells);
  }

  /// Shows l under text as the display shows it, and leaves l whole for the basis and the steps
  /// after it: a list the display cuts (-last, -head) is shown from a copy.
  static void show_whole(const char* text, List l) {
    if (Base::display_changes(l))
      show_copy(text, qov::fam::copy_list<I>(l));
    else
      show(text, l);
  }

  /// The "Output: " of a -file or sample run's basis, which is also the list the display saves:
  /// under -diff the derivatives in front of a copy of it.
  static void show_basis(List basis) {
    if (want_differentiate_output == 0)
      show_whole("Output: ", basis);
    else
      show_copy("Output: ", qov::sucre::derivatives_in_front<I>(qov::fam::copy_list<I>(basis)));
  }

  /// What follows the basis of a -file or sample run: the triangular decomposition of a basis
  /// with finitely many solutions (prime-field build), or under -change the change of order of a
  /// zero-dimensional one (integer build; a -file run exports the multiplication matrix instead
  /// under -fglm-matrix, with matrix_export). Neither starts from a basis that an interrupt
  /// stopped, which cannot tell its own dimension: the run ends there. Nor from one the loop
  /// cut: the decomposition, which no option asks for, is left out; the change of order ends
  /// the run.
  static void after_basis(List basis, unsigned n, bool matrix_export) {
    if constexpr (B::kPrimeField) {
      Base::refuse_stopped(true, kStoppedDecomposition);
      if (!Base::cut() && Base::finitely_many_solutions(basis))
        decompose(basis);
    } else if (options().want_compute_change) {
      Base::refuse_stopped(true, kStoppedChangeOfOrder);
      Base::refuse_cut(true);
      if (!can_change_order(basis))
        return;
      if (matrix_export && options().want_fglm_matrix)
        generate_Mult_by_xn__BigDexp__VGF(basis);
      else
        change_order(basis, n);
    }
  }

  /// The triangular decomposition after a basis (prime-field build): of the whole basis, which
  /// the options that cut a basis may not have left; the unit ideal has no component. Its sets
  /// go to cut files under -cut with -pipe, as in the text-file run: -cut alone refuses a system
  /// with solutions, where the answer would be [].
  static void decompose(List basis) {
    const float t = delay();
    List_List_DMP__DRLDRL__GFC sets = decomp_step1_of_system(basis, true);
    want_to_save = 1;
    label("Output: ");
    show_sets(sets);
    if (!want_quiet)
      Output("                Serveur: %.2f sec\n", static_cast<double>(delay() - t));
  }

  /// The -test run: the replay of a message file and one more message number.
  [[noreturn]] static void replay_run(const char* name) {
    RBUS channel(name);
    {
      const InputReplay<B> input;
      replay(channel);
    }
    Messages m = MSG_WZ_UNKNOWN;
    channel >> m;
    Signals<B>::input_read();
    finish();
  }

  /// The built-in sample run on the word argv[1] (a positive decimal number of variables; a
  /// word that is no number is left over, and named). Under -var its ring is the one a -read of
  /// the system's names gives.
  [[noreturn]] static void sample_run(char** argv) {
    const char* word = argv[1];
    if (!decimal_word(word))
      CommandLine<B>::refuse_leftover(2, argv);
    const long k = positive_decimal(word, INT_MAX);
    if (k == 0)
      Fatal("%s", kUsage);
    const int n = static_cast<int>(k);
    // Under -var the ring is the one a -read of the system's names gives: they come behind.
    const std::uint32_t first = Registry<B>::sample_variables(static_cast<unsigned>(n));
    const unsigned ring = static_cast<unsigned>(n) + first;
    if constexpr (B::kPrimeField)
      refuse_long_block(ring, "the sample system");
    B::set_sucre(ring, B::run_block());
    B::sample_coefficients();
    if (want_random_input)
      qov::fam::random_list<I>(options().want_random_deg, options().want_random_dim);
    const bool h = want_homog != 0;
    List input = options().want_bin_sample   ? qov::fam::binary_list<I>(n, h, first)
                 : options().want_kat_sample ? qov::fam::katsura_list<I>(n, h, first)
                                             : qov::fam::cyclic_list<I>(n, h, first);
    input = by_leading<I>(input);
    decomposed_input_read();
    show_whole("Input: ", input);
    Signals<B>::safe_point();
    const float t7 = delay();
    List basis = whole_basis_of(input, false);
    const float t8 = delay();
    Signals<B>::safe_point();
    want_to_save = 1;
    const auto heads =
        Base::basis_heads(basis, Base::stopped(), false, want_differentiate_output != 0);
    show_basis(basis);
    if (!want_quiet)
      Output("       Nb sol: %s Sp dim: %u Serveur: %.2f sec + %.2f sec\n",
             qov::sugar::dimension_text<I>().c_str(), Base::sparse_dimension(basis),
             static_cast<double>(t8 - t7), static_cast<double>(aux_cpu));
    if (options().want_statistics)
      Signals<B>::display_stats(basis);
    Base::basis_header(basis, heads, false);
    aux_cpu = 0;
    after_basis(basis, ring, false);
    finish();
  }

  [[noreturn]] static void run(int argc, char** argv) {
    human_user = 0;
    Fortran.stream = stdout;
    wz_stderr = stderr;
    Signals<B>::install();
    char* program = argv[0];
    bool help_seen = false;
    while (argc > 1 && argv[1][0] == '-') {
      help_seen = help_seen || std::strncmp(argv[1], "-help", 5) == 0;
      flags_of_build(argc, argv);
    }
    Signals<B>::record_log();
    refuse_missing_action(argc);
    refuse_leftover_words(argc, argv);
    set_WZHOME(program);
    init_admin();
    init_pretty();
    B::init_packages();
    // A message file without set-up messages (a -save file) is read in this shape.
    B::set_sucre(4, B::kStartBlock); // until the input declares its own
    axiom_output = log_output;
    Fortran.stream = log_output;
    Kelpo.stream = log_output;

    if (options().want_read_file)
      text_file_run(options().file_name);
    if (options().want_file_sample)
      message_file_run(options().file_name);
    if (options().want_test) {
      if (argc != 2)
        Fatal("%s", kUsage);
      replay_run(argv[1]);
    }
    if (argc == 1) {
      if (help_seen)
        finish();
      Fatal("%s", kUsage);
    }
    if (argc == 2)
      sample_run(argv);
    if (argc == 3) {
      if (!decimal_word(argv[2]))
        CommandLine<B>::refuse_leftover(3, argv);
      client_run(argv[1], argv[2]);
    }
    Fatal("%s", kUsage);
  }

  /// An option that asks for an action this build does not have ends a run that takes its
  /// action from the options (the -read, -file and sample runs) before any output; a replay and
  /// a client run, whose messages choose, only warn. argc counts the words left.
  static void refuse_missing_action(int argc) {
    const bool asked = B::kPrimeField ? options().want_compute_change != 0
                                      : options().want_decomp_step1 != 0 || want_decomposition != 0;
    if (!asked)
      return;
    const char* missing = missing_action<B>(B::kPrimeField ? 'c' : 'l');
    const BuildFlags& o = options();
    if (o.want_read_file || o.want_file_sample || (!o.want_test && argc == 2))
      Fatal("%s", missing);
    Warning("%s", missing);
  }

  /// Words that the run chosen would not read end it before any output, named: every word beside
  /// a -read or -file input, every word after the message file of -test, and three or more words
  /// (one word is a sample run's number, two a client's host and port). argc counts the words
  /// left.
  static void refuse_leftover_words(int argc, char** argv) {
    const BuildFlags& o = options();
    if (o.want_read_file || o.want_file_sample) {
      if (argc > 1)
        CommandLine<B>::refuse_leftover(argc, argv, o.want_read_file ? "-read" : "-file",
                                        o.file_name);
      return;
    }
    if (o.want_test) {
      if (argc > 2)
        CommandLine<B>::refuse_leftover(argc - 1, argv + 1, "-test", argv[1]);
      return;
    }
    if (argc > 3)
      CommandLine<B>::refuse_leftover(argc, argv);
  }

  /// The client run: the messages of the controlling process at host, port.
  [[noreturn]] static void client_run(const char* host, const char* port) {
    const long number = positive_decimal(port, 65535);
    if (number == 0)
      Fatal("%s", kUsage);
    std::signal(SIGTSTP, SIG_IGN);
    BUS channel(static_cast<int>(number), host);
    replay(channel, true);
    channel.kill();
    finish();
  }

  static void flags_of_build(int& argc, char**& argv) {
    if constexpr (B::kPrimeField)
      modp_build::flags(argc, argv);
    else
      int_build::flags(argc, argv);
  }
};

} // namespace
} // namespace qov::server

extern "C" void Wz_int_Wz_main(int argc, char** argv) {
  qov::server::Main<qov::server::IntServer>::run(argc, argv);
}
extern "C" void Wz_Wz_main(int argc, char** argv) {
  qov::server::Main<qov::server::ModpServer>::run(argc, argv);
}
