// What a list is, as the -pipe header and the "#C Dimension" line say it, over every action that
// computes a basis (the basis, -hilbert, -elim, -intersect, the quotients) and every option that
// changes the list or its words, in both servers on the -read road. Each claim is checked by
// separate runs, not by the record the run keeps: a fresh basis run of the printed list (in the
// ring its header declares) and the plain action's basis of the run's ideal, compared with
// separate polynomial code (tests/support/ref_poly.h).
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qov::test::line_of;
using qov::test::list_items;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::write_file;
namespace ref = qov::ref;

const std::string kInt = QOV_SERVEUR_INT;
const std::string kModp = QOV_SERVEUR_MODP;

constexpr const char* kKatsura2 = "[x+2*y+2*z-1, x^2+2*y^2+2*z^2-x, 2*x*y+2*y*z-y]\n";

/// One printed -pipe answer: its ring, its words, its dimension line and its list.
struct Answer {
  std::string header; ///< the #vars and coefficient lines, as a fresh run reads them
  std::vector<std::string> vars;
  ref::Order order;
  std::string words; ///< the first word of the properties line: GB, GBNR, NONE
  std::string dimension;
  std::vector<std::string> items;
};

Answer read_answer(const std::string& out) {
  Answer a;
  const std::string vars_line = line_of(out, "#vars ");
  std::string name;
  for (char c : vars_line.substr(6)) {
    if (c == ',' || c == ']') {
      if (!name.empty())
        a.vars.push_back(name);
      name.clear();
    } else if (c != '[' && c != ' ') {
      name += c;
    }
  }
  a.header = vars_line + "\n";
  for (const char* coefficients : {"#coeffring ", "#modulo "})
    if (const std::string line = line_of(out, coefficients); !line.empty())
      a.header += line + "\n";
  const std::string properties = line_of(out, "#properties [");
  a.words = properties.substr(13, properties.find_first_of(",]", 13) - 13);
  // DRLDRL(a,b) with b > 0 is the two-block order of a and b variables.
  int b1 = 0;
  int b2 = 0;
  const std::size_t open = properties.find('(');
  const int read =
      open == std::string::npos ? 0 : std::sscanf(properties.c_str() + open, "(%d,%d)", &b1, &b2);
  a.order = ref::Order{static_cast<int>(a.vars.size()), read == 2 && b2 > 0 ? b1 : 0, false};
  a.dimension = line_of(out, "#C Dimension ");
  a.items = list_items(out, out.find("\n#list\n"));
  a.items.erase(std::remove(a.items.begin(), a.items.end(), std::string()), a.items.end());
  return a;
}

struct Build {
  const char* label;
  const std::string* program;
  std::uint64_t p;
  const char* coefficients;
};

/// An action of the table over its input; the options it refuses, and those under which its
/// list must be the whole one (the loop leaves out nothing there).
struct Action {
  const char* label;
  std::vector<std::string> args;
  std::string input; ///< after the coefficient line
  bool prime_field_only = false;
  bool dimension_lines = true; ///< a basis run's lines (the intersection and quotients print none)
  std::vector<std::string> whole_under = {};
  /// The plain action whose basis is of the run's ideal, where it is another (the strict
  /// quotient's members are a part of the quotient's basis); empty where the list is never one
  /// (displayed generators in the auxiliary variable).
  std::vector<std::string> reference = {"same"};
  /// The options it refuses in the integer build's one-block elimination: a name after the
  /// group is a block of its own.
  bool refuses_lvar = false;
};

/// What an option does to the header's claim: exact (GB, GBNR or NONE as the list is), at most
/// exact (the record of a loop that left pairs out may claim less), the user's word (-pretend),
/// or the refusal of the pair before any work.
enum class Claims { kExact, kAtMost, kPretended, kRefusedWithElimination };

struct Option {
  const char* label;
  std::vector<std::string> args;
  Claims claims = Claims::kExact;
  bool ring = false; ///< changes the ring: the reference runs keep it
};

