// What a server run writes reads back: each writer (the -pipe output, the -save file read back by
// "#read", a stopped run's output) of each ring shape (one block, two blocks, -var, -lvar,
// -block, -homog -lvar and their combinations), read back in a run with the options of the run
// that wrote it, gives the list and the ring that run printed; read back under other options it
// gives the same list or is refused, naming both rings. So do the outputs of -lvar runs over
// each #vars form and of the sample runs under -var.
#include "tests/programs/serveur_faults.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using qov::test::Program;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::run_read;
using Build = qov::test::FaultBuild;

/// A ring shape: how the input's #vars groups its names, and the options of the run.
struct Shape {
  const char* what;
  bool two_groups; ///< the last name in a second group of the #vars
  std::vector<std::string> options;
  [[nodiscard]] bool homog() const {
    return std::find(options.begin(), options.end(), "-homog") != options.end();
  }
};
const std::vector<Shape> kShapes = {
    {"one block", false, {}},
    {"two blocks", true, {}},
    {"-var t", false, {"-var", "t"}},
    {"-lvar h", false, {"-lvar", "h"}},
    {"-block 2", false, {"-block", "2"}},
    {"-block 1", false, {"-block", "1"}},
    {"-homog -lvar h", false, {"-homog", "-lvar", "h"}},
    {"-var t -lvar h", false, {"-var", "t", "-lvar", "h"}},
    {"-block 2 -lvar h", false, {"-block", "2", "-lvar", "h"}},
    {"-homog -lvar h -block 2", false, {"-homog", "-lvar", "h", "-block", "2"}},
};

enum class Writer : unsigned char { Pipe, Save, Stopped };
struct WriterRow {
  const char* what;
  Writer writer;
};
const WriterRow kWriters[] = {
    {"-pipe output", Writer::Pipe},
    {"-save read by #read", Writer::Save},
    {"a stopped run's output", Writer::Stopped},
};

/// "#vars [a,b,c]\n", or "#vars [a,b] [c]\n" for a shape of two groups.
std::string vars_line(const std::vector<std::string>& names, bool two_groups) {
  std::string line = "#vars [";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (two_groups && i + 1 == names.size())
      line += "] [";
    else if (i > 0)
      line += ",";
    line += names[i];
  }
  return line + "]\n";
}

/// A list whose basis differs from ring to ring (block orders eliminate), so that a list read in
/// another ring than its writer's comes out otherwise.
const std::vector<std::string> kXyz = {"x", "y", "z"};
constexpr char kRingBound[] = "#coeffring modulo 101\n#list\n[x^2+y*z-2, y^2-x*z+1, z^2-x-y]\n";
/// A list that is its own basis in every ring of the shapes (each member in one variable), so
/// that a reading under other options gives the same list wherever it reads.
constexpr char kEveryRing[] = "#coeffring modulo 101\n#list\n[x^2-1, y^2-2, z^2-3]\n";

/// The first line of out that begins with head ("" when none).
std::string line_of(const std::string& out, const std::string& head) {
  std::size_t at = out.compare(0, head.size(), head) == 0 ? 0 : out.find("\n" + head);
  if (at == std::string::npos)
    return "";
  at += at == 0 && out.compare(0, head.size(), head) == 0 ? 0 : 1;
  return out.substr(at, out.find('\n', at) - at);
}

/// out without its comment lines (the integer build's word on the modulus, say).
std::string without_comments(const std::string& out) {
  std::string kept;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = std::min(out.find('\n', at), out.size() - 1) + 1;
    if (out.compare(at, 3, "#C ") != 0)
      kept += out.substr(at, end - at);
    at = end;
  }
  return kept;
}

/// The members of the list printed after "#list" (the list of a -pipe run).
std::vector<std::string> printed_list(const std::string& out) {
  return qov::test::list_items(out, out.find("\n#list\n"));
}

