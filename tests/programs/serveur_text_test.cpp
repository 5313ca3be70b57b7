// The text-file runs of both server programs: fixture systems read with -read, their bases and
// Hilbert lines against the fixtures, the pipe header read back, and the display options.
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qov::test::canonical_items;
using qov::test::fixture_basis;
using qov::test::fixture_lines;
using qov::test::list_items;
using qov::test::mask_times;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::series;

const std::string kInt = QOV_SERVEUR_INT;
const std::string kModp = QOV_SERVEUR_MODP;

struct Build {
  const char* label;
  const std::string* program;
  std::uint64_t prime; ///< the first working prime, the prime of the field
};
const Build kBuilds[] = {{"int", &kInt, 4294967291u}, {"modp", &kModp, 65521}};

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string temp(const std::string& name) {
  return testing::TempDir() + "serveur_text_" + name;
}

// A fixture system as a text input: its variables, the action command, the bracketed list.
std::string text_input(const std::string& system, const char* action = "#list") {
  const std::vector<std::string> lines = fixture_lines("systems/" + system + ".txt");
  std::string text = "#vars [" + lines[0] + "]\n" + action + "\n[";
  for (std::size_t k = 1; k < lines.size(); ++k)
    text += (k > 1 ? ",\n" : "") + lines[k];
  return text + "]\n";
}

std::vector<std::string> fixture_vars(const std::string& system) {
  std::vector<std::string> vars;
  std::stringstream names(fixture_lines("systems/" + system + ".txt")[0]);
  for (std::string v; std::getline(names, v, ',');)
    vars.push_back(v);
  return vars;
}

std::vector<long> fixture_series(const std::string& system, const std::string& key) {
  for (const std::string& line : fixture_lines("hilbert/" + system + ".p65521.txt"))
    if (line.rfind(key + ": ", 0) == 0) {
      std::vector<long> values;
      std::stringstream in(line.substr(key.size() + 2));
      for (long v; in >> v;)
        values.push_back(v);
      return values;
    }
  return {};
}

class ReadRun : public testing::TestWithParam<std::tuple<Build, const char*>> {};

// -read with no other option: the long Hilbert lines, "Output: ", the basis, the time line.
TEST_P(ReadRun, LongFormEqualsTheFixtures) {
  const auto& [build, system] = GetParam();
  const std::string input = temp(std::string(build.label) + system + ".txt");
  write_file(input, text_input(system));
  const ProgramResult r = run_program(*build.program, {"-read", input});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::size_t dim = r.out.find("\nDim : ");
  ASSERT_NE(dim, std::string::npos) << r.out;
  // The two series lines just before "Dim : ".
  const std::size_t reduced_at = r.out.rfind('\n', dim - 1);
  const std::size_t numerator_at = r.out.rfind('\n', reduced_at - 1);
  EXPECT_EQ(series(r.out.substr(numerator_at + 1, reduced_at - numerator_at - 1)),
            fixture_series(system, "numerator"));
  EXPECT_EQ(series(r.out.substr(reduced_at + 1, dim - reduced_at - 1)),
            fixture_series(system, "reduced"));
  const std::string dim_deg = "\nDim : " + std::to_string(fixture_series(system, "dim")[0]) +
                              "\n\nDeg : " + std::to_string(fixture_series(system, "degree")[0]);
  EXPECT_NE(r.out.find(dim_deg), std::string::npos) << r.out;
  const std::size_t output = r.out.find("Output: [", dim);
  ASSERT_NE(output, std::string::npos) << r.out;
  EXPECT_EQ(canonical_items(list_items(r.out, output), fixture_vars(system), build.prime),
            fixture_basis(system, build.prime));
  const std::string tail = r.out.substr(r.out.find(']', output) + 1);
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(mask_times(tail), std::string("\n#C Time T sec for computing a GB for a ") +
                                  (build.prime == 65521 ? "DRLDRL" : "BigDexp") +
                                  " ordering(Buchberger)\n");
  std::remove(input.c_str());
}

INSTANTIATE_TEST_SUITE_P(Serveur, ReadRun,
                         testing::Combine(testing::ValuesIn(kBuilds),
                                          testing::Values("cyclic-4", "katsura-3", "noon-4")),
                         [](const auto& i) {
                           std::string name =
                               std::string(std::get<0>(i.param).label) + "_" + std::get<1>(i.param);
                           for (char& c : name)
                             if (c == '-')
                               c = '_';
                           return name;
                         });