void check_cell(const Build& b, const Action& act, const Option& opt) {
  const bool elimination = act.label != std::string("basis") && act.label != std::string("hilbert");
  const std::string name = std::string(b.label) + "_" + act.label + "_" + opt.label;
  const std::string input = qov::test::per_test_temp("serveur_list_record_", name + ".txt");
  write_file(input, act.input.substr(0, act.input.find('\n') + 1) + b.coefficients +
                        act.input.substr(act.input.find('\n') + 1));
  const auto run = [&](const std::vector<std::string>& options, const std::string& from) {
    std::vector<std::string> args{"-pipe"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-read", from});
    return run_program(*b.program, args);
  };
  std::vector<std::string> args = act.args;
  args.insert(args.end(), opt.args.begin(), opt.args.end());
  const ProgramResult r = run(args, input);
  if (opt.claims == Claims::kRefusedWithElimination && elimination) {
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out.rfind("#error (fatal): -mingbasis with -elim", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("#properties"), std::string::npos) << r.out;
    std::remove(input.c_str());
    return;
  }
  // The quotient of a list the loop cut is no quotient: the run ends before any output.
  if (r.status == 3 && opt.claims == Claims::kAtMost &&
      r.out.find("#error (fatal): The quotient needs the whole basis") != std::string::npos) {
    EXPECT_EQ(r.out.find("#properties"), std::string::npos) << r.out;
    EXPECT_EQ(act.args[0].rfind("-quotient", 0), 0u) << r.out;
    std::remove(input.c_str());
    return;
  }
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Answer a = read_answer(r.out);
  if (act.reference.empty()) {
    EXPECT_EQ(a.words, "NONE") << r.out;
    EXPECT_EQ(a.dimension, "") << r.out;
    std::remove(input.c_str());
    return;
  }
  // The plain action's basis of the run's ideal, in the same ring.
  std::vector<std::string> plain = act.reference[0] == "same" ? act.args : act.reference;
  if (opt.ring)
    plain.insert(plain.end(), opt.args.begin(), opt.args.end());
  const ProgramResult reference_run = run(plain, input);
  ASSERT_EQ(reference_run.status, 0) << reference_run.out;
  const Answer reference = read_answer(reference_run.out);
  ASSERT_EQ(reference.vars, a.vars) << r.out << reference_run.out;
  std::remove(input.c_str());

  const ref::Zp k{b.p};
  // Every member in the variables the header declares.
  const auto polys = [&](const std::vector<std::string>& items, const std::string& out) {
    std::vector<ref::Poly<ref::Zp>> g;
    for (const std::string& item : items)
      try {
        g.push_back(ref::convert(k, a.order, ref::parse_poly(item, a.vars)));
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << out;
      }
    return g;
  };
  const std::vector<ref::Poly<ref::Zp>> printed = polys(a.items, r.out);
  const std::vector<ref::Poly<ref::Zp>> ideal = polys(reference.items, reference_run.out);
  ASSERT_TRUE(ref::is_groebner(k, a.order, ideal) && ref::is_reduced(k, ideal))
      << reference_run.out;
  bool no_zero = true;
  for (const auto& f : printed)
    no_zero = no_zero && !f.is_zero();
  const std::string printed_text = ref::canonical(k, printed, a.vars);
  const bool reduced_basis =
      no_zero && ref::is_reduced(k, printed) && printed_text == ref::canonical(k, ideal, a.vars);
  const bool basis = no_zero && ref::is_groebner(k, a.order, printed) &&
                     ref::reduces_to_zero(k, a.order, ideal, printed) &&
                     ref::reduces_to_zero(k, a.order, printed, ideal);
  // The leading terms of the ideal's reduced basis: the reduced basis of its initial ideal.
  std::vector<ref::Poly<ref::Zp>> leading;
  for (const auto& f : ideal)
    leading.push_back(ref::Poly<ref::Zp>{{{f.terms.front().first, k.one()}}});
  const bool head = std::find(opt.args.begin(), opt.args.end(), "-head") != opt.args.end();
  const bool leading_terms = head && printed_text == ref::canonical(k, leading, a.vars);
  const std::string truth = reduced_basis || leading_terms ? "GB" : basis ? "GBNR" : "NONE";

  switch (opt.claims) {
  case Claims::kPretended:
    EXPECT_EQ(a.words, elimination ? truth : "GB") << r.out;
    break;
  case Claims::kAtMost: {
    const bool whole = std::find(act.whole_under.begin(), act.whole_under.end(), opt.label) !=
                       act.whole_under.end();
    if (whole) {
      EXPECT_EQ(a.words, truth) << r.out;
    } else if (a.words != "NONE") {
      EXPECT_EQ(a.words, truth) << r.out;
    }
    break;
  }
  default:
    EXPECT_EQ(a.words, truth) << r.out;
  }
  // The dimension line goes with a basis alone, and is that of the printed list's ideal, as a
  // fresh basis run of that list in its header's ring says (the initial ideal's, under -head,
  // has the same Hilbert function).
  const bool claims = a.words == "GB" || a.words == "GBNR";
  if (!claims || !act.dimension_lines || a.items.empty() || opt.claims == Claims::kPretended) {
    if (!claims || !act.dimension_lines) {
      EXPECT_EQ(a.dimension, "") << r.out;
    }
    return;
  }
  const std::string again = qov::test::per_test_temp("serveur_list_record_", name + ".out.txt");
  write_file(again, a.header + "#list\n" + qov::test::bracketed(a.items));
  const ProgramResult fresh = run({}, again);
  std::remove(again.c_str());
  ASSERT_EQ(fresh.status, 0) << fresh.out;
  EXPECT_EQ(a.dimension, read_answer(fresh.out).dimension) << r.out << fresh.out;
  EXPECT_NE(a.dimension, "") << r.out;
}

// The table: each action × each option × both builds, each cell's claim against what separate
// runs and code say its list is.
TEST(ServeurListRecord, EveryClaimIsWhatFreshBasesSay) {
  const std::string k2 = std::string("#vars [x,y,z]\n#list\n") + kKatsura2;
  const std::string twin = "#vars [x,y] [z]\n#list\n[x^2-z, y^2-x, z^2-2]\n";
  // The unit ideal (x*z - 1, z^2) leaves katsura-2 as it is; x*y*z removes a point of it.
  const std::string with_unit = k2 + "[x*z-1, z^2]\n";
  const std::string by_z = k2 + "[x*y-y, z]\n";
  const Build builds[] = {
      {"modp", &kModp, 101, "#coeffring modulo 101\n"},
      {"int", &kInt, 4294967291, ""},
  };
  const std::vector<std::string> cut = {"dgrob_2", "fake"};
  const Action actions[] = {
      {"basis", {}, k2},
      {"hilbert", {"-hilbert"}, k2},
      {"elim", {"-elim"}, twin, true, true, cut},
      {"int_elim_one_block", {"-elim"}, k2, false, true, {}, {"same"}, true},
      {"intersect", {"-intersect"}, with_unit, true, false},
      {"quotient", {"-quotient"}, by_z, true, false},
      {"quotient_strict", {"-quotient-strict"}, by_z, true, false, {}, {"-quotient"}},
      {"quotient_display", {"-quotient-display"}, k2 + "[z]\n", true, false, {}, {}},
  };
  const Option options[] = {
      {"plain", {}},
      {"last", {"-last"}},
      {"head", {"-head"}},
      {"diff", {"-diff"}},
      {"dgrob_2", {"-dGrob", "2"}, Claims::kAtMost},
      {"dgrob_1", {"-dGrob", "1"}, Claims::kAtMost},
      {"fake", {"-fake"}, Claims::kAtMost},
      {"mingbasis", {"-mingbasis"}, Claims::kRefusedWithElimination},
      {"noreduc", {"-noreduc"}},
      {"ignore_cste", {"-ignore-cste"}},
      {"pretend", {"-pretend"}, Claims::kPretended},
      {"var", {"-var", "t"}, Claims::kExact, true},
      {"lvar", {"-lvar", "h"}, Claims::kExact, true},
      {"block", {"-block", "1"}, Claims::kExact, true},
      {"homog", {"-lvar", "h", "-homog"}, Claims::kExact, true},
  };
  for (const Build& b : builds)
    for (const Action& act : actions) {
      if (act.prime_field_only && b.p != 101)
        continue;
      if (act.label == std::string("int_elim_one_block") && b.p == 101)
        continue;
      for (const Option& opt : options) {
        // A block of its own over the two-block input, or the integer build's elimination with
        // a block shorter than the ring, is refused by design.
        if (opt.label == std::string("block") && act.label != std::string("basis") &&
            act.label != std::string("hilbert"))
          continue;
        if (act.refuses_lvar && !opt.args.empty() && opt.args[0] == "-lvar")
          continue;
        // -pretend takes the input for the basis of a basis run only.
        if (opt.claims == Claims::kPretended && act.label != std::string("basis") &&
            act.label != std::string("hilbert"))
          continue;
        SCOPED_TRACE(std::string(b.label) + " " + act.label + " " + opt.label);
        check_cell(b, act, opt);
      }
    }
}

// The integer build's elimination of a block that is the whole ring leaves the zero ideal of the
// ring without variables: its header declares that ring, as the prime-field build's does.
TEST(ServeurListRecord, AnEliminationOfTheWholeRingHeadsTheRingWithoutVariables) {
  const struct {
    const std::string* program;
    const char* input;
    std::vector<std::string> args;
    const char* properties;
  } cases[] = {
      {&kInt,
       "#vars [x,y,z]\n#list\n[x+2*y+2*z-1, x^2+2*y^2+2*z^2-x, 2*x*y+2*y*z-y]\n",
       {"-elim", "-block", "3"},
       "#properties [GB, BigDexp(0)]"},
      {&kInt,
       "#vars [x]\n#list\n[x^3-1]\n",
       {"-elim", "-block", "1"},
       "#properties [GB, BigDexp(0)]"},
      {&kModp,
       "#vars [x,y,z]\n#coeffring modulo 32003\n#list\n[x+2*y+2*z-1, x^2+2*y^2+2*z^2-x, "
       "2*x*y+2*y*z-y]\n",
       {"-elim", "-block", "3"},
       "#properties [GB, DRLDRL(0)]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string input = qov::test::per_test_temp("serveur_list_record_", "whole.txt");
    write_file(input, c.input);
    std::vector<std::string> args{"-pipe"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-read", input});
    const ProgramResult r = run_program(*c.program, args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(line_of(r.out, "#vars "), "#vars []") << r.out;
    EXPECT_EQ(line_of(r.out, "#properties "), c.properties) << r.out;
    EXPECT_EQ(list_items(r.out, r.out.find("\n#list\n")), std::vector<std::string>{}) << r.out;
    // The answer reads back as the ring it declares.
    write_file(input, r.out);
    EXPECT_EQ(run_program(*c.program, {"-quiet", "-display", "-read", input}).status, 0);
    std::remove(input.c_str());
  }
}

} // namespace
