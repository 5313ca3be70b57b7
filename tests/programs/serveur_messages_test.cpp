// The message runs of both server programs: a message file written byte by byte (-file, -test,
// '@' names), and the client run against a controlling process listening on 127.0.0.1.
#include "runtime/messages.h"
#include "tests/programs/serveur_channel.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/hilbert_fixture.h"
#include "tests/support/program_driver.h"
#include "tests/support/protocol_list.h"
#include "tests/support/ref_poly.h"
#include "tests/support/wire_bytes.h"
#include "tests/support/wire_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using qov::test::Build;
using qov::test::Bytes;
using qov::test::canonical_items;
using qov::test::cat;
using qov::test::Controller;
using qov::test::fixture_basis;
using qov::test::kBuilds;
using qov::test::list_bytes;
using qov::test::list_items;
using qov::test::Program;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::Usr1Session;
using qov::test::word;

std::string write_bytes(const std::string& name, const Bytes& bytes) {
  const std::string path = testing::TempDir() + "serveur_msg_" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

const std::vector<std::string> kNames{"a", "b", "c", "d"};

std::string canonical_output(const std::string& out, std::size_t from, std::uint64_t p) {
  return canonical_items(list_items(out, from), kNames, p, {"x1", "x2", "x3", "x4"});
}

class MessageRun : public testing::TestWithParam<Build> {};

// -file: set-up messages, QUIT and a trailing list (its [6] is the number read after QUIT): the
// basis of that list is the fixture's.
TEST_P(MessageRun, FileRunComputesTheTrailingList) {
  const Build& b = GetParam();
  const qov::ref::PolyFile system = qov::ref::read_fixture("systems/katsura-3.txt");
  const std::string path = write_bytes(
      std::string(b.label) + "k3.msg",
      cat({b.domain(4), word(MSG_WZ_QUIT), list_bytes(system.polys, b.prime_field, b.prime)}));
  const ProgramResult r = run_program(b.program, {"-file", path});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::size_t output = r.out.find("Output: [");
  ASSERT_NE(output, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Input: ["), std::string::npos);
  EXPECT_EQ(canonical_output(r.out, output, b.prime), fixture_basis("katsura-3", b.prime));
  EXPECT_NE(r.out.find("       Nb sol: 8 Sp dim: "), std::string::npos) << r.out;

  // The replay run of the same file ends after the number that follows QUIT.
  const ProgramResult replay = run_program(b.program, {"-test", path});
  EXPECT_EQ(replay.status, 0) << replay.out;
  EXPECT_EQ(replay.out.find("Output: "), std::string::npos);
  // '@' names: the last list of the replay (a GROEBNER request before QUIT) as the input list.
  const std::string request =
      write_bytes(std::string(b.label) + "k3req.msg",
                  cat({b.domain(4), word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0),
                       list_bytes(system.polys, b.prime_field, b.prime), word(MSG_WZ_QUIT)}));
  const ProgramResult at = run_program(b.program, {"-quiet", "-read", "@" + request});
  ASSERT_EQ(at.status, 0) << at.out;
  EXPECT_EQ(canonical_output(at.out, 0, b.prime), fixture_basis("katsura-3", b.prime));
  std::remove(path.c_str());
  std::remove(request.c_str());
}

// -read @ of a message file that ends without its QUIT and without a list (an empty file, a
// save cut short in its set-up) holds no system: it ends as -file ends on it ("Unexpected end of
// message stream", status 3), where it was read as the empty list with status 0. A list that
// ends the file without QUIT after it, as saves were written before they carried QUIT, is
// still the input of -read @ (the -file run finds no list after it). A "#read" of the file in a
// text input, which read the empty list, ends as -read @ of it does.
TEST_P(MessageRun, AMessageFileWithoutASystemIsRefused) {
  const Build& b = GetParam();
  const qov::ref::PolyFile system = qov::ref::read_fixture("systems/katsura-3.txt");
  struct Case {
    const char* what;
    Bytes bytes;
    int read_status; ///< of -read @FILE (-file FILE ends with status 3 in every case)
  };
  const Case cases[] = {
      {"empty", {}, 3},
      {"set-up only", b.domain(4), 3},
      {"a list without QUIT", cat({b.domain(4), list_bytes(system.polys, b.prime_field, b.prime)}),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write_bytes(std::string(b.label) + "noquit.msg", c.bytes);
    const ProgramResult file = run_program(b.program, {"-quiet", "-file", path});
    EXPECT_EQ(file.status, 3) << file.out;
    EXPECT_NE(file.out.find("#error (fatal): Unexpected end of message stream\n"),
              std::string::npos)
        << file.out;
    const std::string text = testing::TempDir() + "serveur_msg_" + b.label + "noquit.txt";
    qov::test::write_file(text, "#vars [a,b,c,d]\n#list\n#read " + path + "\n");
    for (const std::string& input : {"@" + path, text}) {
      SCOPED_TRACE(input);
      const ProgramResult at = run_program(b.program, {"-quiet", "-read", input});
      EXPECT_EQ(at.status, c.read_status) << at.out;
      if (c.read_status == 0) {
        EXPECT_EQ(canonical_output(at.out, 0, b.prime), fixture_basis("katsura-3", b.prime));
      } else {
        EXPECT_NE(at.out.find("#error (fatal): Unexpected end of message stream\n"),
                  std::string::npos)
            << at.out;
      }
    }
    std::remove(path.c_str());
    std::remove(text.c_str());
  }
}

// A missing message file: the channel's error, then the fatal read (status 3); the input of
// -read @ ends in one line that names it.
TEST_P(MessageRun, MissingFileIsFatal) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-file", "/nonexistent/f.msg"},
        std::vector<std::string>{"-test", "/nonexistent/f.msg"}}) {
    const ProgramResult r = run_program(GetParam().program, args);
    EXPECT_EQ(r.status, 3) << args[0];
    EXPECT_NE(r.out.find("Can't open /nonexistent/f.msg !"), std::string::npos) << r.out;
  }
  const ProgramResult at =
      run_program(GetParam().program, {"-quiet", "-read", "@/nonexistent/f.msg"});
  EXPECT_EQ(at.status, 3);
  EXPECT_EQ(at.out, "#error (fatal): -read @/nonexistent/f.msg: the message file "
                    "/nonexistent/f.msg cannot be opened: No such file or directory\n");
  const ProgramResult folder = run_program(GetParam().program, {"-quiet", "-read", "@/"});
  EXPECT_EQ(folder.status, 3);
  EXPECT_EQ(folder.out,
            "#error (fatal): -read @/: the message file / cannot be opened: Is a directory\n");
  EXPECT_EQ(run_program(GetParam().program, {"-test"}).status, 3) << "-test with no word";
  EXPECT_EQ(run_program(GetParam().program, {"-test", "a", "b"}).status, 3);
}