// The prime-field program on two-block inputs ("#vars [x1] [x2,...]"): the basis in the block
// order and the dimension and degree of its Hilbert series, against the fixtures.
TEST(ReadRunModp, TwoBlocks) {
  for (const char* system : {"cyclic-5-block1", "katsura-5-block2", "twisted-cubic-block1"}) {
    const std::vector<std::string> vars = fixture_vars(system);
    const int block1 = qov::ref::read_fixture(std::string("systems/") + system + ".txt").block1;
    std::string text = text_input(system);
    // "#vars [x1,x2,...]" split after the first block.
    std::size_t comma = text.find('[');
    for (int i = 0; i < block1; ++i)
      comma = text.find(',', comma + 1);
    text.replace(comma, 1, "] [");
    const std::string input = temp(std::string("blocks") + system + ".txt");
    write_file(input, text);
    const ProgramResult r = run_program(kModp, {"-quiet", "-read", input});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(canonical_items(list_items(r.out, r.out.find("\n[")), vars, 65521),
              fixture_basis(system, 65521))
        << system << "\n"
        << text;
    const std::string dim = "#C Dimension " + std::to_string(fixture_series(system, "dim")[0]) +
                            "   Degree " + std::to_string(fixture_series(system, "degree")[0]) +
                            "\n";
    EXPECT_NE(r.out.find(dim), std::string::npos) << system << r.out;
    std::remove(input.c_str());
  }
}

// -vect 2: two working primes, named by the coefficient header; each residue of the printed
// basis is the fixture basis modulo its prime.
TEST(ReadRunInt, TwoWorkingPrimes) {
  for (const char* system : {"cyclic-4", "katsura-3", "noon-4"}) {
    const std::string input = temp(std::string("vect2") + system + ".txt");
    write_file(input, text_input(system));
    const ProgramResult r = run_program(kInt, {"-pipe", "-vect", "2", "-read", input});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::size_t header = r.out.find("\n#modulo <");
    ASSERT_NE(header, std::string::npos) << r.out;
    std::stringstream primes(r.out.substr(header + 10, r.out.find('>', header) - header - 10));
    std::vector<std::uint64_t> p;
    for (std::uint64_t q; primes >> q;)
      p.push_back(q);
    ASSERT_EQ(p.size(), 2u) << r.out;
    EXPECT_EQ(std::set<std::uint64_t>(p.begin(), p.end()),
              (std::set<std::uint64_t>{4294967279u, 4294967291u}));
    const std::vector<std::string> items = list_items(r.out, r.out.find("#list"));
    for (std::size_t j = 0; j < 2; ++j) {
      std::vector<std::string> residues;
      for (const std::string& item : items)
        residues.push_back(qov::test::residue_text(item, j));
      EXPECT_EQ(canonical_items(residues, fixture_vars(system), p[j]), fixture_basis(system, p[j]))
          << system << " modulo " << p[j];
    }
    std::remove(input.c_str());
  }
}

class TextRun : public testing::TestWithParam<Build> {};

// -pipe: the header block and the quiet Hilbert line; that output read back gives the same basis.
TEST_P(TextRun, PipeOutputReadsBack) {
  const Build& b = GetParam();
  const std::string input = temp(std::string(b.label) + "pipe_in.txt");
  const std::string piped = temp(std::string(b.label) + "pipe_out.txt");
  // A points command: its text, newlines included, goes into the header after the name.
  std::string text = text_input("cyclic-4");
  text.insert(text.find('\n') + 1, "#points <1 2\n 3>\n");
  write_file(input, text);
  const ProgramResult r = run_program(*b.program, {"-pipe", "-read", input});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string coefficients =
      b.prime == 65521 ? "#coeffring modulo 65521\n" : "\n#modulo <4294967291 >\n";
  const std::string order = b.prime == 65521 ? "DRLDRL(4,0)" : "BigDexp(4)";
  EXPECT_EQ(r.out.rfind("#vars [x1,x2,x3,x4]\n\n\n#points  <1 2\n 3>\n" + coefficients +
                            "#properties [GB, " + order +
                            "]\n\n#list\n#C Dimension 1   Degree 4\n[",
                        0),
            0u)
      << r.out;
  write_file(piped, r.out);
  const ProgramResult again = run_program(*b.program, {"-quiet", "-read", piped});
  ASSERT_EQ(again.status, 0) << again.out;
  const auto vars = fixture_vars("cyclic-4");
  EXPECT_EQ(canonical_items(list_items(again.out, 0), vars, b.prime),
            fixture_basis("cyclic-4", b.prime));
  std::remove(input.c_str());
  std::remove(piped.c_str());
}

