// The header reader, written once for both builds.
#include "server/header.h"

#include "algorithms/sucre.h"
#include "runtime/log.h"
#include "server/build_traits.h"
#include "server/lexer.h"
#include "server/registry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qov::server {
namespace {

bool is_action(int token) {
  return std::strchr("Mbcdfhlps", token) != nullptr && token > 0;
}

/// Whether the name just declared at place of block is the first of its spelling: two variables
/// of one name would print alike and read back as one.
template <class B> bool first_of_its_name(unsigned block, unsigned place) {
  const VariableRegistry& r = state_of<B>.registry;
  const char* name = r.internal_id_vars[block][place];
  const unsigned index = block == 1 ? r.current_id_vars[0] + place : place;
  return Registry<B>::find(name) == static_cast<int>(index);
}

/// more: a line that says what is missing, or empty.
[[noreturn]] void refuse_second_name(const std::string& name, unsigned line,
                                     const std::string& more) {
  Fatal("The variable %s is declared twice, line %u\n%s", name.c_str(), line, more.c_str());
}

/// Where the names of a header may stand, and the bracket group read now. A name declares a
/// variable inside a bracket group or on a "#vars" line; a word elsewhere (a comment line
/// without its "#C", a command misspelt) would add a variable to the ring unseen. A "#vars" line
/// that ends with a comma, or holds no name, goes on on the next line that holds a name, and so
/// does each such line that ends with a comma; any other token after it ends the names. A
/// bracket group that opens on a later line than a "#vars" that declared names may be the input
/// list with its action command left out: until it ends, a name in it that is declared twice is
/// held back, so that an exponent, a sign or a number in it is told as a missing "#list".
class HeaderPlaces {
public:
  /// name: the input's file ("-" standard input; null a text source that is no file).
  explicit HeaderPlaces(const char* name) : name_(name) {}
  /// Any token read.
  void token() { tokens_ = true; }
  /// The line after an error that says what is missing where the input has no header at all:
  /// nothing read before the end, or a bracket group with a polynomial's tokens and no #vars
  /// before it (the list alone); empty otherwise.
  [[nodiscard]] std::string missing_header(bool at_end) const {
    const bool file = name_ != nullptr && std::strcmp(name_, "-") != 0;
    const std::string input = file               ? name_
                              : name_ == nullptr ? "the text source"
                                                 : "standard input";
    if (at_end && !tokens_)
      return (file ? input : static_cast<char>(std::toupper(input[0])) + input.substr(1)) +
             " is empty: a text input holds a header (#vars with the variables, then #list) and " +
             "the list after it\n";
    if (!vars_ && polynomial_)
      return "The list of " + input + " has no header: #vars with the variables, then #list, " +
             "go before the list\n";
    return {};
  }
  void vars(unsigned line) {
    vars_ = true;
    vars_line_ = line;
    declared_ = false;
    goes_on_ = true;
    left_ = false;
    grouped_ = false;
  }
  /// Every token of the header but "#vars" and its end, before it is read, at the line it ends.
  void token(int token, unsigned line) {
    if (!vars_ || depth_ > 0)
      return;
    if (line > vars_line_) {
      if (!(goes_on_ && token == kVariableToken)) {
        // A word right after names written without brackets may have been meant as more, and
        // so may one after a comma that opens the next line.
        next_to_vars_ = !left_ && !grouped_;
        left_ = left_ || token != ',';
        goes_on_ = false;
        return;
      }
      vars_line_ = line;
    }
    goes_on_ = token == ',';
    grouped_ = grouped_ || token == '[';
  }
  void open(unsigned line) {
    if (depth_++ == 0) {
      maybe_list_ = vars_ && declared_ && line > vars_line_;
      group_line_ = line;
    }
  }
  void close() {
    if (depth_ > 0 && --depth_ == 0) {
      end();
      maybe_list_ = false;
    }
  }
  /// A token that no declaration holds: an exponent, a sign, a number.
  void polynomial_token() {
    polynomial_ = polynomial_ || depth_ > 0;
    if (maybe_list_)
      Fatal("The action command (#list) is missing before the list at line %u: a bracket group "
            "after #vars that holds an exponent, a sign or a number declares no variables\n",
            group_line_);
  }
  /// A name at line, before it is declared: fatal outside the places of a declaration.
  void name(const HeaderWord& word, unsigned line) {
    if (depth_ == 0 && !(vars_ && line == vars_line_))
      Fatal("The word %s at line %u of the header declares no variable: variables are named in "
            "brackets or on the #vars line, and a comment line begins with #C%s\n",
            word.text.c_str(), line,
            vars_ && next_to_vars_ ? "; to go on on the next line, end the #vars line with a "
                                     "comma or put the names in brackets"
                                   : "");
    if (word.exponent_mark)
      polynomial_token();
  }
  /// The name just declared; first: whether it is the first of its spelling.
  void declared(const std::string& name, bool first, unsigned line) {
    declared_ = true;
    if (first)
      return;
    if (!maybe_list_)
      refuse_second_name(name, line, missing_header(false));
    if (twice_.empty()) {
      twice_ = name;
      twice_line_ = line;
    }
  }
  /// The end of the group, or of the header: a name held back is fatal now.
  void end() const {
    if (!twice_.empty())
      refuse_second_name(twice_, twice_line_, "");
  }

private:
  bool vars_ = false;         ///< a "#vars" was read
  unsigned vars_line_ = 0;    ///< the line of the last one, or of the last line its names went on
  bool declared_ = false;     ///< a name was declared since it
  bool goes_on_ = false;      ///< its names go on on the next line that holds a name
  bool grouped_ = false;      ///< they hold a bracket group
  bool left_ = false;         ///< a token after its names, other than a comma, ended them
  bool next_to_vars_ = false; ///< that token came right after them
  unsigned depth_ = 0;        ///< bracket groups open
  bool maybe_list_ = false;
  unsigned group_line_ = 0;
  std::string twice_; ///< the first name of the group declared twice, held back
  unsigned twice_line_ = 0;
  const char* name_;
  bool tokens_ = false;     ///< a token was read
  bool polynomial_ = false; ///< a bracket group held an exponent, a sign or a number
};

/// Names by group: the first block, and in the prime-field build the second.
using Groups = std::array<std::vector<std::string>, 2>;

/// "[a,b] [c]": the groups as a header declares them (an empty second group left out).
std::string ring_text(const Groups& groups) {
  std::string text;
  for (const std::vector<std::string>& group : groups) {
    if (group.empty() && !text.empty())
      continue;
    if (!text.empty())
      text += ' ';
    text += '[';
    for (std::size_t i = 0; i < group.size(); ++i)
      text += (i > 0 ? "," : "") + group[i];
    text += ']';
  }
  return text;
}

/// The groups without the names of names.
Groups without(Groups groups, const std::vector<std::string>& names) {
  for (std::vector<std::string>& group : groups)
    std::erase_if(group, [&names](const std::string& name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    });
  return groups;
}

/// "-var s -var t" and "s,t".
std::string option_words(const char* option, const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : " ") + std::string(option) + " " + name;
  return text;
}
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ",") + name;
  return text;
}