// A message the replay of the run's input refuses (a file to load, a basis to load or a text
// source that does not open, or a "#read" in that source) ends the run with the refusal and no
// result, whether the file is the input of -read @, of -file or of a "#read" in the text input:
// the list it leaves would not be the file's (it printed "Error: Can't open ..." and then the
// basis of what was left, with status 0). The same file with the names it gives present runs
// as before; a peer's session going on after such a refusal is the dispatcher's tests' concern.
TEST_P(MessageRun, AMessageRefusedInTheReplayOfTheInputEndsTheRun) {
  const Build& b = GetParam();
  const qov::ref::PolyFile system = qov::ref::read_fixture("systems/katsura-3.txt");
  const std::string dir = testing::TempDir() + "serveur_msg_refused_" + b.label + "/";
  (void)std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  const Bytes request = cat({b.domain(4), word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0),
                             list_bytes(system.polys, b.prime_field, b.prime)});
  const Bytes trailer = cat({word(MSG_WZ_QUIT), list_bytes(system.polys, b.prime_field, b.prime)});
  // What the refused messages name, made for the run that keeps its answer.
  const std::string loaded = write_bytes(std::string(b.label) + "loaded.msg", b.domain(4));
  const std::string basis =
      write_bytes(std::string(b.label) + "basis.msg", list_bytes({}, b.prime_field, b.prime));
  const std::string text = testing::TempDir() + "serveur_msg_" + b.label + "source.txt";
  qov::test::write_file(text, "#vars [a,b,c,d]\n#list\n");
  struct Case {
    const char* what;
    Messages m;
    std::string present; ///< a name that opens
    const char* refused;
  };
  const Case cases[] = {
      {"a file to load", MSG_WZ_RMT_LOAD, loaded, "message 133 (MSG_WZ_RMT_LOAD)"},
      {"a basis to load", MSG_WZ_RMT_LOAD_GBASIS, basis, "message 135 (MSG_WZ_RMT_LOAD_GBASIS)"},
      {"a text source", MSG_WZ_RMT_OPEN_FILE, text, "message 139 (MSG_WZ_RMT_OPEN_FILE)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool present : {false, true}) {
      SCOPED_TRACE(present ? "present" : "missing");
      const std::string name = present ? c.present : dir + "missing";
      // The load goes first: the request after it computes the basis whatever the load left.
      const std::string path =
          write_bytes(std::string(b.label) + "refused.msg",
                      cat({b.domain(4), word(c.m), qov::test::atom(name), request, trailer}));
      const std::string input = dir + "input.txt";
      qov::test::write_file(input, "#vars [a,b,c,d]\n#list\n#read " + path + "\n");
      const std::vector<std::vector<std::string>> runs = {
          {"-quiet", "-read", "@" + path}, {"-quiet", "-file", path}, {"-quiet", "-read", input}};
      for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        const ProgramResult r = run_program(b.program, args);
        if (present) {
          ASSERT_EQ(r.status, 0) << r.out << r.err;
          // -file shows its input first.
          const std::size_t output = r.out.find("Output: [");
          const std::size_t from = output != std::string::npos ? output : r.out.find('[');
          ASSERT_NE(from, std::string::npos) << r.out;
          EXPECT_EQ(canonical_output(r.out, from, b.prime), fixture_basis("katsura-3", b.prime));
          continue;
        }
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_EQ(r.out, "Error: Can't open " + name +
                             " !\n#error (fatal): The message file of this run's input was not "
                             "replayed whole: " +
                             c.refused +
                             " was refused (above), so the system it leaves would not be the "
                             "file's\n");
      }
    }
  }
  // A "#read" in a text source that the input's replay opened, of a file that does not open.
  const std::string nested = dir + "nested.txt";
  qov::test::write_file(nested, "#vars [a,b,c,d]\n#list\n#read " + dir + "missing\n");
  const std::string path =
      write_bytes(std::string(b.label) + "nested.msg",
                  cat({b.domain(4), word(MSG_WZ_RMT_OPEN_FILE), qov::test::atom(nested),
                       word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE), request, word(MSG_WZ_QUIT)}));
  const ProgramResult r = run_program(b.program, {"-quiet", "-read", "@" + path});
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_NE(r.out.find("#error (fatal): The message file of this run's input was not replayed "
                       "whole: a #read was refused (above)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("#C Time"), std::string::npos) << r.out;
  for (const std::string& f : {loaded, basis, text, path})
    std::remove(f.c_str());
  (void)std::system(("rm -rf '" + dir + "'").c_str());
}

// The save file of a cyclic-4 sample run read back with '@' gives the same basis.
// A "#read" after the input list keeps the run's ring however its message file sets another:
// through a file it loads (133) and through the header of a text source it opens (159), as with
// its own set-up messages. Where the ring stays the run's, the list the file leaves is read
// (modulo a - 1, a^2 + b reduces to b + 1).
TEST_P(MessageRun, AReadAfterTheInputKeepsTheRingThroughLoadsAndTextSources) {
  const Build& b = GetParam();
  const std::string modulus = b.prime_field ? " modulo 65521" : " modulo <4294967291>";
  const Bytes reducers = list_bytes({qov::ref::parse_poly("a-1", kNames)}, b.prime_field, b.prime);
  const std::string run_ring = write_bytes(std::string(b.label) + "ring4.msg",
                                           cat({b.domain(4), reducers, word(MSG_WZ_QUIT)}));
  const std::string other_ring = write_bytes(std::string(b.label) + "ring3.msg",
                                             cat({b.domain(3), reducers, word(MSG_WZ_QUIT)}));
  struct Case {
    const char* what;
    Bytes messages;   ///< after the run's own set-up
    std::string ring; ///< the ring the refusal names, "" where the list is read
  };
  const Case cases[] = {
      {"a load of the run's ring", cat({word(MSG_WZ_RMT_LOAD), qov::test::atom(run_ring)}), ""},
      {"a load of another ring", cat({word(MSG_WZ_RMT_LOAD), qov::test::atom(other_ring)}),
       "[a,b,c]" + modulus},
      {"a text source's header of the run's ring",
       cat({word(MSG_WZ_RMT_OPEN_FILE_STRING), qov::test::atom("#vars [a,b,c,d]\n#list\n"),
            reducers}),
       ""},
      {"a text source's header of another ring",
       cat({word(MSG_WZ_RMT_OPEN_FILE_STRING), qov::test::atom("#vars [x,y]\n#list\n"), reducers}),
       "[x,y]" + modulus},
  };
  const std::string input = testing::TempDir() + "serveur_msg_" + b.label + "keeps.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write_bytes(std::string(b.label) + "keeps.msg",
                                         cat({b.domain(4), c.messages, word(MSG_WZ_QUIT)}));
    qov::test::write_file(input, "#vars [a,b,c,d]\n#list\n[a^2+b]\n#read " + path + "\n");
    const ProgramResult r = run_program(b.program, {"-quiet", "-map", "-read", input});
    if (c.ring.empty()) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find("[b+1]\n"), std::string::npos) << r.out;
      continue;
    }
    EXPECT_EQ(r.status, 3) << r.out;
    const std::string fatal = "#error (fatal): #read " + path +
                              " at line 4: its message file sets the ring " + c.ring +
                              ", and this run computes in [a,b,c,d]" + modulus +
                              ", where the lists before it were read: write the list in the "
                              "input, or save it from a run in this ring\n";
    ASSERT_GE(r.out.size(), fatal.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - fatal.size()), fatal);
  }
  for (const std::string& f : {run_ring, other_ring, input})
    std::remove(f.c_str());
}

