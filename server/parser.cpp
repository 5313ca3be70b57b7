// The polynomial and list readers, written once for both builds.
#include "server/parser.h"

#include "domains/text_source.h"
#include "families/family.h"
#include "families/io_traits.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "server/dispatcher.h"
#include "server/header.h"
#include "server/input_files.h"
#include "server/lexer.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qov::server {
namespace {

/// The '#modulo <...>' buffer of get_token: a modulus met inside a list is read and not used.
template <class B> unsigned long g_primes[kMaxModulusPrimes];

/// Adds t to r unless its coefficient is zero in every residue (a "0" factor), which would put a
/// zero term into the sum.
template <class I> typename I::Node* add_term(typename I::Node* t, typename I::Node* r) {
  if (I::Coef::is_zero(t->coef)) {
    (void)qov::fam::TermPool<I>::give(t);
    return r;
  }
  return qov::fam::add_dd<I>(t, r);
}

/// The exponent bound of the family's lanes: 2^7 in the prime-field domain, 2^15 in the others.
template <class I> constexpr std::uint64_t exponent_limit() {
  if constexpr (std::is_same_v<typename I::Exp, qov::fam::DrldrlExp>)
    return qov::wz::kLimitDRLDRL;
  else
    return qov::wz::kLimitBigDexp;
}

/// x_index^exponent into t: the exponent adds to what t has of that variable, through the
/// domain's checked store (a block degree at the lane limit is that store's fatal error). An
/// exponent at the limit is refused here, with the name and the line the store does not know.
template <class B>
void raise(typename B::Family::Node* t, unsigned index, unsigned exponent, unsigned line) {
  using I = typename B::Family;
  const std::uint32_t n = I::Exp::nvars();
  if (index >= n)
    Fatal("parse_%s: no variable x%u in a domain of %u variables\n", I::kNames.family, index, n);
  const std::uint64_t sum = std::uint64_t{I::Exp::get(t->exp(), index)} + exponent;
  if (sum >= exponent_limit<I>()) {
    const char* name = B::names()[index];
    Fatal("The exponent %llu of the variable %s is too large: this build takes exponents below "
          "%llu, line %u\n",
          static_cast<unsigned long long>(sum), name ? name : "?",
          static_cast<unsigned long long>(exponent_limit<I>()), line);
  }
  I::Exp::put(t->exp(), static_cast<std::uint32_t>(sum), index);
}

/// What joins a parenthesised group to its neighbours in the term it stands in.
enum class Join { none, product, power, negation };

[[noreturn]] void refuse_group(Join join, unsigned line) {
  if (join == Join::power)
    Fatal("Parentheses are not expanded: write the power of the parenthesised terms expanded, "
          "line %u\n",
          line);
  if (join == Join::negation)
    Fatal("Parentheses are not expanded: write the parenthesised terms after '-' with their "
          "signs changed, line %u\n",
          line);
  Fatal("Parentheses are not expanded: write the product with the parenthesised terms "
        "expanded, line %u\n",
        line);
}

[[noreturn]] void refuse_unbalanced(bool opening, unsigned line) {
  if (opening)
    Fatal("Unbalanced parentheses: a '(' is not closed before the end of its item, line %u\n",
          line);
  Fatal("Unbalanced parentheses: a ')' closes no '(', line %u\n", line);
}

/// The parenthesised groups of one item. The reader leaves parentheses out, and a sign always
/// ends a term and starts another; that reads what was written unless a group holding such a
/// sign is joined to its neighbours: a factor, '*' or a group before its '(' or after its ')',
/// a '-' before its '(', an exponent after its ')'. Such an item is refused, since it would be
/// read as another polynomial. A group around one term, or a sum among the item's terms, reads
/// as before. Parentheses that do not pair within the item are refused too: with them left out
/// nothing tells what was meant.
class Groups {
public:
  /// A '(': term tells whether a term has begun, previous is the reader's previous token, star
  /// whether a '*' came after it.
  void open(bool term, int previous, bool star) {
    Join join = Join::none;
    if (star || (term && previous != '+' && previous != '-'))
      join = Join::product;
    else if (term && previous == '-')
      join = Join::negation;
    open_.push_back({join, false});
  }
  void close(unsigned line) {
    if (open_.empty())
      refuse_unbalanced(false, line);
    closed_terms_ = open_.back().terms;
    open_.pop_back();
  }
  /// The end of the item: every group must be closed.
  void end(unsigned line) const {
    if (!open_.empty())
      refuse_unbalanced(true, line);
  }
  /// A sign that ends the current term and starts another: every open group holds it.
  void new_term(unsigned line) {
    for (auto g = open_.rbegin(); g != open_.rend(); ++g)
      if (g->join != Join::none)
        refuse_group(g->join, line);
    for (Group& g : open_)
      g.terms = true;
  }
  /// Every token but ')' (which may close the enclosing group as well): the token after a group
  /// of several terms must not multiply it or raise it to a power.
  void next(int token, unsigned line) {
    if (!std::exchange(closed_terms_, false))
      return;
    if (token == kExponentToken)
      refuse_group(Join::power, line);
    if (token == kNumberToken || token == kInverseToken || token == kVariableToken ||
        token == '*' || token == '(')
      refuse_group(Join::product, line);
  }

private:
  struct Group {
    Join join;
    bool terms; ///< a sign inside ended a term
  };
  std::vector<Group> open_;
  bool closed_terms_ = false; ///< the last token closed a group of several terms
};

/// A sign that the reader would take for another polynomial than the one written: right after
/// '*' it starts a new term (x*-y reads as x - y, 2*-3*x as 2 - 3*x), and right after '-' the
/// '-' leaves a term -1 behind (x-+y reads as x + y - 1, x - -y as x - 1 - y). Fatal, naming the
/// line; '+' before a sign ("+-", "++") reads as meant and passes.
void refuse_sign(int token, int previous, bool after_star, unsigned line) {
  if (after_star)
    Fatal("A sign right after '*' starts a new term (x*-y reads as x - y): write the sign in "
          "front of the term, line %u\n",
          line);
  if (previous == '-')
    Fatal("The signs %s in a row leave a term -1 behind (x-+y reads as x + y - 1): write one "
          "sign, line %u\n",
          token == '+' ? "-+" : "- -", line);
}

/// A term that is only a sign at the end of its item: read as the term 1 (x^2- as x^2 - 1, a
/// lone '-' as -1).
[[noreturn]] void refuse_lone_sign(unsigned line) {
  Fatal("A sign with no term after it would read as a term 1 (x^2- as x^2 - 1): write the term, "
        "line %u\n",
        line);
}

/// "#read" before a list: the list is the basis that replaying the channel leaves behind, a
/// copy of it so that the caller may take it over. A channel that did not open was reported by
/// the opener: in a text source from a channel the read then gives the empty list and the
/// server goes on (but in a replay that is the run's input, where it ends the run:
/// Dispatcher::refused); elsewhere it ends the run, as does a file that holds no system
/// (Dispatcher::require_system). A read nested too deep is skipped the same way. The replay of
/// a "#read" in the run's own text is the run's input (InputReplay). In a run
/// whose header put the auxiliary variable of intersection and quotient in front, a replay is
/// refused: its messages set their own ring, without that variable. The replay keeps what keep
/// names of the run's ring (KeptRing).
template <class B>
typename B::Family::List* replay_read_channel(bool from_channel, unsigned line,
                                              const RingToKeep& keep) {
  using Reader = std::unique_ptr<qov::rt::NamedReader>;
  const Reader channel(std::exchange(state_of<B>.parser.read_from_txt, nullptr));
  BUS* bus = channel ? channel->bus() : nullptr;
  if (!bus) {
    if (from_channel) {
      Dispatcher<B>::refused("a #read");
      return nullptr;
    }
    Fatal("#read: no message file to replay\n");
  }
  if (!from_channel && state_of<B>.registry.auxiliary_first)
    Fatal("Intersection and quotient put an auxiliary variable in front of the input's, and "
          "#read replays a message file that sets a ring of its own, without it: write the list "
          "in the input (a run with -read @FILE prints a basis of it), line %u\n",
          line);
  if (!Dispatcher<B>::may_nest("#read")) {
    Dispatcher<B>::refused("a #read");
    return nullptr;
  }
  if (!from_channel) {
    const char* name = state_of<B>.parser.read_name;
    InputFiles<B>::check_message_file(
        *bus, name, "#read " + std::string(name) + " at line " + std::to_string(line),
        "write the list in the input, or give the file with -read " + std::string(name));
  }
  {
    const InputReplay<B> input(!from_channel);
    const qov::fam::CheckedLoad load("#read " + std::string(state_of<B>.parser.read_name) +
                                     " at line " + std::to_string(line));
    if (keep.any()) {
      const KeptRing<B> kept(keep, state_of<B>.parser.read_name, line);
      Dispatcher<B>::replay(*bus);
    } else {
      Dispatcher<B>::replay(*bus);
    }
  }
  if (!from_channel)
    Dispatcher<B>::require_system(*bus);
  return qov::fam::copy_list<typename B::Family>(dispatch_state<B>.memo_last_Groebner);
}

/// After the first list of a list of lists ([[...], ...]), whose reading stops at that list's
/// ']': only the outer ']' (or the end of input) may follow, and it is left unread. A second list
/// would be dropped without a word, so it is fatal, naming the lines.
template <class B> void refuse_more_lists(String_or_File& source, unsigned opened) {
  unsigned index = 0;
  unsigned exponent = 0;
  typename B::Coef coef{};
  const int token = Lexer<B>::get_token(source, index, exponent, coef, 0, 0, g_primes<B>);
  if (token == ']') {
    qov::domains::put_back(source, ']');
    return;
  }
  if (token == kEndOfInput)
    return;
  Fatal("The list opened line %u is a list of lists, and more follows its first list, line %u: "
        "one list is read here (the sets that -lextri and -decomp write are a list of lists), so "
        "give the one to read as a list of its own\n",
        opened, source.line);
}

} // namespace