std::vector<std::string> with(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

/// The text input of the katsura-8 fixture with its names grouped as shape groups them.
std::string katsura_input(const Shape& shape) {
  std::vector<std::string> names;
  for (int i = 0; i <= 8; ++i)
    names.push_back("u" + std::to_string(i));
  const std::string fixture = qov::test::file_text(qov::test::fault("server-katsura-8.txt"));
  return vars_line(names, shape.two_groups) + fixture.substr(fixture.find('\n') + 1);
}

/// What a writer of shape wrote, and how to read it back under options.
struct Written {
  ProgramResult run; ///< the writer's run (its -pipe output)
  std::string path;  ///< the file to read back with -read
};

Written write(const Build& b, Writer writer, const Shape& shape, const std::string& dir,
              const char* system) {
  const std::string input = dir + "/input.txt";
  const std::string back = dir + "/back.txt";
  const std::string save = dir + "/w.sav";
  Written w;
  w.path = back;
  switch (writer) {
  case Writer::Pipe:
    qov::test::write_file(input, vars_line(kXyz, shape.two_groups) + system);
    w.run = run_read(b.program, with(shape.options, {"-pipe"}), input);
    qov::test::write_file(back, w.run.out);
    break;
  case Writer::Save:
    qov::test::write_file(input, vars_line(kXyz, shape.two_groups) + system);
    w.run = run_read(b.program, with(shape.options, {"-pipe", "-save", save}), input);
    // The input's own header, its list the save.
    qov::test::write_file(back, vars_line(kXyz, shape.two_groups) +
                                    "#coeffring modulo 101\n#list\n#read " + save + "\n");
    break;
  case Writer::Stopped: {
    // The interrupt is pending before the basis starts (the input comes through a named pipe),
    // so the run stops at once, whatever the machine's load.
    w.run = qov::test::run_stopped_at_once(b.program, with(shape.options, {"-pipe"}),
                                           katsura_input(shape), input + ".fifo");
    qov::test::write_file(back, w.run.out);
    break;
  }
  }
  EXPECT_EQ(w.run.status, 0) << w.run.out;
  return w;
}

class ServeurRoundTrip : public testing::TestWithParam<Build> {
protected:
  std::string folder() {
    const std::string dir = qov::test::per_test_temp("serveur_", GetParam().label);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    return dir;
  }
};

// Under its own options: the -pipe output of a run under -var t (#vars [t,x,y,z]) ended with
// "The variable t is declared twice", under -lvar h "The variable h of -lvar is declared
// twice", under -block 2 ([x,y] [z]) "parse_DMP__DRLDRL__GFC: no variable x2 in a domain of 2
// variables", and the -homog -lvar h save with "Homogenising uses the last variable, h, ...".
// Each gives the ring and the list its writer printed now. A stopped run's output reads back as
// the partial list it holds (-pretend takes it as it is, the list held in reverse).
TEST_P(ServeurRoundTrip, WhatARunWritesReadsBackUnderItsOwnOptions) {
  const Build& b = GetParam();
  const std::string dir = folder();
  for (const WriterRow& row : kWriters) {
    SCOPED_TRACE(row.what);
    if (row.writer == Writer::Stopped && !qov::test::sees_blocked_reads())
      continue; // the stopped writer needs /proc/PID/syscall to see where the run is blocked
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(shape.what);
      const Written w = write(b, row.writer, shape, dir, kRingBound);
      // A partial list is taken as it is: its basis may be far beyond the stopped run.
      const bool stopped = row.writer == Writer::Stopped;
      const ProgramResult r =
          run_read(b.program,
                   with(shape.options, stopped ? std::vector<std::string>{"-pipe", "-pretend"}
                                               : std::vector<std::string>{"-pipe"}),
                   w.path);
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(line_of(r.out, "#vars"), line_of(w.run.out, "#vars"));
      if (!stopped) {
        EXPECT_EQ(line_of(r.out, "#properties"), line_of(w.run.out, "#properties"));
        EXPECT_EQ(printed_list(r.out), printed_list(w.run.out));
        continue;
      }
      std::vector<std::string> partial = printed_list(w.run.out);
      std::vector<std::string> read = printed_list(r.out);
      std::sort(partial.begin(), partial.end());
      std::sort(read.begin(), read.end());
      EXPECT_EQ(read, partial);
    }
  }
  std::filesystem::remove_all(dir);
}

/// The rings named in a line: each "[...]" group, with a second group after a blank.
std::set<std::string> rings_named(const std::string& line) {
  std::set<std::string> rings;
  for (std::size_t at = line.find('['); at != std::string::npos; at = line.find('[', at)) {
    std::size_t end = line.find(']', at);
    if (end == std::string::npos)
      break;
    if (line.compare(end + 1, 2, " [") == 0 && line.find(']', end + 1) != std::string::npos)
      end = line.find(']', end + 1);
    rings.insert(line.substr(at, end + 1 - at));
    at = end + 1;
  }
  return rings;
}