// The display options on katsura-3: -last, -head with -save, -nooutput -save, -sum, -hilbert.
TEST_P(TextRun, DisplayOptions) {
  const Build& b = GetParam();
  const auto vars = fixture_vars("katsura-3");
  const std::string input = temp(std::string(b.label) + "k3.txt");
  const std::string save = temp(std::string(b.label) + "k3.save");
  write_file(input, text_input("katsura-3"));
  const ProgramResult full = run_program(*b.program, {"-quiet", "-read", input});
  const std::vector<std::string> basis = list_items(full.out, 0);
  ASSERT_EQ(canonical_items(basis, vars, b.prime), fixture_basis("katsura-3", b.prime));

  const ProgramResult last = run_program(*b.program, {"-quiet", "-last", "-read", input});
  EXPECT_EQ(list_items(last.out, 0), std::vector<std::string>{basis.back()});
  const std::string empty = temp(std::string(b.label) + "empty.txt");
  write_file(empty, "#vars [x1,x2]\n#list\n[]\n");
  const ProgramResult none = run_program(*b.program, {"-quiet", "-last", "-read", empty});
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.out.find("[]\n"), std::string::npos) << none.out;

  // -head shows and saves the leading terms; the save file read back through '@' gives them,
  // in the names of the input.
  const ProgramResult head =
      run_program(*b.program, {"-quiet", "-head", "-save", save, "-read", input});
  const std::vector<std::string> heads = list_items(head.out, 0);
  ASSERT_EQ(heads.size(), basis.size());
  for (std::size_t k = 0; k < heads.size(); ++k)
    EXPECT_EQ(basis[k].rfind(heads[k], 0), 0u) << heads[k] << " of " << basis[k];
  const ProgramResult heads_back = run_program(*b.program, {"-quiet", "-read", "@" + save});
  EXPECT_EQ(canonical_items(list_items(heads_back.out, 0), vars, b.prime),
            canonical_items(heads, vars, b.prime));

  // -nooutput -save: nothing shown, the whole basis saved.
  const ProgramResult quiet =
      run_program(*b.program, {"-quiet", "-nooutput", "-head", "-save", save, "-read", input});
  EXPECT_EQ(quiet.out.find('['), std::string::npos) << quiet.out;
  const ProgramResult saved = run_program(*b.program, {"-quiet", "-read", "@" + save});
  EXPECT_EQ(canonical_items(list_items(saved.out, 0), vars, b.prime),
            fixture_basis("katsura-3", b.prime));

  // -sum: the system without its last polynomial, that polynomial given by -sum.
  std::string text = text_input("katsura-3");
  const std::size_t cut = text.rfind(",\n");
  const std::string last_poly = text.substr(cut + 2, text.size() - cut - 4);
  write_file(input, text.substr(0, cut) + "]\n");
  const ProgramResult sum = run_program(*b.program, {"-quiet", "-sum", last_poly, "-read", input});
  EXPECT_EQ(canonical_items(list_items(sum.out, 0), vars, b.prime),
            fixture_basis("katsura-3", b.prime));

  const ProgramResult hilbert =
      run_program(*b.program, {"-quiet", "-hilbert", "-read", temp("none")});
  EXPECT_EQ(hilbert.status, 3) << "missing text file";
  for (const std::string& f : {input, save, empty})
    std::remove(f.c_str());
}

// A -save file replays as the system it saved, in its own ring and names, through -read @FILE
// and -file, whatever the reader's defaults (four variables, the default prime), where it once
// read back only for four-variable systems: two variables, two blocks modulo 32003 (the integer
// build reads them as one block) and a sample run without names.
TEST_P(TextRun, SaveFileReadsBackAsTheSystem) {
  const Build& b = GetParam();
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::string> vars;
    std::uint64_t prime; ///< of the prime-field build
  };
  const std::string faults = qov::ref::data_path("faults/");
  const Case cases[] = {
      {"two variables", {"-read", faults + "server-save-roundtrip.txt"}, {"x", "y"}, 65521},
      {"two blocks", {"-read", faults + "server-lextri-after-pipe.txt"}, {"x1", "x2", "x3"}, 32003},
      {"sample", {"-kat", "3"}, {"a", "b", "c"}, 65521},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::uint64_t p = b.prime == 65521 ? c.prime : b.prime;
    const std::string save = temp(std::string(b.label) + "roundtrip.save");
    std::vector<std::string> args{"-quiet", "-save", save};
    if (b.prime == 65521 && std::string(c.label) == "sample")
      args.insert(args.end(), {"-block", "3"}); // the sample's one block
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult first = run_program(*b.program, args);
    ASSERT_EQ(first.status, 0) << first.out;
    const std::size_t shown = first.out.find("Output: ");
    const std::string basis =
        canonical_items(list_items(first.out, shown == std::string::npos ? 0 : shown), c.vars, p);
    for (const std::vector<std::string>& reader :
         {std::vector<std::string>{"-read", "@" + save}, std::vector<std::string>{"-file", save}}) {
      SCOPED_TRACE(reader[0]);
      std::vector<std::string> again{"-quiet"};
      again.insert(again.end(), reader.begin(), reader.end());
      const ProgramResult back = run_program(*b.program, again);
      ASSERT_EQ(back.status, 0) << back.out;
      const std::size_t output = back.out.find("Output: ");
      EXPECT_EQ(canonical_items(list_items(back.out, output == std::string::npos ? 0 : output),
                                c.vars, p),
                basis)
          << back.out;
    }
    std::remove(save.c_str());
  }
}