template <class B>
typename Parser<B>::Item Parser<B>::read_item(String_or_File& source, unsigned list_line) {
  Poly r = nullptr;
  Poly t = nullptr;
  int previous = 0;
  unsigned index = 0;
  unsigned exponent = 0;
  typename B::Coef coef{};
  Groups groups;
  bool star = false;       // a '*' since the last token the reader keeps as the previous one
  bool sign_only = false;  // t is a sign with no number or name after it yet
  bool opens_list = false; // a '[' came before anything else of the item
  unsigned sign_line = 0;  // the line of that sign, which the item's end may be lines after
  for (;;) {
    const int token = Lexer<B>::get_item_token(source, index, exponent, coef, g_primes<B>);
    if (token != ')')
      groups.next(token, source.line);
    // Parentheses and '*' are left out of the reading: the previous token stays.
    if (token == '(') {
      groups.open(t != nullptr, previous, star);
      continue;
    }
    if (token == ')') {
      groups.close(source.line);
      continue;
    }
    if (token == '*') {
      star = true;
      continue;
    }
    const bool after_star = std::exchange(star, false);
    switch (token) {
    case '+':
    case '-':
      sign_line = source.line;
      if (previous != '+') {
        if (t) {
          groups.new_term(source.line);
          refuse_sign(token, previous, after_star, source.line);
          r = add_term<I>(t, r);
        }
        t = qov::fam::one<I>();
        sign_only = true;
        if (token == '-')
          I::Coef::negate(t->coef);
      } else {
        refuse_sign(token, previous, after_star, source.line);
        if (token == '-')
          I::Coef::negate(t->coef);
      }
      break;
    case ',':
    case ']':
    case kEndOfInput:
      // A list that the input ends before its ']' was cut short: its items so far are another
      // system than the one written (this comes before what an open group would say).
      if (token == kEndOfInput && list_line != 0)
        Fatal("End of input at line %u inside the list opened line %u, before its ']': the "
              "input is cut short\n",
              source.line, list_line);
      groups.end(source.line);
      if (sign_only)
        refuse_lone_sign(sign_line);
      if (!t)
        return {nullptr, token != ',', opens_list};
      if (token == ']')
        qov::domains::put_back(source, ']');
      return {add_term<I>(t, r), false, opens_list};
    case kNumberToken:
    case kInverseToken:
      if (!t)
        t = qov::fam::one<I>();
      I::Coef::mul_by(t->coef, token == kNumberToken ? coef : B::inverse(coef));
      sign_only = false;
      break;
    case kVariableToken:
      if (!t)
        t = qov::fam::one<I>();
      raise<B>(t, index, exponent, source.line);
      sign_only = false;
      break;
    case kExponentToken:
      refuse_exponent(source.line);
    case '[':
      opens_list = opens_list || (previous == 0 && !t && !r);
      break;
    default:
      break;
    }
    previous = token;
  }
}