// A -save file carries the set-up of its ring: -read @ of it computes in the prime it was saved
// in, whatever the run's own prime (-prime, the default working primes), and a "#read" of it
// under a header that declares another prime ends with status 3, naming both rings. The bare
// saves of a peer (129) carry no prime: the channel's loads refuse their residues at or above
// the ring's prime (dispatcher_test). The basis is cyclic-3's, [c^3 - 1, b^2 + b*c + c^2,
// a + b + c].
TEST_P(MessageRun, ASaveWithItsSetUpIsReadInItsOwnPrime) {
  const Build& b = GetParam();
  const std::string saved = b.prime_field ? "32003" : "4294967279";
  const std::string other = b.prime_field ? "101" : "4294967291";
  const auto declare = [&](const std::string& p) {
    return b.prime_field ? "#coeffring modulo " + p : "#modulo <" + p + ">";
  };
  const std::string stem = testing::TempDir() + "serveur_msg_own_prime_" + b.label;
  const std::string input = stem + ".txt";
  const std::string save = stem + ".save";
  const std::string read = stem + "_read.txt";
  qov::test::write_file(input, "#vars a,b,c\n" + declare(saved) +
                                   "\n#list\n[a+b+c,a*b+b*c+c*a,a*b*c-1]\n");
  ASSERT_EQ(run_program(b.program, {"-quiet", "-pipe", "-read", input, "-save", save}).status, 0);
  const std::string basis =
      "[c^3+" + std::to_string(std::stoull(saved) - 1) + ",b^2+b*c+c^2,a+b+c]\n";
  std::vector<std::string> args = {"-quiet", "-pipe", "-read", "@" + save};
  if (b.prime_field)
    args.insert(args.begin(), {"-prime", other});
  const ProgramResult at = run_program(b.program, args);
  EXPECT_EQ(at.status, 0) << at.out;
  EXPECT_NE(at.out.find(basis), std::string::npos) << at.out;
  qov::test::write_file(read, "#vars a,b,c\n" + declare(other) + "\n#list\n#read " + save + "\n");
  const ProgramResult r = run_program(b.program, {"-quiet", "-pipe", "-read", read});
  EXPECT_EQ(r.status, 3) << r.out;
  const std::string ring = b.prime_field ? " modulo " : " modulo <";
  const std::string end = b.prime_field ? "" : ">";
  EXPECT_NE(r.out.find("#error (fatal): #read " + save +
                       " at line 4: its message file sets the ring [a,b,c]" + ring + saved + end +
                       ", and the header declares [a,b,c]" + ring + other + end + ":"),
            std::string::npos)
      << r.out;
  for (const std::string& f : {input, save, read})
    std::remove(f.c_str());
}

TEST(MessageRunInt, SaveFileReadsBack) {
  const std::string save = testing::TempDir() + "serveur_msg_c4.save";
  const ProgramResult sample = run_program(QOV_SERVEUR_INT, {"-quiet", "-save", save, "4"});
  ASSERT_EQ(sample.status, 0);
  const ProgramResult back = run_program(QOV_SERVEUR_INT, {"-quiet", "-read", "@" + save});
  ASSERT_EQ(back.status, 0) << back.out;
  EXPECT_EQ(canonical_output(back.out, 0, 4294967291u), fixture_basis("cyclic-4", 4294967291u));
  std::remove(save.c_str());
}