// -read - reads standard input; a .gz input under a name with blanks and quotes goes through
// the system's gzip; -gbasis-NF gives the normal forms of the fixture with their multipliers.
TEST_P(TextRun, InputsAndNormalForms) {
  const Build& b = GetParam();
  const auto vars = fixture_vars("katsura-3");
  const ProgramResult piped =
      run_program(*b.program, {"-quiet", "-read", "-"}, {}, text_input("katsura-3"));
  ASSERT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(canonical_items(list_items(piped.out, 0), vars, b.prime),
            fixture_basis("katsura-3", b.prime));

  const std::string plain = temp(std::string(b.label) + " k3 it's \"quoted\".txt");
  write_file(plain, text_input("katsura-3"));
  const ProgramResult gz = run_program("/bin/gzip", {"-f", plain});
  ASSERT_EQ(gz.status, 0) << gz.err;
  const ProgramResult unzipped = run_program(*b.program, {"-quiet", "-read", plain + ".gz"});
  ASSERT_EQ(unzipped.status, 0) << unzipped.out;
  EXPECT_EQ(canonical_items(list_items(unzipped.out, 0), vars, b.prime),
            fixture_basis("katsura-3", b.prime));
  std::remove((plain + ".gz").c_str());

  // The normal forms, each followed by its multiplier, for the first three inputs.
  const std::vector<std::string> inputs = fixture_lines("normal-forms/inputs-4.txt");
  const std::string polys = "[" + inputs[1] + "," + inputs[2] + "," + inputs[3] + "]";
  const std::string input = temp(std::string(b.label) + "nf.txt");
  write_file(input, text_input("katsura-3"));
  const ProgramResult nf = run_program(*b.program, {"-quiet", "-gbasis-NF", polys, "-read", input});
  ASSERT_EQ(nf.status, 0) << nf.out;
  const std::vector<std::string> got = list_items(nf.out, 0);
  const std::vector<std::string> expected =
      fixture_lines("normal-forms/katsura-3.p" + std::to_string(b.prime) + ".inputs-4.txt");
  ASSERT_EQ(got.size(), 6u) << nf.out;
  const qov::ref::Zp k{b.prime};
  const qov::ref::Order o{4, 0, false};
  for (std::size_t j = 0; j < 3; ++j) {
    // NF / multiplier equals the fixture's normal form.
    const auto form = qov::ref::convert(k, o, qov::ref::parse_poly(got[2 * j], vars));
    const auto m = qov::ref::convert(k, o, qov::ref::parse_poly(got[2 * j + 1], vars));
    ASSERT_EQ(m.terms.size(), 1u);
    const auto scaled = qov::ref::scale(k, form, k.inv(m.terms[0].second));
    EXPECT_EQ(scaled, qov::ref::convert(k, o, qov::ref::parse_poly(expected[j], vars)))
        << got[2 * j];
  }
  std::remove(input.c_str());
}