template <class B>
typename Parser<B>::List Parser<B>::parse_list(String_or_File& source, const ListRules& rules) {
  unsigned index = 0;
  unsigned exponent = 0;
  typename B::Coef coef{};
  unsigned opened = 0; // the line of the list's '['
  std::string command;
  for (;;) {
    const int token =
        rules.alone ? Lexer<B>::get_list_token(source, index, exponent, coef, g_primes<B>, command)
                    : Lexer<B>::get_token(source, index, exponent, coef, 0, 0, g_primes<B>);
    // A -block the header left to a save: any list but a "#read" is refused as the header would.
    if (rules.ring.block && token != kReadToken)
      refuse_long_block(I::Exp::nvars(), "the input");
    if (token == kHeaderCommandToken) {
      if (rules.own_command && command == rules.own_command)
        continue;
      Fatal("Header command #%s at line %u: %s\n", command.c_str(), source.line, rules.alone);
    }
    if (token == '[') {
      opened = source.line;
      break;
    }
    if (token == kReadToken)
      return replay_read_channel<B>(is_channel_source<B>(source), source.line, rules.ring);
    if (token == kEndOfInput) {
      if (rules.absent)
        Fatal("End of input at line %u: %s\n", source.line, rules.absent);
      return nullptr;
    }
  }
  List l = nullptr;
  int count = 0;
  bool of_lists = false; // the list's first item opened a list of its own
  for (;;) {
    const Item item = read_item(source, opened);
    if (count == 0)
      of_lists = item.opens_list;
    ++count;
    if (want_pipe2 != 0 && count % 128 == 0)
      Stderr("<%d>", count);
    if (item.poly)
      l = qov::fam::cons<I, typename I::List>(item.poly, l);
    if (item.last)
      break;
  }
  if (want_pipe2 != 0 && count > 128)
    Stderr("<%d>\n", count);
  // A peer's text source reads the first list of a list of lists, as it always has.
  if (of_lists && !is_channel_source<B>(source))
    refuse_more_lists<B>(source, opened);
  return l;
}

template <class B> typename Parser<B>::List Parser<B>::import_list(const char* text) {
  if (text[0] == '{') {
    const char* close = std::strchr(text + 1, '}');
    const std::string name(text + 1, close ? close : text + std::strlen(text));
    FILE* file = ouvrir(name.c_str(), "r");
    String_or_File source = String_or_File::from_file(file);
    const std::string absent =
        "the file " + name + " holds no '[' (a list given as {file} must be a bracketed list)";
    const std::string alone = "the file " + name +
                              " holds a header, and a list given as {file} must be a bracketed "
                              "list alone, with no header lines before it";
    // The input list was read before: a save's ring must be the run's.
    List l = parse_list(source, {absent.c_str(), alone.c_str(), nullptr, {true, true, false}});
    (void)fermer(file);
    return l;
  }
  if (text[0] == '[') {
    String_or_File source = String_or_File::from_string(text);
    return parse_list(source);
  }
  const std::string bracketed = std::string("[") + text + "]";
  String_or_File source = String_or_File::from_string(bracketed.c_str());
  return parse_list(source);
}

template struct Parser<IntServer>;
template struct Parser<ModpServer>;

} // namespace qov::server