void expect_katsura3_reply(const Controller& controller, const Build& b) {
  const qov::ref::Zp k{b.prime};
  const qov::ref::Order o{4, 0, false};
  std::vector<qov::ref::Poly<qov::ref::Zp>> basis;
  for (const auto& f : qov::test::read_plain_list(controller, b.prime_field, 4))
    basis.push_back(qov::test::poly_of(f, k, o));
  EXPECT_EQ(qov::ref::canonical(k, basis, {"x1", "x2", "x3", "x4"}),
            fixture_basis("katsura-3", b.prime));
  (void)controller.real();
  EXPECT_EQ(controller.integer(), 8);
}

// The client run: the hello [35][pid]; set_nb_var, a basis request (15), the Hilbert series of
// that basis (121) and normal forms by it (23), each reply against the fixtures; QUIT: status 0.
TEST_P(MessageRun, ClientRun) {
  const Build& b = GetParam();
  Controller controller;
  // set_nb_var leaves the prime field's first block to WZBLOCK: one block of four.
  Program server(b.program, {"-quiet", "127.0.0.1", std::to_string(controller.port())},
                 {"WZBLOCK=4"});
  controller.accept_peer();
  try {
    controller.expect(MSG_WZ_PID);
    EXPECT_EQ(controller.u32(), static_cast<std::uint32_t>(server.pid()));
    const qov::ref::PolyFile system = qov::ref::read_fixture("systems/katsura-3.txt");
    controller.send(cat({word(MSG_WZ_set_nb_var), word(4), word(MSG_WZ_GROEBNER), word(MSG_WZ_int),
                         word(0), list_bytes(system.polys, b.prime_field, b.prime)}));
    expect_katsura3_reply(controller, b);

    const qov::ref::Zp k{b.prime};
    const qov::ref::Order o{4, 0, false};

    // 121: the dimension, the degree and the reduced numerator's terms [SUP|LAST_SUP][e][16][c].
    controller.send(cat({word(MSG_WZ_FN_HILBERT), word(MSG_WZ_int), word(0)}));
    const qov::ref::HilbertFixture h = qov::ref::read_hilbert_fixture("katsura-3.p65521.txt");
    EXPECT_EQ(controller.integer(), h.dim);
    EXPECT_EQ(controller.integer(), h.degree);
    std::vector<std::int64_t> reduced;
    for (std::uint32_t w = controller.u32(); w != MSG_WZ_NIL;) {
      const std::uint32_t e = controller.u32();
      reduced.resize(std::max<std::size_t>(reduced.size(), e + 1), 0);
      reduced[e] = controller.integer();
      if (w == MSG_WZ_LAST_SUP)
        break;
      w = controller.u32();
    }
    EXPECT_EQ(reduced, h.reduced);
    (void)controller.real();

    // 23: the normal form of each input by that basis, as the fixture has it (not scaled).
    const qov::ref::PolyFile inputs = qov::ref::read_fixture("normal-forms/inputs-4.txt");
    const qov::ref::PolyFile forms = qov::ref::read_fixture(
        "normal-forms/katsura-3.p" + std::to_string(b.prime) + ".inputs-4.txt");
    ASSERT_EQ(inputs.polys.size(), forms.polys.size());
    for (std::size_t j = 0; j < inputs.polys.size(); ++j) {
      const Bytes one = list_bytes({inputs.polys[j]}, b.prime_field, b.prime);
      controller.send(cat({word(MSG_WZ_NORMAL_FORM), Bytes(one.begin() + 4, one.end() - 4)}));
      const auto got = qov::test::read_plain_poly(controller, b.prime_field, 4);
      EXPECT_EQ(qov::test::poly_of(got, k, o), qov::ref::convert(k, o, forms.polys[j])) << j;
      (void)controller.real();
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  controller.send(word(MSG_WZ_QUIT));
  const ProgramResult r = server.finish();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A server started with a front extra variable (-var t) and a trailing one (-lvar h) reads the
// peer's two exponents per term into x and y, and its replies carry all four variables in the
// plain layout, t and h at 0: the basis of [x + 2*y, y^2 - 3] (already reduced: the two leading
// terms are coprime) and the normal form of x*y by it, -2*y^2, that is -6. The request ends
// with QUIT, so that a reply shorter than expected ends in the end of the connection.
TEST_P(MessageRun, RepliesCarryEveryVariableInThePlainLayout) {
  using qov::test::Term;
  const Build& b = GetParam();
  Controller controller;
  Program server(b.program, {"-quiet", "-var", "t", "-lvar", "h", "127.0.0.1",
                             std::to_string(controller.port())});
  controller.accept_peer();
  try {
    controller.expect(MSG_WZ_PID);
    (void)controller.u32();
    const std::vector<std::string> vars{"x", "y"};
    const Bytes xy = list_bytes({qov::ref::parse_poly("x*y", vars)}, b.prime_field, b.prime);
    controller.send(cat(
        {b.domain(2), word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0),
         list_bytes({qov::ref::parse_poly("x + 2*y", vars), qov::ref::parse_poly("y^2 - 3", vars)},
                    b.prime_field, b.prime),
         word(MSG_WZ_NORMAL_FORM), Bytes(xy.begin() + 4, xy.end() - 4), word(MSG_WZ_QUIT)}));
    auto basis = qov::test::read_plain_list(controller, b.prime_field, 4);
    std::sort(basis.begin(), basis.end());
    const std::uint64_t p = b.prime;
    std::vector<std::vector<Term>> want{{{{0, 1, 0, 0}, {1}}, {{0, 0, 1, 0}, {2}}},
                                        {{{0, 0, 2, 0}, {1}}, {{0, 0, 0, 0}, {p - 3}}}};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(basis, want);
    (void)controller.real();
    (void)controller.integer();
    EXPECT_EQ(qov::test::read_plain_poly(controller, b.prime_field, 4),
              (std::vector<Term>{{{0, 0, 0, 0}, {p - 6}}}));
    (void)controller.real();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  const ProgramResult r = server.finish();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

/// A basis request (15) of katsura-3, whose reply expect_katsura3_reply checks.
Bytes katsura3_request(const Build& b) {
  const qov::ref::PolyFile system = qov::ref::read_fixture("systems/katsura-3.txt");
  return cat({word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0),
              list_bytes(system.polys, b.prime_field, b.prime)});
}

// waited for a request, after a reply, or during a request that never looks at the interrupt
// (163, its word not yet sent) is forgotten once the next request's number has been read, so
// the basis after it is whole (the fixture's, 8 solutions) and no "Interupt" is written. Each
// of these stopped that next basis at once.
TEST_P(MessageRun, Usr1OutsideARequestLeavesTheNextWhole) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the server is blocked";
  const Build& b = GetParam();
  const Bytes request = katsura3_request(b);
  enum class When { kWaiting, kAfterReply, kDuringCyclic };
  for (const When when : {When::kWaiting, When::kAfterReply, When::kDuringCyclic}) {
    SCOPED_TRACE(static_cast<int>(when));
    Controller controller;
    Usr1Session session(b, controller);
    try {
      controller.send(b.domain(4));
      switch (when) {
      case When::kWaiting:
        session.send_then_signal({});
        break;
      case When::kAfterReply:
        controller.send(request);
        expect_katsura3_reply(controller, b);
        session.server().signal(SIGUSR1);
        break;
      case When::kDuringCyclic:
        session.send_then_signal(word(MSG_WZ_CYCLIC));
        controller.send(word(4));
        EXPECT_EQ(qov::test::read_plain_list(controller, b.prime_field, 4).size(), 4u);
        break;
      }
      controller.send(request);
      expect_katsura3_reply(controller, b);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    const std::string out = session.quit();
    EXPECT_EQ(out.find("Interupt"), std::string::npos) << out;
  }
}

// A SIGUSR1 that lands during a basis request (its list half read) stops that request alone:
// the list the loop's preparation left (the inputs, none of whose leading monomials divides
// another's), counted -1, as no basis is; the count of its staircase, 6, is no count of the
// system's 4 solutions. 158 and 162 answer the same; the request after it is whole. Through 15,
// which replies, and 125, which keeps its basis silently.
TEST_P(MessageRun, Usr1DuringABasisRequestStopsItAlone) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the server is blocked";
  const Build& b = GetParam();
  const qov::ref::Zp k{b.prime};
  const qov::ref::Order o{4, 0, false};
  std::vector<qov::ref::IntPoly> inputs;
  for (const char* f : {"a^2-1", "b^2-1", "c^2-1", "a*b-c", "d-1"})
    inputs.push_back(qov::ref::parse_poly(f, kNames));
  const Bytes list = list_bytes(inputs, b.prime_field, b.prime);
  const auto partial = [&](const std::vector<std::vector<qov::test::Term>>& got) {
    std::vector<qov::ref::Poly<qov::ref::Zp>> polys;
    for (const auto& f : got)
      polys.push_back(qov::test::poly_of(f, k, o));
    return qov::ref::canonical(k, polys, kNames);
  };
  for (const Messages m : {MSG_WZ_GROEBNER, MSG_WZ_RMT_GROEBNER}) {
    SCOPED_TRACE(static_cast<unsigned>(m));
    const bool replies = m == MSG_WZ_GROEBNER;
    const Bytes head = cat({word(m), word(MSG_WZ_int), word(0)});
    Controller controller;
    Usr1Session session(b, controller);
    try {
      controller.send(b.domain(4));
      const std::size_t half = list.size() / 2;
      session.send_then_signal(cat({head, Bytes(list.begin(), list.begin() + half)}));
      controller.send(Bytes(list.begin() + half, list.end()));
      if (replies) {
        EXPECT_EQ(partial(qov::test::read_plain_list(controller, b.prime_field, 4)),
                  qov::ref::canonical(k, inputs, kNames));
        (void)controller.real();
        EXPECT_EQ(controller.integer(), -1);
      }
      controller.send(cat({word(MSG_WZ_RMT_SEND_DIMENSION), word(MSG_WZ_RMT_SEND_GBASIS)}));
      EXPECT_EQ(controller.integer(), -1);
      EXPECT_EQ(partial(qov::test::read_plain_list(controller, b.prime_field, 4)),
                qov::ref::canonical(k, inputs, kNames));
      (void)controller.real();
      EXPECT_EQ(controller.integer(), -1);
      controller.send(katsura3_request(b));
      expect_katsura3_reply(controller, b);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    const std::string out = session.quit();
    const std::size_t interrupt = out.find("Interupt");
    EXPECT_NE(interrupt, std::string::npos) << out;
    EXPECT_EQ(out.find("Interupt", interrupt + 1), std::string::npos) << out;
  }
}

/// A server of build b under options, sent katsura-2's basis request by its peer: the run's end,
/// which must come with no reply.
ProgramResult refused_basis_request(const Build& b, const std::vector<std::string>& options) {
  Controller controller;
  std::vector<std::string> args{"-quiet"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"127.0.0.1", std::to_string(controller.port())});
  Program server(b.program, args);
  controller.accept_peer();
  try {
    controller.expect(MSG_WZ_PID);
    (void)controller.u32();
    const std::vector<std::string> vars{"x", "y", "z"};
    std::vector<qov::ref::IntPoly> katsura2;
    for (const char* f : {"x+2*y+2*z-1", "x^2+2*y^2+2*z^2-x", "2*x*y+2*y*z-y"})
      katsura2.push_back(qov::ref::parse_poly(f, vars));
    controller.send(cat({b.domain(3), word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0),
                         list_bytes(katsura2, b.prime_field, b.prime)}));
    EXPECT_THROW((void)controller.u32(), std::exception) << "a reply to the basis request";
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  const Bytes quit = word(MSG_WZ_QUIT);
  (void)!send(controller.fd, quit.data(), quit.size(), MSG_NOSIGNAL);
  return server.finish();
}

// The integer build's -elim with a first block shorter than the ring (-block 2 of the three
// variables a peer sets up) refuses a peer's basis request too: the session ends with status 3
// before any reply. The members of its degree basis free of the block were answered as if they
// were the elimination ideal ([] for katsura-2, whose elimination ideal in z is not zero).
TEST(MessageRunInt, AnEliminationWithABlockIsRefusedToAPeer) {
  const ProgramResult r = refused_basis_request(kBuilds[0], {"-elim", "-block", "2"});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("#error (fatal): -elim with the first block ["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": the integer build (serveur-int) has no elimination order"),
            std::string::npos)
      << r.out;
}

// -mingbasis with -elim refuses a peer's basis request in both builds, as the runs refuse the
// pair: it runs no loop, so its list would keep the members in the eliminated variables.
TEST(MessageRun, AMinimisedEliminationIsRefusedToAPeer) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.label);
    const ProgramResult r = refused_basis_request(b, {"-elim", "-mingbasis"});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("#error (fatal): -mingbasis with -elim"), std::string::npos) << r.out;
  }
}