// -eval-one sets the variable to 1 in every polynomial of the result.
TEST_P(TextRun, EvalOne) {
  const Build& b = GetParam();
  const auto vars = fixture_vars("katsura-3");
  const std::string input = temp(std::string(b.label) + "eval.txt");
  write_file(input, text_input("katsura-3"));
  const ProgramResult full = run_program(*b.program, {"-quiet", "-read", input});
  const ProgramResult eval = run_program(*b.program, {"-quiet", "-eval-one", "x4", "-read", input});
  ASSERT_EQ(eval.status, 0) << eval.out;
  const qov::ref::Zp k{b.prime};
  const qov::ref::Order o{4, 0, false};
  std::vector<std::string> expected;
  for (const std::string& item : list_items(full.out, 0)) {
    qov::ref::IntPoly f = qov::ref::parse_poly(item, vars);
    std::vector<std::pair<qov::ref::Exps, qov::ref::Zp::Elem>> terms;
    for (auto& [e, c] : f.terms) {
      e[3] = 0;
      terms.emplace_back(e, k.from(c));
    }
    std::ostringstream os;
    PrintTo(qov::ref::from_terms(k, o, terms), &os);
    expected.push_back(os.str());
  }
  std::vector<std::string> got;
  for (const std::string& item : list_items(eval.out, 0)) {
    std::ostringstream os;
    PrintTo(qov::ref::convert(k, o, qov::ref::parse_poly(item, vars)), &os);
    got.push_back(os.str());
  }
  EXPECT_EQ(got, expected);
  std::remove(input.c_str());
}

// -homog homogenises the input with the last variable, h, declared beside cyclic-4's: under
// -pretend the output is the homogenised input; the basis is a Groebner basis of those inputs
// that gives, with h = 1, a Groebner basis of cyclic-4 itself.
TEST_P(TextRun, HomogUsesTheLastVariable) {
  const Build& b = GetParam();
  std::vector<std::string> vars = fixture_vars("cyclic-4");
  std::string text = text_input("cyclic-4");
  text.replace(text.find(']'), 1, ",h]");
  vars.emplace_back("h");
  const std::string input = temp(std::string(b.label) + "homog.txt");
  write_file(input, text);
  const qov::ref::Zp k{b.prime};
  const qov::ref::Order o{5, 0, false};
  std::vector<qov::ref::Poly<qov::ref::Zp>> homogenised;
  for (const qov::ref::IntPoly& f : qov::ref::read_fixture("systems/cyclic-4.txt").polys) {
    int top = 0;
    for (const auto& [e, c] : f.terms)
      top = std::max(top, e[0] + e[1] + e[2] + e[3]);
    qov::ref::IntPoly h;
    for (auto [e, c] : f.terms) {
      e.push_back(top - e[0] - e[1] - e[2] - e[3]);
      h.terms.emplace_back(e, c);
    }
    homogenised.push_back(qov::ref::convert(k, o, h));
  }
  const auto read_back = [&](const std::string& out) {
    std::vector<qov::ref::Poly<qov::ref::Zp>> g;
    for (const std::string& item : list_items(out, 0))
      g.push_back(qov::ref::convert(k, o, qov::ref::parse_poly(item, vars)));
    return g;
  };
  const ProgramResult pretend =
      run_program(*b.program, {"-quiet", "-homog", "-pretend", "-read", input});
  ASSERT_EQ(pretend.status, 0) << pretend.out << pretend.err;
  EXPECT_EQ(qov::ref::canonical(k, read_back(pretend.out), vars),
            qov::ref::canonical(k, homogenised, vars));

  const ProgramResult r = run_program(*b.program, {"-quiet", "-homog", "-read", input});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<qov::ref::Poly<qov::ref::Zp>> g = read_back(r.out);
  EXPECT_TRUE(qov::ref::is_groebner(k, o, g));
  EXPECT_TRUE(qov::ref::reduces_to_zero(k, o, homogenised, g));
  std::vector<qov::ref::Poly<qov::ref::Zp>> affine;
  for (const auto& f : g) {
    std::vector<std::pair<qov::ref::Exps, std::uint64_t>> terms;
    for (auto [e, c] : f.terms) {
      e[4] = 0;
      terms.emplace_back(e, c);
    }
    affine.push_back(qov::ref::from_terms(k, o, terms));
  }
  std::vector<qov::ref::Poly<qov::ref::Zp>> fixture;
  for (const qov::ref::IntPoly& f :
       qov::ref::read_fixture("bases/cyclic-4.p" + std::to_string(b.prime) + ".txt").polys) {
    qov::ref::IntPoly wide = f;
    for (auto& t : wide.terms)
      t.first.push_back(0);
    fixture.push_back(qov::ref::convert(k, o, wide));
  }
  EXPECT_TRUE(qov::ref::is_groebner(k, o, affine));
  EXPECT_TRUE(qov::ref::reduces_to_zero(k, o, affine, fixture));
  EXPECT_TRUE(qov::ref::reduces_to_zero(k, o, fixture, affine));
  std::remove(input.c_str());
}