// Under other options, a list each ring gives as its own basis reads as the same list, or the
// run ends with one line that names two rings (the writer's and the one the options ask for). A
// -homog reader of a list that is not homogeneous homogenises it, and is left out.
TEST_P(ServeurRoundTrip, WhatARunWritesReadsTheSameUnderOtherOptionsOrNamesBothRings) {
  const Build& b = GetParam();
  const std::string dir = folder();
  for (const WriterRow& row : kWriters) {
    if (row.writer == Writer::Stopped)
      continue;
    SCOPED_TRACE(row.what);
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(std::string("written under ") + shape.what);
      const Written w = write(b, row.writer, shape, dir, kEveryRing);
      const std::string vars = line_of(w.run.out, "#vars");
      const std::string ring = vars.substr(vars.find('['));
      for (const Shape& other : kShapes) {
        if (other.options == shape.options || (other.homog() && !shape.homog()))
          continue;
        SCOPED_TRACE(std::string("read under ") + other.what);
        const ProgramResult r = run_read(b.program, with(other.options, {"-pipe"}), w.path);
        if (r.status == 0) {
          EXPECT_EQ(printed_list(r.out), printed_list(w.run.out));
          continue;
        }
        EXPECT_EQ(r.status, 3);
        const std::string refusal = without_comments(r.out);
        ASSERT_EQ(std::count(refusal.begin(), refusal.end(), '\n'), 1) << r.out;
        EXPECT_EQ(refusal.rfind("#error (fatal): ", 0), 0u) << r.out;
        // The header refusal names the ring its writer printed; a "#read" refusal the file's
        // ring in this run (with its -var and -lvar names) and the header's.
        const std::set<std::string> rings = rings_named(refusal);
        EXPECT_GE(rings.size(), 2u) << r.out;
        if (row.writer == Writer::Pipe) {
          EXPECT_EQ(rings.count(ring), 1u) << r.out;
        }
        EXPECT_EQ(refusal.find("parse_"), std::string::npos) << r.out;
      }
    }
  }
  std::filesystem::remove_all(dir);
}

/// "#vars " and the names as a form writes them: "x,y,z", "[x,y,z]" or "[x,y] [z]".
struct VarsForm {
  const char* what;
  const char* names;
};
const VarsForm kVarsForms[] = {
    {"no brackets", "x,y,z"}, {"one group", "[x,y,z]"}, {"two groups", "[x,y] [z]"}};

/// The -lvar options of a read-back row, and whether it eliminates.
struct LvarRow {
  std::vector<std::string> options;
  [[nodiscard]] bool has(const char* word) const {
    return std::find(options.begin(), options.end(), word) != options.end();
  }
  /// The options without the -lvar names: the ring the header declares alone.
  [[nodiscard]] std::vector<std::string> without_lvar() const {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (options[i] == "-lvar")
        ++i;
      else
        kept.push_back(options[i]);
    }
    return kept;
  }
};

// The -pipe output of every -lvar run (one and two names, with -var t, -homog, -elim and -block,
// over a #vars line without brackets, of one group and of two groups) reads back under the run's
// own options: its header names the -lvar names last, in the one group of the ring a one-block
// run used (#vars [x,y,z,h]) or after the first group, and declares that ring as written. That
// output was refused ("The header declares the ring [x,y,z,h], and -lvar h the ring [x,y,z]
// [h]: ..."), and so was -elim's #vars [h]. A basis reads back as the list and the ring its
// writer printed. An elimination's output is the system of its ring, which -elim eliminates
// again: it reads as its header declares it, giving the list of the same file read without the
// -lvar options.
TEST_P(ServeurRoundTrip, WhatALvarRunWritesReadsBackUnderItsOwnOptions) {
  const Build& b = GetParam();
  const std::string dir = folder();
  // A list in h (free of k): each ring of the rows gives it another basis. -homog takes none that
  // holds its last variable.
  const std::string in_h = "#coeffring modulo 101\n#list\n[x^2+y*h-2, y^2-x*z+1, z^2-x-h, h^2-y]\n";
  const std::string free = "#coeffring modulo 101\n#list\n[x^2+y*z-2, y^2-x*z+1, z^2-x-y]\n";
  const LvarRow rows[] = {
      {{"-lvar", "h"}},
      {{"-lvar", "h", "-lvar", "k"}},
      {{"-var", "t", "-lvar", "h"}},
      {{"-homog", "-lvar", "h"}},
      {{"-homog", "-lvar", "h", "-lvar", "k"}},
      {{"-lvar", "h", "-block", "2"}},
      {{"-lvar", "h", "-elim"}},
      {{"-lvar", "h", "-lvar", "k", "-elim"}},
      {{"-var", "t", "-lvar", "h", "-elim"}},
  };
  const std::string input = dir + "/input.txt";
  const std::string back = dir + "/back.txt";
  for (const VarsForm& form : kVarsForms) {
    SCOPED_TRACE(form.what);
    for (const LvarRow& row : rows) {
      std::string trace;
      for (const std::string& word : row.options)
        trace += " " + word;
      SCOPED_TRACE(trace);
      const bool elim = row.has("-elim");
      // The integer build refuses -elim of a first block shorter than the ring (tested apart);
      // -block takes no two-group header of another first group; and the prime-field domain has
      // no ring of an empty first block and two variables after it, which the #vars [] of -lvar
      // h -lvar k -elim over one block would need.
      if ((!b.prime_field && elim && form.names[0] == '[') ||
          (row.has("-block") && std::string(form.names) == "[x,y] [z]") ||
          (elim && row.has("k") && form.names[0] != '['))
        continue;
      qov::test::write_file(input, "#vars " + std::string(form.names) + "\n" +
                                       (row.has("-homog") ? free : in_h));
      const ProgramResult w = run_read(b.program, with(row.options, {"-pipe", "-quiet"}), input);
      ASSERT_EQ(w.status, 0) << w.out;
      qov::test::write_file(back, w.out);
      const ProgramResult r = run_read(b.program, with(row.options, {"-pipe", "-quiet"}), back);
      ASSERT_EQ(r.status, 0) << w.out << r.out;
      if (!elim) {
        EXPECT_EQ(line_of(r.out, "#vars"), line_of(w.out, "#vars"));
        EXPECT_EQ(line_of(r.out, "#properties"), line_of(w.out, "#properties"));
        EXPECT_EQ(printed_list(r.out), printed_list(w.out));
        continue;
      }
      const ProgramResult declared =
          run_read(b.program, with(row.without_lvar(), {"-pipe", "-quiet"}), back);
      ASSERT_EQ(declared.status, 0) << declared.out;
      EXPECT_EQ(printed_list(r.out), printed_list(declared.out));
      // A header that leaves the -lvar names out (#vars [] of a one-block elimination) gets them.
      if (line_of(w.out, "#vars").find('h') != std::string::npos) {
        EXPECT_EQ(line_of(r.out, "#vars"), line_of(declared.out, "#vars"));
        EXPECT_EQ(line_of(r.out, "#properties"), line_of(declared.out, "#properties"));
      }
    }
  }
  std::filesystem::remove_all(dir);
}