// A -file run whose replay kept a basis that an interrupt stopped starts nothing from it after
// its QUIT (82, the prime-field decomposition; 25 under -change, the integer change of
// ordering): it ends with status 3 in the stopped basis's words. The signal is pending while
// the replay reads its basis request; once the stopped basis was decomposed or changed as if
// whole, or (counted -1) left with status 0 and a warning that the system is not
// zero-dimensional.
TEST_P(MessageRun, AFileRunStartsNothingFromAStoppedKeptBasis) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the run is blocked";
  const Build& b = GetParam();
  const Messages after = b.prime_field ? MSG_WZ_LEXTRI : MSG_WZ_CHANGE;
  const Bytes file = cat({b.domain(4), katsura3_request(b), word(MSG_WZ_QUIT), word(after)});
  std::vector<std::string> args{"-quiet"};
  if (!b.prime_field)
    args.emplace_back("-change");
  // Without the signal, the run answers from the kept basis.
  const std::string path = write_bytes(std::string("stopped_kept_") + b.label + ".msg", file);
  std::vector<std::string> whole_args = args;
  whole_args.insert(whole_args.end(), {"-file", path});
  const ProgramResult whole = run_program(b.program, whole_args);
  std::remove(path.c_str());
  ASSERT_EQ(whole.status, 0) << whole.out << whole.err;
  ASSERT_NE(whole.out.find("Output: "), std::string::npos) << whole.out;
  const ProgramResult r = qov::test::run_stopped_at_once(
      b.program, args, std::string(file.begin(), file.end()),
      testing::TempDir() + "serveur_msg_stopped_kept_" + b.label + ".fifo", "-file");
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("Interupt: end of gbasis computation"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(b.prime_field
                           ? "#error (fatal): The triangular decomposition needs the whole basis "
                             "of the system, whose computation an interrupt stopped\n"
                           : "#error (fatal): The change of ordering (-fglm, -change and their "
                             "variants) needs the whole basis of the system, whose computation an "
                             "interrupt stopped\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Output: "), std::string::npos) << r.out;
}