// -homog homogenises with the last variable, so an input that uses it is refused, naming the
// variable and the remedy, where it once gave a wrong basis or never ended; with -lvar h the
// same inputs are homogenised by h (checked term by term) and the basis is one of them.
TEST_P(TextRun, HomogRefusesAnInputThatUsesItsLastVariable) {
  const Build& b = GetParam();
  const qov::ref::Zp k{b.prime};
  for (const auto& [file, last] :
       {std::pair{"server-homog-hang.txt", "z"}, std::pair{"server-homog-wrong.txt", "y"}}) {
    SCOPED_TRACE(file);
    const std::string input = qov::ref::data_path(std::string("faults/") + file);
    const ProgramResult refused = run_program(*b.program, {"-quiet", "-homog", "-read", input});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(
        refused.out.find(std::string("the last variable, ") + last + ", which occurs in the input"),
        std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("-lvar h"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find('['), std::string::npos) << "no basis: " << refused.out;

    std::ifstream in(input);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> vars = list_items(text, 0);
    vars.emplace_back("h");
    const qov::ref::Order o{static_cast<int>(vars.size()), 0, false};
    std::vector<qov::ref::Poly<qov::ref::Zp>> homogenised;
    for (const std::string& item : list_items(text, text.find("#list"))) {
      qov::ref::IntPoly f = qov::ref::parse_poly(item, vars);
      int top = 0;
      for (const auto& [e, c] : f.terms)
        top = std::max(top, std::accumulate(e.begin(), e.end(), 0));
      for (auto& [e, c] : f.terms)
        e.back() = top - std::accumulate(e.begin(), e.end(), 0);
      homogenised.push_back(qov::ref::convert(k, o, f));
    }
    const auto read_back = [&](const std::string& out) {
      std::vector<qov::ref::Poly<qov::ref::Zp>> g;
      for (const std::string& item : list_items(out, 0))
        g.push_back(qov::ref::convert(k, o, qov::ref::parse_poly(item, vars)));
      return g;
    };
    const ProgramResult pretend =
        run_program(*b.program, {"-quiet", "-lvar", "h", "-homog", "-pretend", "-read", input});
    ASSERT_EQ(pretend.status, 0) << pretend.out;
    EXPECT_EQ(qov::ref::canonical(k, read_back(pretend.out), vars),
              qov::ref::canonical(k, homogenised, vars));
    const ProgramResult r =
        run_program(*b.program, {"-quiet", "-lvar", "h", "-homog", "-read", input});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<qov::ref::Poly<qov::ref::Zp>> g = read_back(r.out);
    EXPECT_TRUE(qov::ref::is_groebner(k, o, g)) << r.out;
    EXPECT_TRUE(qov::ref::reduces_to_zero(k, o, homogenised, g)) << r.out;
  }
  // The input's own homogenising action refuses it too.
  const std::string input = temp(std::string(b.label) + "homog_action.txt");
  write_file(input, "#vars [x,y]\n#homog\n[x^2+y-1, y^2+x]\n");
  const ProgramResult action = run_program(*b.program, {"-quiet", "-read", input});
  EXPECT_EQ(action.status, 3);
  EXPECT_NE(action.out.find("-lvar h"), std::string::npos) << action.out;
  std::remove(input.c_str());
}

// A list already homogeneous that holds the last variable (what a run under -homog -lvar h
// writes) is its own homogenised list, where -homog refused it ("Homogenising uses the last
// variable, h, which occurs in the input: ..., for example with -lvar h", under the run's own
// -lvar h). One that is not homogeneous is still refused, the example naming another variable.
// Such a run's header puts h in a block of its own in the prime-field build.
TEST_P(TextRun, HomogTakesAHomogeneousListAsItIs) {
  const Build& b = GetParam();
  const qov::ref::Zp k{b.prime};
  const std::vector<std::string> vars = {"x", "y", "h"};
  const qov::ref::Order o{3, 0, false};
  const std::string input = temp(std::string(b.label) + "homogeneous.txt");
  const std::vector<std::string> items = {"x^2-h^2", "x*y-y*h", "y^3"};
  const bool prime_field = b.program == &kModp;
  const std::string lvar_vars = prime_field ? "#vars [x,y] [h]\n" : "#vars [x,y,h]\n";
  const auto polys = [&](const std::vector<std::string>& texts) {
    std::vector<qov::ref::Poly<qov::ref::Zp>> g;
    for (const std::string& item : texts)
      g.push_back(qov::ref::convert(k, o, qov::ref::parse_poly(item, vars)));
    return qov::ref::canonical(k, g, vars);
  };
  const std::pair<std::vector<std::string>, std::string> runs[] = {
      {{"-homog"}, "#vars [x,y,h]\n"}, {{"-homog", "-lvar", "h"}, lvar_vars}};
  for (const auto& [options, header] : runs) {
    SCOPED_TRACE(options.size());
    write_file(input, header + "#list\n[x^2-h^2, x*y-y*h, y^3]\n");
    std::vector<std::string> args{"-quiet", "-pretend"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-read", input});
    const ProgramResult r = run_program(*b.program, args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(polys(list_items(r.out, 0)), polys(items));
  }
  write_file(input, lvar_vars + "#list\n[x^2-h, y]\n");
  const ProgramResult refused =
      run_program(*b.program, {"-quiet", "-homog", "-lvar", "h", "-read", input});
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.out.find("the last variable, h, which occurs in the input: declare a variable "
                             "for it, for example with -lvar h0\n"),
            std::string::npos)
      << refused.out;
  std::remove(input.c_str());
}

// Under -block the prime-field ring is the first group of names, so a -lvar name after a
// one-group header joins it as the ring's last variable: -lvar h -block 2 of #vars [x,y,z]
// computes in (x,y | z,h), the ring of #vars [x,y] [z] with -lvar h, and -homog homogenises with
// h. The name once fell outside the ring: -homog refused naming z, and an input that used the
// name ended with an internal message. The refusal stays for an input that uses h.
TEST(ServeurModp, LvarIsTheLastVariableOfTheRingUnderBlock) {
  const qov::ref::Zp k{101};
  const std::vector<std::string> vars{"x", "y", "z", "h"};
  const qov::ref::Order o{4, 2, false};
  const auto read_back = [&](const std::string& out) {
    std::vector<qov::ref::Poly<qov::ref::Zp>> g;
    for (const std::string& item : list_items(out, 0))
      g.push_back(qov::ref::convert(k, o, qov::ref::parse_poly(item, vars)));
    return g;
  };
  const std::string one = temp("lvar_block_one.txt");
  const std::string two = temp("lvar_block_two.txt");
  const std::string list = "[x^2+y*z-3, y*z^2-x+1, z^3-2*x*y+y]\n";
  write_file(one, "#vars [x,y,z]\n#coeffring modulo 101\n#list\n" + list);
  write_file(two, "#vars [x,y] [z]\n#coeffring modulo 101\n#list\n" + list);
  // The homogenised inputs, by hand: degrees 2, 3 and 3.
  std::vector<qov::ref::Poly<qov::ref::Zp>> homogenised;
  for (const char* f : {"x^2+y*z-3*h^2", "y*z^2-x*h^2+h^3", "z^3-2*x*y*h+y*h^2"})
    homogenised.push_back(qov::ref::convert(k, o, qov::ref::parse_poly(f, vars)));
  const ProgramResult homog =
      run_program(kModp, {"-quiet", "-homog", "-lvar", "h", "-block", "2", "-read", one});
  ASSERT_EQ(homog.status, 0) << homog.out;
  const std::vector<qov::ref::Poly<qov::ref::Zp>> g = read_back(homog.out);
  EXPECT_TRUE(qov::ref::is_groebner(k, o, g)) << homog.out;
  EXPECT_TRUE(qov::ref::reduces_to_zero(k, o, homogenised, g)) << homog.out;
  const ProgramResult twin = run_program(kModp, {"-quiet", "-homog", "-lvar", "h", "-read", two});
  ASSERT_EQ(twin.status, 0) << twin.out;
  EXPECT_EQ(mask_times(homog.out), mask_times(twin.out));

  // The name is a variable of the ring: an input may use it.
  const std::string uses = temp("lvar_block_uses.txt");
  write_file(uses, "#vars [x,y,z]\n#coeffring modulo 101\n#list\n"
                   "[x^2+y*z-3, y*z^2-x+1, z^3-2*x*y+h]\n");
  std::vector<qov::ref::Poly<qov::ref::Zp>> inputs;
  for (const char* f : {"x^2+y*z-3", "y*z^2-x+1", "z^3-2*x*y+h"})
    inputs.push_back(qov::ref::convert(k, o, qov::ref::parse_poly(f, vars)));
  const ProgramResult r =
      run_program(kModp, {"-quiet", "-lvar", "h", "-block", "2", "-read", uses});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(qov::ref::is_groebner(k, o, read_back(r.out))) << r.out;
  EXPECT_TRUE(qov::ref::reduces_to_zero(k, o, inputs, read_back(r.out))) << r.out;
  const ProgramResult refused =
      run_program(kModp, {"-quiet", "-homog", "-lvar", "h", "-block", "2", "-read", uses});
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.out.find("the last variable, h, which occurs in the input"), std::string::npos)
      << refused.out;
  for (const std::string& f : {one, two, uses})
    std::remove(f.c_str());
}

// The Hilbert numerator of the unit ideal (and of an input holding a constant) is the number 0
// on its comment or list line in every form that prints it, where it once stood alone on a line
// of its own (five lines for -hilbert-include); the -pipe output still reads back.
TEST_P(TextRun, ZeroHilbertNumeratorStaysOnItsLine) {
  const Build& b = GetParam();
  const std::string unit = qov::ref::data_path("faults/server-unit-ideal.txt");
  const std::string constant = temp(std::string(b.label) + "constant.txt");
  write_file(constant, "#vars [x,y]\n#list\n[1, x]\n");
  struct Case {
    std::vector<std::string> args;
    const std::string* input;
    const char* line;
  };
  const Case cases[] = {
      {{"-quiet", "-hilbert"}, &unit, "#C Hilbert 0\n"},
      {{"-pipe", "-hilbert"}, &unit, "#C Hilbert 0\n"},
      {{"-quiet", "-hilbert-include"}, &constant, "\n[0,0,0,0]\n"},
      {{"-pipe", "-hilbert-include"}, &constant, "\n[0,0,0,0]\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-read", *c.input});
    SCOPED_TRACE(args[0] + " " + args[1]);
    const ProgramResult r = run_program(*b.program, args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line != "0" && line != "[" && line != ",") << "a bare line in\n" << r.out;
    if (args[0] == "-pipe" && c.input == &unit) {
      const std::string piped = temp(std::string(b.label) + "unit_pipe.txt");
      write_file(piped, r.out);
      const ProgramResult back = run_program(*b.program, {"-quiet", "-read", piped});
      EXPECT_EQ(back.status, 0) << back.out;
      EXPECT_EQ(list_items(back.out, 0), std::vector<std::string>{"1"}) << back.out;
      std::remove(piped.c_str());
    }
  }
  std::remove(constant.c_str());
}