/// The names the header declares, by group, and how they meet the run's -var names (lead): a
/// header that begins with them, in their order, declares those variables, as the header of
/// what a run under them writes does; a -var name anywhere else would give the ring another
/// variable of that name.
class HeaderNames {
public:
  explicit HeaderNames(std::vector<std::string> lead) : lead_(std::move(lead)) {}
  /// Whether name, declared in group, is a -var name: the variable of -var when it stands at
  /// its place, else a conflict kept for the end of the header.
  bool lead_name(const std::string& name, unsigned group) {
    if (std::find(lead_.begin(), lead_.end(), name) == lead_.end())
      return false;
    if (group == 0 && count_ == lead_named_ && lead_named_ < lead_.size() &&
        lead_[lead_named_] == name)
      ++lead_named_;
    else if (conflict_.empty())
      conflict_ = name;
    add(name, group);
    return true;
  }
  void add(const std::string& name, unsigned group) {
    groups_[std::min(group, 1u)].push_back(name);
    ++count_;
  }
  [[nodiscard]] const Groups& groups() const { return groups_; }
  [[nodiscard]] bool holds(const std::string& name) const {
    for (const std::vector<std::string>& group : groups_)
      if (std::find(group.begin(), group.end(), name) != group.end())
        return true;
    return false;
  }
  /// Whether the header's last names are names, in their order.
  [[nodiscard]] bool ends_with(const std::vector<std::string>& names) const {
    std::vector<std::string> all = groups_[0];
    all.insert(all.end(), groups_[1].begin(), groups_[1].end());
    return !names.empty() && all.size() >= names.size() &&
           std::equal(names.begin(), names.end(), all.end() - static_cast<long>(names.size()));
  }
  /// At the end of the header: a -var name it declares at another place than its own is fatal,
  /// naming both rings.
  void check_lead() const {
    if (conflict_.empty())
      return;
    std::vector<std::string> named;
    for (const std::string& name : lead_)
      if (name != qov::rt::kSplitLeadingName)
        named.push_back(name);
    Groups wanted = without(groups_, lead_);
    wanted[0].insert(wanted[0].begin(), lead_.begin(), lead_.end());
    const std::string option = option_words("-var", named);
    Fatal("The header declares the ring %s, and %s the ring %s: declare %s first in the header, "
          "or read the list without %s\n",
          ring_text(groups_).c_str(), option.c_str(), ring_text(wanted).c_str(),
          joined(named).c_str(), option.c_str());
  }

private:
  std::vector<std::string> lead_;
  Groups groups_;
  std::size_t count_ = 0;
  std::size_t lead_named_ = 0; ///< the -var names the header begins with
  std::string conflict_;       ///< the first -var name it declares elsewhere
};

} // namespace