// SIGTERM while the client run waits for its controller, which sends nothing: the clean end,
// status 0. Ctrl-C there is never a success: SIGINT ends it after the same text and then kills
// it (once it ended with status 0, then with 130, which a shell takes for Ctrl-C handled).
TEST_P(MessageRun, TermWhileWaiting) {
  for (const auto& [signal, killed_by] : {std::pair{SIGTERM, 0}, std::pair{SIGINT, SIGINT}}) {
    SCOPED_TRACE(signal);
    Controller controller;
    Program server(GetParam().program, {"127.0.0.1", std::to_string(controller.port())});
    controller.accept_peer();
    controller.expect(MSG_WZ_PID);
    (void)controller.u32();
    server.signal(signal);
    const ProgramResult r = server.finish();
    EXPECT_EQ(r.signal, killed_by);
    EXPECT_EQ(r.status, killed_by != 0 ? -1 : 0);
    EXPECT_NE(r.out.find("Exit serveur \n"), std::string::npos) << r.out;
  }
}

TEST_P(MessageRun, UnknownHostEndsWithStatus2) {
  const ProgramResult r = run_program(GetParam().program, {"no-such-host.invalid", "4000"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(Serveur, MessageRun, testing::ValuesIn(kBuilds),
                         [](const auto& i) { return std::string(i.param.label); });

} // namespace

namespace {

// -stats of an empty trailing list: a count of 0 and a largest length of 0.
TEST_P(MessageRun, StatsOfTheEmptyList) {
  const Build& b = GetParam();
  const std::string path =
      write_bytes(std::string(b.label) + "empty.msg",
                  cat({b.domain(4), word(MSG_WZ_QUIT), word(MSG_WZ_Begin), word(MSG_WZ_End)}));
  const ProgramResult r = run_program(b.program, {"-stats", "-file", path});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Statistiques:\n  Nombre de polynomes 0\n  Longueur du plus grand "
                       "polynome 0\n"),
            std::string::npos)
      << r.out;
  std::remove(path.c_str());
}

} // namespace

namespace {

// The prime-field message-file run of a two-block system: the basis of the trailing list in the
// fixture's block order, then its triangular sets, checked by their properties and point count.
class LextriFileRun : public testing::TestWithParam<const char*> {};

std::vector<std::string> first_names(std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n; ++i)
    names.emplace_back(1, static_cast<char>('a' + i));
  return names;
}