// "#Map" needs its second list: without it the run ends naming the line; with an explicit []
// it reduces modulo the empty list, the input made monic, in the order read.
TEST_P(TextRun, MapWithoutASecondList) {
  const std::string input = temp(std::string(GetParam().label) + "map.txt");
  const struct {
    const char* text;
    int status;
    const char* out;
  } cases[] = {
      {"#vars [x,y]\n#Map\n[2*x+2,y]\n", 3,
       "#error (fatal): End of input at line 4: no list to reduce by follows the input list\n"},
      {"#vars [x,y]\n#Map\n[2*x+2,y]\n[]\n", 0, "[y,x+1]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(input, c.text);
    const ProgramResult r = run_program(*GetParam().program, {"-quiet", "-read", input});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out) << r.out;
  }
  std::remove(input.c_str());
}

// The prime-field sample run needs the length of the first block: without -block or WZBLOCK
// the message names both, as the help does; with either the sample runs.
TEST(SampleRun, FirstBlockFromTheOptionOrTheEnvironment) {
  const ProgramResult missing = run_program(kModp, {"-quiet", "-kat", "4"});
  EXPECT_EQ(missing.status, 3);
  for (const char* name : {"-block <length>", "WZBLOCK", "4 for one block"})
    EXPECT_NE(missing.out.find(name), std::string::npos) << name << " in " << missing.out;
  const ProgramResult help = run_program(kModp, {"-help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name : {"-block <k>", "WZBLOCK", "-kat"})
    EXPECT_NE(help.out.find(name), std::string::npos) << name << " in " << help.out;
  const ProgramResult option = run_program(kModp, {"-quiet", "-block", "4", "-kat", "4"});
  EXPECT_EQ(option.status, 0) << option.out;
  const ProgramResult environment = run_program(kModp, {"-quiet", "-kat", "4"}, {"WZBLOCK=4"});
  EXPECT_EQ(environment.status, 0) << environment.out;
  EXPECT_EQ(mask_times(option.out), mask_times(environment.out));
}

INSTANTIATE_TEST_SUITE_P(Serveur, TextRun, testing::ValuesIn(kBuilds),
                         [](const auto& i) { return std::string(i.param.label); });

} // namespace