// The sample run under -var t names the sample's variables as without it (a, b, c), behind t,
// in the ring a -read of "#vars [a,b,c]" under the same options gives: it printed "?" for them,
// the system in t and two of them. Its input and its basis are the -read run's, and its basis
// read back under those options, written out or from its -save, is that list again.
TEST_P(ServeurRoundTrip, ASampleRunUnderVarNamesItsVariablesAsARead) {
  const Build& b = GetParam();
  const std::string dir = folder();
  const std::string coefficients =
      b.prime_field ? "#coeffring modulo 65521\n" : "#coeffring integer\n";
  // The prime-field sample run takes its first block from -block, which counts the -var names.
  const std::vector<std::vector<std::string>> option_sets =
      b.prime_field
          ? std::vector<std::vector<std::string>>{{"-var", "t", "-block", "3"},
                                                  {"-var", "t", "-block", "1"},
                                                  {"-var", "s", "-var", "t", "-block", "4"},
                                                  {"-var", "t", "-homog", "-block", "4"}}
          : std::vector<std::vector<std::string>>{
                {"-var", "t"}, {"-var", "s", "-var", "t"}, {"-var", "t", "-homog"}};
  const std::string file = dir + "/list.txt";
  for (const std::vector<std::string>& options : option_sets) {
    for (const std::vector<std::string>& sample :
         std::vector<std::vector<std::string>>{{"-kat", "3"}, {"-bin", "3"}, {"3"}}) {
      std::string trace;
      for (const std::string& word : with(options, sample))
        trace += " " + word;
      SCOPED_TRACE(trace);
      const std::string save = dir + "/sample.sav";
      const ProgramResult s =
          run_program(b.program, with(with(options, {"-quiet", "-save", save}), sample));
      ASSERT_EQ(s.status, 0) << s.out;
      EXPECT_EQ(s.out.find('?'), std::string::npos) << s.out;
      const std::vector<std::string> input = qov::test::list_items(s.out, s.out.find("Input: "));
      const std::vector<std::string> basis = qov::test::list_items(s.out, s.out.find("Output: "));
      for (const std::string& member : input)
        EXPECT_EQ(member.find_first_of("st"), std::string::npos) << member;
      // The same system from a file, and the basis read back.
      const std::string header = "#vars [a,b,c]\n" + coefficients + "#list\n";
      qov::test::write_file(file, header + qov::test::bracketed(input));
      const ProgramResult r = run_read(b.program, with(options, {"-quiet", "-pipe"}), file);
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(printed_list(r.out), basis);
      EXPECT_EQ(line_of(r.out, "#C Dimension"), line_of(s.out, "#C Dimension"));
      for (const std::string& list : {qov::test::bracketed(basis), "#read " + save + "\n"}) {
        qov::test::write_file(file, header + list);
        const ProgramResult again = run_read(b.program, with(options, {"-quiet", "-pipe"}), file);
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_EQ(printed_list(again.out), basis);
      }
    }
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Builds, ServeurRoundTrip, testing::ValuesIn(qov::test::kFaultBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.label);
                         });

} // namespace