Bytes two_blocks(const qov::ref::PolyFile& system) {
  return cat({word(MSG_WZ_set_module), word(65521), word(MSG_WZ_set_nb_block),
              word(static_cast<std::uint32_t>(system.vars.size())),
              word(static_cast<std::uint32_t>(system.block1))});
}

TEST_P(LextriFileRun, SetsOfTheTrailingList) {
  const std::string name = GetParam();
  const qov::ref::PolyFile system = qov::ref::read_fixture("lextri/" + name + ".txt");
  const qov::ref::PolyFile basis = qov::ref::read_fixture("lextri/" + name + ".p65521.txt");
  const std::vector<std::string> names = first_names(system.vars.size());
  const std::string path = write_bytes(
      "lextri_" + name + ".msg",
      cat({two_blocks(system), word(MSG_WZ_QUIT), list_bytes(system.polys, true, 65521)}));
  const ProgramResult r = run_program(QOV_SERVEUR_MODP, {"-quiet", "-file", path});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::size_t output = r.out.find("Output: [");
  ASSERT_NE(output, std::string::npos) << r.out;
  EXPECT_EQ(canonical_items(list_items(r.out, output), names, 65521, system.vars),
            qov::ref::canonical(qov::ref::Zp{65521}, basis.polys, basis.vars));
  const std::size_t sets = r.out.find("Output: [[", output);
  ASSERT_NE(sets, std::string::npos) << r.out;
  EXPECT_EQ(qov::test::lextri_report(qov::test::list_list_items(r.out, sets), name, names), "")
      << r.out;

  // 82 after the replay decomposes the basis that the replay computed: under -diff the basis,
  // not the derivatives in front of it (its sets were []), and under a -dGrob window that left
  // out no pair the same; a basis -dGrob 1 cut decomposes nothing, as on the trailing list's
  // road.
  const std::string after = write_bytes(
      "lextri82_" + name + ".msg",
      cat({two_blocks(system), word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0),
           list_bytes(system.polys, true, 65521), word(MSG_WZ_QUIT), word(MSG_WZ_LEXTRI)}));
  const std::vector<std::string> runs[] = {{}, {"-diff"}, {"-dGrob", "100"}, {"-dGrob", "1"}};
  for (const std::vector<std::string>& options : runs) {
    const bool cut = options.size() == 2 && options[1] == "1";
    std::vector<std::string> args{"-quiet"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-file", after});
    SCOPED_TRACE(options.empty() ? "" : options[0]);
    const ProgramResult d = run_program(QOV_SERVEUR_MODP, args);
    ASSERT_EQ(d.status, 0) << d.out << d.err;
    EXPECT_EQ(d.out.find("Input: "), std::string::npos) << "no list after 82";
    const std::size_t at = d.out.find("Output: [[");
    if (cut) {
      EXPECT_EQ(d.out.find("Output: "), std::string::npos) << d.out;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << d.out;
    EXPECT_EQ(qov::test::lextri_report(qov::test::list_list_items(d.out, at), name, names), "")
        << d.out;
  }
  std::remove(path.c_str());
  std::remove(after.c_str());
}

INSTANTIATE_TEST_SUITE_P(Serveur, LextriFileRun,
                         testing::Values("small-3", "katsura-3-block3", "union-3", "union-6"),
                         [](const auto& i) {
                           std::string label = i.param;
                           for (char& c : label)
                             if (c == '-')
                               c = '_';
                           return label;
                         });

} // namespace

namespace {

// The value of "key: value" in a fixture file.
std::string fixture_value(const std::string& name, const std::string& key) {
  std::ifstream in(qov::ref::data_path("fixtures/" + name));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ": ", 0) == 0)
      return line.substr(key.size() + 2);
  throw std::runtime_error("no " + key + " in " + name);
}

// The lists of a -save file in their order (after the head that replays as the first),
// decoded modulo p in the order o.
std::vector<std::vector<qov::ref::Poly<qov::ref::Zp>>> saved_lists(const std::string& path,
                                                                   std::size_t count,
                                                                   const qov::ref::Zp& k,
                                                                   const qov::ref::Order& o) {
  qov::test::WireReader file{open(path.c_str(), O_RDONLY)};
  std::vector<std::vector<qov::ref::Poly<qov::ref::Zp>>> lists(count);
  try {
    EXPECT_EQ(qov::test::read_save_head(file, false), o.nvars) << path;
    for (auto& l : lists)
      for (const auto& f : qov::test::read_list(file, false, o.nvars))
        l.push_back(qov::test::poly_of(f, k, o));
  } catch (const std::exception& e) {
    ADD_FAILURE() << path << ": " << e.what();
  }
  close(file.fd);
  return lists;
}