void refuse_long_block(unsigned n, const char* what) {
  if (want_block >= 0 && static_cast<unsigned>(want_block) > n)
    Fatal("-block %d is longer than the %u variables of %s\n", want_block, n, what);
}

template <class B>
void HeaderReader<B>::install_modulus(unsigned index, unsigned count, const unsigned long* primes) {
  if constexpr (B::kPrimeField) {
    if (index == kModulusList)
      Fatal("set_module_GFC not implemented\n");
    (void)set_module_GFC(index);
  } else if (index == kModulusList) {
    // The server's own -pipe header lists its working primes: install them.
    std::vector<std::uint32_t> narrowed(count);
    for (unsigned i = 0; i < count; ++i) {
      if (primes[i] > UINT32_MAX)
        Fatal("Prime %lu of the #modulo list is not below 2^32\n", primes[i]);
      narrowed[i] = static_cast<std::uint32_t>(primes[i]);
    }
    set_VGF(count, narrowed.data());
  } else {
    set_vect_module_VGF(nullptr);
    if (index != VGF::_prime[0])
      Warning("modulo %u ignored: coefficients are taken modulo the working primes\n", index);
  }
}

template <class B>
HeaderShape HeaderReader<B>::read_header(String_or_File& source, const char* name) {
  VariableRegistry& r = state_of<B>.registry;
  r.current_id_vars[0] = B::extra_vars();
  r.current_id_vars[1] = 0;
  r.auxiliary_first = false;

  std::vector<unsigned long> primes(kMaxModulusPrimes);
  // The bracket groups closed: the prime-field build reads the names of the first into block 0
  // and the later ones into block 1, the integer build all into block 0. The names of the first
  // group (with the leading extra names in front) and those after it, in either build.
  unsigned groups_closed = 0;
  unsigned first_group = B::extra_vars();
  unsigned later_names = 0;
  unsigned index = 0;
  unsigned exponent = 0;
  typename B::Coef coef{};
  int token = 0;
  HeaderShape shape{};
  HeaderWord word;
  HeaderPlaces places(name);
  HeaderNames declared(
      std::vector<std::string>(r.internal_id_vars[0], r.internal_id_vars[0] + B::extra_vars()));
  for (;;) {
    token = Lexer<B>::get_header_token(source, index, exponent, coef, primes.data(), word);
    if (token == kEndOfInput) {
      places.end();
      Fatal("EOF premature dans l'init d'un fichier en lecture !\n%s",
            places.missing_header(true).c_str());
    }
    places.token();
    if (is_action(token)) {
      places.end();
      break;
    }
    if (token != kVarsToken)
      places.token(token, source.line);
    switch (token) {
    case kVarsToken:
      places.vars(source.line);
      break;
    case kReadToken:
      // Nothing would replay it: the list would be the one after the action command, or none.
      Fatal("#read %s at line %u stands in the header, before the action command: a #read "
            "gives the list where it stands, after the action command (#list)\n",
            word.text.c_str(), word.line);
    case '[':
      places.open(source.line);
      break;
    case ']':
      ++groups_closed;
      places.close();
      break;
    case '+':
    case '-':
    case kNumberToken:
    case kInverseToken:
    case kExponentToken:
      places.polynomial_token();
      break;
    case kModulusToken:
      install_modulus(index, exponent, primes.data());
      shape.declares_modulus = true;
      break;
    case kVariableToken: {
      const unsigned block = B::kPrimeField ? groups_closed : 0;
      places.name(word, source.line);
      shape.declares_variables = true;
      if (declared.lead_name(word.text, block)) {
        places.declared(word.text, true, source.line);
        break;
      }
      const unsigned place = Registry<B>::add_variable(word.text.c_str(), block);
      places.declared(word.text, first_of_its_name<B>(block, place), source.line);
      declared.add(word.text, block);
      ++(groups_closed == 0 ? first_group : later_names);
      break;
    }
    default:
      break;
    }
  }
  shape.action = static_cast<unsigned>(token);
  shape.command = state_of<B>.parser.last_action;
  shape.line = source.line;
  declared.check_lead();

  // The auxiliary variable goes in front of the one block that the intersection eliminates
  // from; a second block would fall outside the domain that the set-up below gives.
  if constexpr (B::kPrimeField)
    if (want_intersect != 0 && r.current_id_vars[1] > 0)
      Fatal("Intersection and quotient take one block of variables, and the input declares a "
            "second one (from %s): declare all the variables in one group\n",
            r.internal_id_vars[1][0]);
  unsigned& count0 = r.current_id_vars[0];
  // With -block the prime-field set-up takes the first group as the first block: a header of two
  // groups whose first is that long (what a run under -block writes) declares that ring, its
  // groups one block of names as the run had them; a first group of another length, another.
  if constexpr (B::kPrimeField) {
    unsigned& count1 = r.current_id_vars[1];
    if (want_intersect == 0 && want_block >= 0 && count1 > 0) {
      if (count0 != static_cast<unsigned>(want_block)) {
        Groups wanted;
        for (unsigned i = 0; i < count0 + count1; ++i)
          wanted[i < static_cast<unsigned>(want_block) ? 0 : 1].emplace_back(
              i < count0 ? r.internal_id_vars[0][i] : r.internal_id_vars[1][i - count0]);
        Fatal("The header declares the ring %s, and -block %d the ring %s: read the list under "
              "-block %u, the length of its first block, or declare the variables in one group\n",
              ring_text(declared.groups()).c_str(), want_block, ring_text(wanted).c_str(), count0);
      }
      if (count0 + count1 > kNamesPerBlock)
        Fatal("Too much variables in the %u block!\n", 0u);
      std::copy_n(r.internal_id_vars[1], count1, r.internal_id_vars[0] + count0);
      count0 += count1;
      count1 = 0;
    }
  }
  if (want_swap_variables != 0 && count0 > 1) {
    char** names = r.internal_id_vars[0];
    std::rotate(names, names + count0 - 1, names + count0);
    char** table = B::names();
    std::rotate(table, table + count0 - 1, table + count0);
  }
  if constexpr (B::kPrimeField) {
    if (want_intersect != 0) {
      want_block = 1;
      if (count0 >= kNamesPerBlock)
        Fatal("Pas assez de place pour stocker la variable d'intersect !\n");
      if (count0 == 0)
        Fatal("-intersect needs a variable in the first block\n");
      char** names = r.internal_id_vars[0];
      // A name of its own: one the input declares (#vars [hy,y]) would make the lists' variable
      // the auxiliary one. The -lvar names come next.
      std::string h = std::string("h") + names[count0 - 1];
      const auto taken = [&r](const std::string& name) {
        if (Registry<B>::find(name.c_str()) >= 0)
          return true;
        for (std::uint32_t i = 0; i < B::extra_end_vars(); ++i)
          if (name == r.memo_lvar[i])
            return true;
        return false;
      };
      while (taken(h))
        h.insert(0, 1, 'h');
      std::copy_backward(names, names + count0, names + count0 + 1);
      names[0] = Registry<B>::copy_name(h.c_str());
      ++count0;
      r.auxiliary_first = true;
    }
  }
  // Trailing extra names: after the header's, in the last block the header opened; under the
  // prime-field intersection in its one block, behind the auxiliary variable like the input's.
  // With -block the prime-field set-up takes the first group alone: after a one-group header
  // the -lvar names join it, where the second block would leave them outside the ring (-split's
  // own trailing name keeps its place there).
  const unsigned last_block =
      B::kPrimeField && want_intersect == 0 ? std::min(groups_closed, 1u) : 0;
  const bool block_ring = B::kPrimeField && want_block >= 0 && r.current_id_vars[1] == 0;
  // A header whose last names are the -lvar names, in their order, declares the whole ring as
  // written, in one group or two: the header of what a run under them writes (#vars [x,y,h] of
  // a run over #vars x,y, #vars [h] of its -elim). One that names them elsewhere, another ring:
  // the -lvar ring is the header's groups without those names, and the names last in the block
  // given above.
  const std::vector<std::string> trail(r.memo_lvar, r.memo_lvar + B::extra_end_vars());
  const bool trail_named = declared.ends_with(trail);
  for (std::uint32_t i = 0; i < B::extra_end_vars() && !trail_named; ++i) {
    const char* name = r.memo_lvar[i];
    if (declared.holds(name)) {
      Groups wanted = without(declared.groups(), trail);
      const unsigned at = block_ring ? 0 : last_block;
      wanted[at].insert(wanted[at].end(), trail.begin(), trail.end());
      const std::string option = option_words("-lvar", trail);
      Fatal("The header declares the ring %s, and %s the ring %s: declare %s last in the "
            "header, or read the list without %s\n",
            ring_text(declared.groups()).c_str(), option.c_str(), ring_text(wanted).c_str(),
            joined(trail).c_str(), option.c_str());
    }
    if (Registry<B>::find(name) >= 0)
      Fatal("The variable %s of -lvar is declared twice\n", name);
    const bool joins_ring = block_ring && std::strcmp(name, kSplitTrailingName) != 0;
    (void)Registry<B>::add_variable(name, joins_ring ? 0 : last_block);
    // The prime-field build puts them after the first group where the header closed one.
    ++(groups_closed > 0 && want_intersect == 0 ? later_names : first_group);
  }
  r.declared_first_block = later_names > 0 ? first_group : 0;
  // The table again from the registry: the moves above shift slots, and a domain set-up run
  // since the command line (init_DRLDRL clears every slot) may have dropped the extra names.
  Registry<B>::mirror_names();
  if (const char* name = state_of<B>.options.tmp_eval_var_one; name != nullptr)
    state_of<B>.parser.want_eval_var_one = Registry<B>::assoc_map(name, 0, 0);

  shape.n = count0;
  if constexpr (B::kPrimeField) {
    // With -block the set-up takes the first group's names as the variables. The integer
    // build's -block is read only by -elim's restriction, which a long block leaves empty. A
    // header that declares no variables leaves the ring to a save that a "#read" may replay as
    // the list: the list's reader refuses the long block where none does.
    shape.block_deferred =
        !shape.declares_variables && want_block >= 0 && static_cast<unsigned>(want_block) > count0;
    if (shape.block_deferred) {
      shape.b = count0;
      return shape;
    }
    refuse_long_block(count0, "the input");
    if (want_block < 0) {
      shape.n = count0 + r.current_id_vars[1];
      shape.b = count0;
    } else {
      shape.b = static_cast<unsigned>(want_block);
    }
  }
  return shape;
}

template <class B>
HeaderShape HeaderReader<B>::init_header(String_or_File& source, const char* name) {
  const HeaderShape h = read_header(source, name);
  if constexpr (B::kPrimeField)
    set_SUCRE__DMP__DRLDRL__GFC(h.n, h.b, h.c);
  else
    set_SUCRE__DMP__BigDexp__VGF(h.n, h.b, h.c);
  return h;
}

template <class B>
unsigned HeaderReader<B>::init_file_parse(String_or_File& source, const char* name) {
  const HeaderShape h = init_header(source, name);
  if (h.block_deferred)
    refuse_long_block(h.n, "the input");
  return h.action;
}

template struct HeaderReader<IntServer>;
template struct HeaderReader<ModpServer>;

} // namespace qov::server