// -change after the integer message-file run: the lexicographic basis of the trailing list's
// basis, saved after that basis, equals the fixture; it is in shape position with the fixture's
// minimal polynomial of the last variable and solution count. With 25 after the replay, the
// basis that the replay computed is changed.
TEST(MessageRunInt, ChangeOfOrderGivesTheLexicographicBasis) {
  const std::uint64_t p = 4294967291u;
  const qov::ref::Zp k{p};
  const Build& b = kBuilds[0];
  for (const std::string name : {"katsura-3", "quad-3"}) {
    const qov::ref::PolyFile system = qov::ref::read_fixture("systems/" + name + ".txt");
    const int n = static_cast<int>(system.vars.size());
    const qov::ref::Order lex{n, 0, true};
    const qov::ref::PolyFile expected =
        qov::ref::read_fixture("bases/" + name + ".lex.p4294967291.txt");
    const std::string want = qov::ref::canonical(k, expected.polys, expected.vars);
    const std::string save = testing::TempDir() + "serveur_msg_change.save";
    const std::string trailing =
        write_bytes("change_" + name + ".msg",
                    cat({b.domain(n), word(MSG_WZ_QUIT), list_bytes(system.polys, false, p)}));
    const ProgramResult r =
        run_program(b.program, {"-quiet", "-change", "-save", save, "-file", trailing});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto lists = saved_lists(save, 2, k, lex);
    EXPECT_EQ(qov::ref::canonical(k, lists[0], system.vars), fixture_basis(name, p)) << name;
    EXPECT_EQ(qov::ref::canonical(k, lists[1], system.vars), want) << name;

    // Shape position: x_i + g_i(x_n) for i < n, then the minimal polynomial of x_n.
    const auto& g = lists[1];
    ASSERT_EQ(g.size(), static_cast<std::size_t>(n)) << name;
    const qov::ref::Poly<qov::ref::Zp> minpoly = qov::ref::convert(
        k, lex,
        qov::ref::parse_poly(fixture_value("lex/" + name + ".p4294967291.txt", "minpoly"),
                             system.vars));
    EXPECT_EQ(fixture_value("lex/" + name + ".p4294967291.txt", "shape"), "yes");
    int univariate = 0;
    for (const auto& f : g) {
      const auto& lead = f.terms.front().first;
      const auto main = static_cast<std::size_t>(
          std::find_if(lead.begin(), lead.end(), [](int e) { return e != 0; }) - lead.begin());
      if (main + 1 == lead.size()) {
        ++univariate;
        EXPECT_EQ(qov::ref::monic(k, f), minpoly) << name;
        EXPECT_EQ(std::to_string(lead.back()),
                  fixture_value("lex/" + name + ".p4294967291.txt", "solutions"));
        continue;
      }
      EXPECT_EQ(lead[main], 1) << name;
      for (std::size_t t = 1; t < f.terms.size(); ++t)
        for (std::size_t i = 0; i + 1 < lead.size(); ++i)
          EXPECT_EQ(f.terms[t].first[i], 0) << name << ": a tail term outside the last variable";
    }
    EXPECT_EQ(univariate, 1) << name;

    const std::string replayed = write_bytes(
        "change25_" + name + ".msg",
        cat({b.domain(n), word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0),
             list_bytes(system.polys, false, p), word(MSG_WZ_QUIT), word(MSG_WZ_CHANGE)}));
    // Under -diff the basis is changed, not the derivatives in front of it (which gave [1]),
    // and under a -dGrob window that left out no pair the same (quad-3's leading monomials are
    // coprime: -dGrob 1 leaves out none); a basis -dGrob 1 cut (katsura-3's) ends the run, as
    // on the trailing list's road.
    const std::vector<std::string> runs[] = {{}, {"-diff"}, {"-dGrob", "100"}, {"-dGrob", "1"}};
    for (const std::vector<std::string>& options : runs) {
      SCOPED_TRACE(options.empty() ? name : name + " " + options[0]);
      std::vector<std::string> args{"-quiet", "-change", "-save", save};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {"-file", replayed});
      const ProgramResult c = run_program(b.program, args);
      EXPECT_EQ(c.out.find("Input: "), std::string::npos) << "no list after 25";
      if (name == "katsura-3" && options.size() == 2 && options[1] == "1") {
        EXPECT_EQ(c.status, 3) << c.out << c.err;
        EXPECT_NE(c.out.find("#error (fatal): The step after the basis (its change of ordering, "
                             "normal forms or evaluation) needs the whole basis of the system, "
                             "and -dGrob or -fake left out pairs of its computation\n"),
                  std::string::npos)
            << c.out;
        EXPECT_EQ(c.out.find("Output: "), std::string::npos) << c.out;
        continue;
      }
      ASSERT_EQ(c.status, 0) << c.out << c.err;
      EXPECT_EQ(qov::ref::canonical(k, saved_lists(save, 1, k, lex)[0], system.vars), want);
    }

    // The same with the fixture's degree basis declared by 59 instead of computed.
    const qov::ref::PolyFile degree = qov::ref::read_fixture("bases/" + name + ".p4294967291.txt");
    const std::string declared =
        write_bytes("change59_" + name + ".msg", cat({b.domain(n), word(MSG_WZ_PRETEND_GBASIS),
                                                      list_bytes(degree.polys, false, p),
                                                      word(MSG_WZ_QUIT), word(MSG_WZ_CHANGE)}));
    const ProgramResult d =
        run_program(b.program, {"-quiet", "-change", "-save", save, "-file", declared});
    ASSERT_EQ(d.status, 0) << d.out << d.err;
    EXPECT_EQ(qov::ref::canonical(k, saved_lists(save, 1, k, lex)[0], system.vars), want) << name;
    for (const std::string& f : {save, trailing, replayed, declared})
      std::remove(f.c_str());
  }
}

// A change of order needs a zero-dimensional basis, computed after the trailing list or declared
// by the replay (59): otherwise it only warns, and saves nothing of a lexicographic basis.
TEST(MessageRunInt, ChangeOfOrderOfAPositiveDimensionalBasisWarns) {
  const Build& b = kBuilds[0];
  const std::uint64_t p = 4294967291u;
  const qov::ref::PolyFile cyclic = qov::ref::read_fixture("systems/cyclic-4.txt");
  const qov::ref::PolyFile cubic = qov::ref::read_fixture("bases/twisted-cubic.p4294967291.txt");
  const int cubic_n = static_cast<int>(cubic.vars.size());
  const Bytes files[] = {
      cat({b.domain(4), word(MSG_WZ_QUIT), list_bytes(cyclic.polys, false, p)}),
      cat({b.domain(cubic_n), word(MSG_WZ_PRETEND_GBASIS), list_bytes(cubic.polys, false, p),
           word(MSG_WZ_QUIT), word(MSG_WZ_CHANGE)}),
  };
  for (const Bytes& bytes : files) {
    const std::string path = write_bytes("change_positive.msg", bytes);
    const ProgramResult r = run_program(b.program, {"-quiet", "-change", "-file", path});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("#C Warning:  not a zero dimensinal system\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Serveur: "), std::string::npos) << r.out;
    std::remove(path.c_str());
  }
}

} // namespace
