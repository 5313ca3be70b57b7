// A basis that an interrupt (SIGUSR1) stopped, on the message channel of both server programs.
// Every request that starts from the kept basis or from its copy as the reduction list (136),
// after a basis that is whole, stopped during its request, stopped during a load's replay, after
// none, after a stopped one that a ring change forgot, and after one -dGrob cut or -mingbasis
// made (a -dGrob window that cut nothing, whole), each against a fresh server given
// the same lists; the requests that start from other lists; and an interrupt that lands during
// each long request. The replies are compared with their times left out.
#include "runtime/messages.h"
#include "tests/programs/serveur_channel.h"
#include "tests/support/program_driver.h"
#include "tests/support/protocol_list.h"
#include "tests/support/ref_poly.h"
#include "tests/support/wire_bytes.h"
#include "tests/support/wire_reader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using qov::test::atom;
using qov::test::Build;
using qov::test::Bytes;
using qov::test::cat;
using qov::test::Controller;
using qov::test::kBuilds;
using qov::test::Program;
using qov::test::ProgramResult;
using qov::test::ScratchDir;
using qov::test::Term;
using qov::test::Usr1Session;
using qov::test::word;

const std::vector<std::string> kNames{"a", "b", "c", "d"};
/// The same domain, its names in another order: another ring.
const std::vector<std::string> kOtherNames{"d", "c", "b", "a"};
/// None of its leading monomials divides another's, so a basis request that an interrupt stops
/// at once answers it as it stands; its basis (kBasis) has 4 solutions.
const std::vector<std::string> kSystem{"a^2-1", "b^2-1", "c^2-1", "a*b-c", "d-1"};
/// In the order the basis request gives it.
const std::vector<std::string> kBasis{"a^2-1", "a*b-c", "b^2-1", "a*c-b", "b*c-a", "c^2-1", "d-1"};
/// A basis of another ideal, which the declaring messages give.
const std::vector<std::string> kDeclared{"a^2-1", "b-2", "c-3", "d-1"};
/// The text source (160): the polynomial that 140 reads, then the list that 141 reads.
const std::string kText = "a^3*b + c,\n[a*b*c + d, b^3 - a]\n";

Bytes list_of(const Build& b, const std::vector<std::string>& polys) {
  std::vector<qov::ref::IntPoly> l;
  for (const std::string& f : polys)
    l.push_back(qov::ref::parse_poly(f, kNames));
  return qov::test::list_bytes(l, b.prime_field, b.prime);
}
/// One polynomial as a request carries it ([123] and its terms).
Bytes form_bytes(const Build& b, const std::string& f) {
  const Bytes one = list_of(b, {f});
  return Bytes(one.begin() + 4, one.end() - 4);
}
Bytes int_item(std::uint32_t v) {
  return cat({word(MSG_WZ_int), word(v)});
}
Bytes names_of(const std::vector<std::string>& names) {
  Bytes out = word(MSG_WZ_RMT_LIST_VARIABLES);
  for (const std::string& n : names) {
    const Bytes a = atom(n);
    out.insert(out.end(), a.begin(), a.end());
  }
  return out;
}
Bytes basis_request(const Build& b, Messages m = MSG_WZ_GROEBNER) {
  return cat({word(m), int_item(0), list_of(b, kSystem)});
}

/// What a reply holds; its times are read and left out of its text.
enum class Reply {
  kNone,
  kPoly,     ///< a polynomial, a time
  kList,     ///< a list, a time
  kBasis,    ///< a list, a time, a count
  kLastList, ///< a list
  kHilbert,  ///< the dimension, the degree, the numerator's terms, a time
  kSets,     ///< a list of lists, a time
  kSetsCount,
  kCount,
  kTime,
};

/// The reply's text: its polynomials term by term (exponents, residues), its numbers.
std::string read_reply(const Controller& c, const Build& b, Reply r) {
  std::ostringstream o;
  const auto poly = [&](const std::vector<Term>& f) {
    o << "(";
    for (const Term& t : f) {
      for (const int e : t.first)
        o << e << ".";
      for (const std::uint64_t x : t.second)
        o << ":" << x;
      o << " ";
    }
    o << ")";
  };
  const auto list = [&](const std::vector<std::vector<Term>>& l) {
    o << "[";
    for (const auto& f : l)
      poly(f);
    o << "]";
  };
  switch (r) {
  case Reply::kNone:
    break;
  case Reply::kPoly:
    poly(qov::test::read_plain_poly(c, b.prime_field, 4));
    (void)c.real();
    break;
  case Reply::kList:
  case Reply::kBasis:
  case Reply::kLastList:
    list(qov::test::read_plain_list(c, b.prime_field, 4));
    if (r != Reply::kLastList)
      (void)c.real();
    if (r == Reply::kBasis)
      o << " count " << c.integer();
    break;
  case Reply::kHilbert:
    o << "dim " << c.integer();
    o << " deg " << c.integer() << " [";
    for (std::uint32_t w = c.u32(); w != MSG_WZ_NIL;) {
      o << c.u32();
      o << ":" << c.integer() << " ";
      if (w == MSG_WZ_LAST_SUP)
        break;
      w = c.u32();
    }
    o << "]";
    (void)c.real();
    break;
  case Reply::kSets:
  case Reply::kSetsCount:
    o << "{";
    for (const auto& l : qov::test::read_list_list(c, b.prime_field, 4, qov::test::Form::kPlain))
      list(l);
    o << "}";
    (void)c.real();
    if (r == Reply::kSetsCount)
      o << " count " << c.integer();
    break;
  case Reply::kCount:
    o << c.integer();
    break;
  case Reply::kTime:
    (void)c.real();
    break;
  }
  return o.str();
}

/// What a request that starts from a stopped list does.
enum class OnStopped {
  kEnd,     ///< ends the session, no reply
  kEmpty,   ///< the empty answer, the session goes on
  kIgnored, ///< no reply, ignored with a log line
};

/// A request that starts from the kept basis or from the reduction list.
struct Probe {
  Messages m;
  const char* name;
  char build; ///< 'i', 'm', or 'b' for both
  bool reduction;
  OnStopped stopped;
  Bytes (*words)(const Build&);
  Reply reply;
  /// The request that sends what it kept, then.
  Messages then = MSG_WZ_UNKNOWN;
  Reply then_reply = Reply::kNone;
};

Bytes no_words(const Build&) {
  return {};
}
Bytes form_words(const Build& b) {
  return form_bytes(b, "a^3*b + b^2 + c");
}
Bytes level_words(const Build&) {
  return int_item(0);
}
/// 76's host and port: port 0 writes its report on standard output.
Bytes report_words(const Build&) {
  return cat({atom(""), int_item(0)});
}

const Probe kProbes[] = {
    {MSG_WZ_NORMAL_FORM, "MSG_WZ_NORMAL_FORM", 'b', false, OnStopped::kEnd, form_words,
     Reply::kPoly},
    {MSG_WZ_FAST_NORMAL_FORM, "MSG_WZ_FAST_NORMAL_FORM", 'b', false, OnStopped::kEnd, form_words,
     Reply::kPoly},
    {MSG_WZ_PGROEBNER2, "MSG_WZ_PGROEBNER2", 'b', false, OnStopped::kEnd, report_words,
     Reply::kTime},
    {MSG_WZ_FN_HILBERT, "MSG_WZ_FN_HILBERT", 'b', false, OnStopped::kEnd, level_words,
     Reply::kHilbert},
    {MSG_WZ_RMT_HILBERT, "MSG_WZ_RMT_HILBERT", 'b', false, OnStopped::kIgnored, level_words,
     Reply::kNone},
    {MSG_WZ_RMT_RECOMPUTE, "MSG_WZ_RMT_RECOMPUTE", 'b', false, OnStopped::kIgnored, level_words,
     Reply::kNone},
    {MSG_WZ_RMT_DEHOMOG, "MSG_WZ_RMT_DEHOMOG", 'b', false, OnStopped::kIgnored, no_words,
     Reply::kNone},
    {MSG_WZ_RMT_NORMAL_FORM, "MSG_WZ_RMT_NORMAL_FORM", 'b', true, OnStopped::kIgnored, form_words,
     Reply::kNone},
    {MSG_WZ_RMT_NORMAL_FORM_LAST, "MSG_WZ_RMT_NORMAL_FORM_LAST", 'b', true, OnStopped::kEnd,
     no_words, Reply::kNone, MSG_WZ_RMT_SEND_LAST_POL, Reply::kPoly},
    {MSG_WZ_RMT_MAP_NORMAL_FORM_LAST, "MSG_WZ_RMT_MAP_NORMAL_FORM_LAST", 'b', true,
     OnStopped::kIgnored, no_words, Reply::kNone, MSG_WZ_RMT_SEND_LAST_LPOL, Reply::kLastList},
    {MSG_WZ_CHANGE, "MSG_WZ_CHANGE", 'i', false, OnStopped::kEmpty, no_words, Reply::kList},
    {MSG_WZ_CHANGE_FIRST_POL, "MSG_WZ_CHANGE_FIRST_POL", 'i', false, OnStopped::kEmpty, no_words,
     Reply::kPoly},
    {MSG_WZ_RMT_CHANGE, "MSG_WZ_RMT_CHANGE", 'i', false, OnStopped::kEmpty, no_words, Reply::kNone,
     MSG_WZ_RMT_SEND_GLBASIS, Reply::kBasis},
    {MSG_WZ_GSL, "MSG_WZ_GSL", 'm', false, OnStopped::kEnd, no_words, Reply::kList},
    {MSG_WZ_LEXTRI, "MSG_WZ_LEXTRI", 'm', false, OnStopped::kEnd, no_words, Reply::kSetsCount},
    {MSG_WZ_RMT_LEXTRI, "MSG_WZ_RMT_LEXTRI", 'm', false, OnStopped::kEnd, no_words, Reply::kNone,
     MSG_WZ_RMT_SEND_TRIANG, Reply::kSets},
};

/// Whether a row of build ('i', 'm', or 'b' for both) runs in b.
bool in_build(char build, const Build& b) {
  return build == 'b' || build == (b.prime_field ? 'm' : 'i');
}

std::string build_label(const testing::TestParamInfo<Build>& info) {
  return info.param.label;
}

/// How the kept basis came before the request. kCut: a basis request whose loop -dGrob 1 cut
/// (it leaves out the pairs of kSystem, whose lcms are of degree 3 or more); kNoLoop: one under
/// -mingbasis; kWholeUnderDGrob: one under a -dGrob window that leaves out no pair.
enum class Kept {
  kWhole,
  kStoppedInRequest,
  kStoppedInReplay,
  kNone,
  kRingChanged,
  kCut,
  kNoLoop,
  kWholeUnderDGrob,
};

/// The options the session's server runs under.
std::vector<std::string> server_options(Kept kept) {
  switch (kept) {
  case Kept::kCut:
    return {"-dGrob", "1"};
  case Kept::kNoLoop:
    return {"-mingbasis"};
  case Kept::kWholeUnderDGrob:
    return {"-dGrob", "10"};
  default:
    return {};
  }
}

/// Whether the session's kept basis is a whole one (a fresh server is given it by 59).
bool whole_basis(Kept kept) {
  return kept == Kept::kWhole || kept == Kept::kWholeUnderDGrob;
}

/// What one session answered: the kept state before the request (158, 162, 166), the request's
/// reply and what it kept (the request after it), the kept state after; whether the session
/// ended before them; the server's status and log.
struct Answers {
  std::string before;
  std::string reply;
  std::string after;
  bool ended = false;
  int status = -1;
  std::string out;
};

std::string kept_state(const Controller& c, const Build& b) {
  c.send(cat({word(MSG_WZ_RMT_SEND_GBASIS), word(MSG_WZ_RMT_SEND_DIMENSION),
              word(MSG_WZ_RMT_SEND_LAST_LPOL)}));
  std::string s = "158 " + read_reply(c, b, Reply::kBasis);
  s += " 162 " + read_reply(c, b, Reply::kCount);
  return s + " 166 " + read_reply(c, b, Reply::kLastList);
}

/// After the basis: its copy as the reduction list, the text source's polynomial and list; then
/// the kept state, the request and the kept state after.
void probe(const Controller& c, const Build& b, const Probe& p, Answers& a) {
  c.send(cat({word(MSG_WZ_RMT_USE_AS_REDUC), word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom(kText),
              word(MSG_WZ_RMT_READ_POLY_FROM_FILE), word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}));
  a.before = kept_state(c, b);
  a.ended = true;
  c.send(cat({word(p.m), p.words(b)}));
  a.reply = read_reply(c, b, p.reply);
  if (p.then != MSG_WZ_UNKNOWN) {
    c.send(word(p.then));
    a.reply += " then " + read_reply(c, b, p.then_reply);
  }
  a.after = kept_state(c, b);
  a.ended = false;
}

/// QUIT (where the session is still on), then the server's end.
void finish(Controller& c, Program& server, Answers& a) {
  const Bytes quit = word(MSG_WZ_QUIT);
  (void)!send(c.fd, quit.data(), quit.size(), MSG_NOSIGNAL);
  const ProgramResult r = server.finish();
  a.status = r.status;
  a.out = r.out;
}

/// A load (133) whose message file, a named pipe, sends bytes once SIGUSR1 has come (signal):
/// the interrupt lands during the replay, one request.
void load_after_signal(Usr1Session& session, const Controller& c, const ScratchDir& dir,
                       const Bytes& bytes, bool signal = true) {
  const std::string fifo = dir.at("replay.fifo");
  (void)unlink(fifo.c_str());
  if (mkfifo(fifo.c_str(), 0600) != 0)
    throw std::runtime_error("mkfifo " + fifo);
  c.send(cat({word(MSG_WZ_RMT_LOAD), atom(fifo)}));
  const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC); // once the server opens it
  if (fd < 0)
    throw std::runtime_error("open " + fifo);
  if (signal)
    session.signal_once_reading(fifo);
  const Bytes all = cat({bytes, word(MSG_WZ_QUIT)});
  const bool whole = write(fd, all.data(), all.size()) == static_cast<ssize_t>(all.size());
  close(fd);
  if (!whole)
    throw std::runtime_error("write " + fifo);
}

/// A basis request of kSystem that an interrupt stops at once (its list half sent): it answers
/// its partial list with the count -1.
void stopped_request(Usr1Session& session, const Controller& c, const Build& b,
                     Messages m = MSG_WZ_GROEBNER) {
  const Bytes request = basis_request(b, m);
  const std::size_t half = request.size() / 2;
  session.send_then_signal(Bytes(request.begin(), request.begin() + half));
  c.send(Bytes(request.begin() + half, request.end()));
  if (m != MSG_WZ_GROEBNER)
    return;
  const qov::ref::Zp k{b.prime};
  const qov::ref::Order o{4, 0, false};
  std::vector<qov::ref::Poly<qov::ref::Zp>> partial;
  for (const auto& f : qov::test::read_plain_list(c, b.prime_field, 4))
    partial.push_back(qov::test::poly_of(f, k, o));
  (void)c.real();
  EXPECT_EQ(c.integer(), -1);
  std::vector<qov::ref::IntPoly> system;
  for (const std::string& f : kSystem)
    system.push_back(qov::ref::parse_poly(f, kNames));
  EXPECT_EQ(qov::ref::canonical(k, partial, kNames), qov::ref::canonical(k, system, kNames));
}

Answers session(const Build& b, Kept kept, const Probe& p) {
  Answers a;
  const ScratchDir dir(std::string("serveur_stopped_") + b.label);
  Controller c;
  Usr1Session s(b, c, server_options(kept));
  try {
    c.send(cat({b.domain(4), names_of(kNames)}));
    switch (kept) {
    case Kept::kWhole:
    case Kept::kCut:
    case Kept::kNoLoop:
    case Kept::kWholeUnderDGrob:
      c.send(basis_request(b));
      (void)read_reply(c, b, Reply::kBasis);
      break;
    case Kept::kStoppedInRequest:
    case Kept::kRingChanged:
      stopped_request(s, c, b);
      if (kept == Kept::kRingChanged)
        c.send(names_of(kOtherNames));
      break;
    case Kept::kStoppedInReplay:
      load_after_signal(s, c, dir, basis_request(b));
      break;
    case Kept::kNone:
      break;
    }
    probe(c, b, p, a);
  } catch (const std::exception&) {
  }
  finish(c, s.server(), a);
  return a;
}

/// A fresh server given the lists as they stand: the basis by 59 where the session's is whole.
Answers fresh(const Build& b, Kept kept, const Probe& p) {
  Answers a;
  Controller c;
  Program server(b.program, {"-quiet", "127.0.0.1", std::to_string(c.port())});
  c.accept_peer();
  try {
    c.expect(MSG_WZ_PID);
    (void)c.u32();
    c.send(cat({b.domain(4), names_of(kept == Kept::kRingChanged ? kOtherNames : kNames)}));
    if (whole_basis(kept)) {
      c.send(cat({word(MSG_WZ_PRETEND_GBASIS), list_of(b, kBasis)}));
      EXPECT_EQ(read_reply(c, b, Reply::kCount), "4");
    }
    probe(c, b, p, a);
  } catch (const std::exception&) {
  }
  finish(c, server, a);
  return a;
}

/// The words of a refused request: why the kept list (kept) is no whole basis.
std::string stopped_words(const Probe& p, Kept kept) {
  const char* why = kept == Kept::kCut ? ", and -dGrob or -fake left out pairs of its computation"
                    : kept == Kept::kNoLoop ? ", and -mingbasis computed none"
                                            : ", whose computation an interrupt stopped";
  return "Message " + std::to_string(static_cast<unsigned>(p.m)) + " (" + p.name +
         ") needs the whole basis of the system" + why +
         (p.reduction ? " (the reduction list is its copy, by message 136)" : "");
}

/// The empty answer of a change of ordering: the empty list, the zero polynomial, and 155's
/// empty lexicographic basis, with the count of the kept basis (before: the kept state, which
/// says it after 158's list).
std::string empty_answer(const Probe& p, const std::string& before) {
  if (p.reply == Reply::kList)
    return "[]";
  if (p.reply == Reply::kPoly)
    return "()";
  const std::size_t at = before.find(" count ") + 7;
  return " then [] count " + before.substr(at, before.find(" 162 ") - at);
}

class StoppedBasis : public testing::TestWithParam<std::tuple<Build, Kept>> {};

// Every request that starts from the kept basis or its copy by 136: after a whole basis, none,
// or a stopped one that a ring change forgot, it answers as a fresh server given the same lists
// (the whole basis declared by 59); after a basis an interrupt stopped, in its request or in a
// load's replay, a request whose reply (or the later reply of what it keeps) claims something of
// the ideal ends the session (status 3, no reply), the change of ordering gives its empty
// answer, and a request without reply is ignored with a log line, every kept result as it was.
// 121 answered the Hilbert series of the partial list, 23 and 71 reduced by it, 82 decomposed
// another ideal. A basis whose loop -dGrob cut, or that -mingbasis made without the loop, is
// refused alike, in words that name the option; one under a -dGrob window that left out no
// pair answers as a fresh server given the whole basis.
TEST_P(StoppedBasis, ARequestFromTheKeptBasisAnswersAsItsMarkSays) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the server is blocked";
  const auto& [b, kept] = GetParam();
  const bool stopped = kept == Kept::kStoppedInRequest || kept == Kept::kStoppedInReplay;
  const bool refused = stopped || kept == Kept::kCut || kept == Kept::kNoLoop;
  for (const Probe& p : kProbes) {
    if (!in_build(p.build, b))
      continue;
    SCOPED_TRACE(p.name);
    const Answers got = session(b, kept, p);
    if (!refused) {
      const Answers want = fresh(b, kept, p);
      EXPECT_FALSE(want.ended) << want.out;
      EXPECT_EQ(got.ended, want.ended) << got.out;
      EXPECT_EQ(got.before, want.before);
      EXPECT_EQ(got.reply, want.reply);
      EXPECT_EQ(got.after, want.after);
      EXPECT_EQ(got.status, want.status) << got.out;
      continue;
    }
    if (stopped) {
      EXPECT_NE(got.before.find(" count -1 162 -1 "), std::string::npos) << got.before;
    }
    const std::string words = stopped_words(p, kept);
    switch (p.stopped) {
    case OnStopped::kEnd:
      EXPECT_TRUE(got.ended);
      EXPECT_EQ(got.reply, "");
      EXPECT_EQ(got.status, 3) << got.out;
      EXPECT_NE(got.out.find("#error (fatal): " + words + "\n"), std::string::npos) << got.out;
      break;
    case OnStopped::kEmpty:
    case OnStopped::kIgnored: {
      const bool empty = p.stopped == OnStopped::kEmpty;
      EXPECT_FALSE(got.ended) << got.out;
      if (empty) {
        EXPECT_EQ(got.reply, empty_answer(p, got.before));
      }
      EXPECT_EQ(got.after, got.before);
      EXPECT_EQ(got.status, 0) << got.out;
      EXPECT_NE(got.out.find(empty ? "#C Warning: " + words + ": the empty answer\n"
                                   : "Error: " + words + ": message ignored\n"),
                std::string::npos)
          << got.out;
      break;
    }
    }
  }
}

std::string kept_label(const testing::TestParamInfo<std::tuple<Build, Kept>>& info) {
  static const char* const kLabels[] = {"Whole",     "StoppedInRequest", "StoppedInReplay",
                                        "None",      "RingChanged",      "CutByDGrob",
                                        "MinGBasis", "WholeUnderDGrob"};
  return std::string(std::get<0>(info.param).label) +
         kLabels[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Serveur, StoppedBasis,
                         testing::Combine(testing::ValuesIn(kBuilds),
                                          testing::Values(Kept::kWhole, Kept::kStoppedInRequest,
                                                          Kept::kStoppedInReplay, Kept::kNone,
                                                          Kept::kRingChanged, Kept::kCut,
                                                          Kept::kNoLoop, Kept::kWholeUnderDGrob)),
                         kept_label);

/// The replies to bytes, in order.
std::string replies(const Controller& c, const Build& b, const Bytes& bytes,
                    const std::vector<Reply>& kinds) {
  c.send(bytes);
  std::string text;
  for (const Reply r : kinds)
    text += read_reply(c, b, r) + " | ";
  return text;
}

Bytes source_list(const std::vector<std::string>& polys) {
  std::string text = "[";
  for (const std::string& f : polys)
    text += (text.size() > 1 ? ", " : "") + f;
  return cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom(text + "]"),
              word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)});
}

/// A request that does not start from the kept basis, after one an interrupt stopped.
struct Other {
  const char* label;
  char build;
  /// A whole basis and its copy as the reduction list (136) before the stopped one.
  bool reduction_first;
  Bytes (*request)(const Build&);
  std::vector<Reply> kinds;
};

Bytes sets_words(const Build& b) {
  return cat({word(MSG_WZ_PRETEND_TRIANGSETS), word(MSG_WZ_Begin), list_of(b, {"a^2-1", "b-1"}),
              list_of(b, {"c+1", "d"}), word(MSG_WZ_End)});
}
Bytes form_and_basis(const Build& b) {
  return cat({word(MSG_WZ_NORMAL_FORM), form_words(b), word(MSG_WZ_RMT_SEND_GBASIS)});
}

const Other kOthers[] = {
    {"87 reads its own sets", 'b', false, sets_words, {Reply::kCount}},
    {"87 then 184",
     'm',
     false,
     [](const Build& b) {
       return cat({sets_words(b), word(MSG_WZ_RMT_SEND_TRIANG)});
     },
     {Reply::kCount, Reply::kSets}},
    {"183 sends what is kept",
     'i',
     false,
     [](const Build&) { return word(MSG_WZ_RMT_SEND_GLBASIS); },
     {Reply::kBasis}},
    {"184 sends what is kept",
     'm',
     false,
     [](const Build&) { return word(MSG_WZ_RMT_SEND_TRIANG); },
     {Reply::kSets}},
    {"146 computes from the last list read",
     'b',
     false,
     [](const Build&) {
       return cat({source_list(kSystem), word(MSG_WZ_RMT_COMPUTE_GBASIS_LAST),
                   word(MSG_WZ_RMT_SEND_GBASIS)});
     },
     {Reply::kBasis}},
    {"6 declares a basis",
     'b',
     false,
     [](const Build& b) {
       return cat({list_of(b, kDeclared), form_and_basis(b)});
     },
     {Reply::kPoly, Reply::kBasis}},
    {"59 declares a basis",
     'b',
     false,
     [](const Build& b) {
       return cat({word(MSG_WZ_PRETEND_GBASIS), list_of(b, kDeclared), form_and_basis(b)});
     },
     {Reply::kCount, Reply::kPoly, Reply::kBasis}},
    {"134 declares a basis",
     'b',
     false,
     [](const Build& b) {
       return cat({word(MSG_WZ_RMT_PRETEND_GBASIS), list_of(b, kDeclared), form_and_basis(b)});
     },
     {Reply::kPoly, Reply::kBasis}},
    {"144 declares the last list read",
     'b',
     false,
     [](const Build& b) {
       return cat(
           {source_list(kDeclared), word(MSG_WZ_RMT_PRETEND_GBASIS_LAST), form_and_basis(b)});
     },
     {Reply::kPoly, Reply::kBasis}},
    {"143 reduces by the whole basis 136 copied before",
     'b',
     true,
     [](const Build&) {
       return cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom(kText),
                   word(MSG_WZ_RMT_READ_POLY_FROM_FILE), word(MSG_WZ_RMT_NORMAL_FORM_LAST),
                   word(MSG_WZ_RMT_SEND_LAST_POL)});
     },
     {Reply::kPoly}},
};

class StoppedBasisThen : public testing::TestWithParam<Build> {};

// After a basis an interrupt stopped, the requests that start from another list answer as a
// fresh server given the same requests: 87 keeps the sets it reads, 183 and 184 send what is
// kept, 146 computes from the last list read, the declaring messages keep a basis that is not
// stopped (23 reduces by it), and a reduction list that 136 copied from a whole basis before
// still reduces (143).
TEST_P(StoppedBasisThen, TheRequestsFromOtherListsAnswerAsAFreshServer) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the server is blocked";
  const Build& b = GetParam();
  for (const Other& o : kOthers) {
    if (!in_build(o.build, b))
      continue;
    SCOPED_TRACE(o.label);
    std::string got;
    std::string want;
    for (const bool stopped : {true, false}) {
      Controller c;
      Usr1Session s(b, c);
      try {
        c.send(cat({b.domain(4), names_of(kNames)}));
        if (o.reduction_first)
          (void)replies(c, b, cat({basis_request(b), word(MSG_WZ_RMT_USE_AS_REDUC)}),
                        {Reply::kBasis});
        if (stopped)
          stopped_request(s, c, b);
        (stopped ? got : want) = replies(c, b, o.request(b), o.kinds);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      (void)s.quit();
    }
    EXPECT_EQ(got, want);
  }
}

INSTANTIATE_TEST_SUITE_P(Serveur, StoppedBasisThen, testing::ValuesIn(kBuilds), build_label);

/// What an interrupt during a long request does to it.
enum class Effect {
  kPartialBasis, ///< a basis request: its partial list, the count -1
  kFormCut,      ///< a normal form: reduced as far as it went, the count kept
  kNone,         ///< nothing: the same reply
  kEmptyChange,  ///< a change of ordering: its empty answer, nothing else changed
  kEnds,         ///< the session ends (status 3) in the decomposition's words
};

/// A long request, with an interrupt that lands during it: while the rest of its words are on
/// their way (half sent), or during the load (133) of a message file that holds it.
struct Long {
  const char* label;
  char build;
  bool replayed;
  Bytes (*request)(const Build&);
  Reply reply;
  Effect effect;
};

const Long kLongs[] = {
    {"15", 'b', false, [](const Build& b) { return basis_request(b); }, Reply::kBasis,
     Effect::kPartialBasis},
    {"125", 'b', false,
     [](const Build& b) {
       return cat({word(MSG_WZ_RMT_GROEBNER), int_item(0), list_of(b, kSystem)});
     },
     Reply::kNone, Effect::kPartialBasis},
    {"15 in a load", 'b', true, [](const Build& b) { return basis_request(b); }, Reply::kNone,
     Effect::kPartialBasis},
    {"23", 'b', false,
     [](const Build& b) {
       return cat({word(MSG_WZ_NORMAL_FORM), form_words(b)});
     },
     Reply::kPoly, Effect::kFormCut},
    {"87", 'b', false, sets_words, Reply::kCount, Effect::kNone},
    {"121", 'b', false,
     [](const Build&) {
       return cat({word(MSG_WZ_FN_HILBERT), int_item(0)});
     },
     Reply::kHilbert, Effect::kNone},
    {"25 in a load", 'i', true, [](const Build&) { return word(MSG_WZ_CHANGE); }, Reply::kNone,
     Effect::kEmptyChange},
    {"153 in a load", 'i', true, [](const Build&) { return word(MSG_WZ_CHANGE_FIRST_POL); },
     Reply::kNone, Effect::kEmptyChange},
    {"155 in a load", 'i', true, [](const Build&) { return word(MSG_WZ_RMT_CHANGE); }, Reply::kNone,
     Effect::kEmptyChange},
    {"82 in a load", 'm', true, [](const Build&) { return word(MSG_WZ_LEXTRI); }, Reply::kNone,
     Effect::kEnds},
    {"156 in a load", 'm', true, [](const Build&) { return word(MSG_WZ_RMT_LEXTRI); }, Reply::kNone,
     Effect::kEnds},
};

/// A long request after a whole basis (and, integer build, its lexicographic basis kept by 155),
/// with or without the interrupt: its reply, then the count, what the change of ordering or the
/// decomposition kept, and a whole basis request, a normal form and a change of ordering or a
/// decomposition after it.
Answers long_request(const Build& b, const Long& l, bool signal) {
  Answers a;
  const ScratchDir dir(std::string("serveur_stopped_long_") + b.label);
  Controller c;
  Usr1Session s(b, c);
  const Messages kept = b.prime_field ? MSG_WZ_RMT_SEND_TRIANG : MSG_WZ_RMT_SEND_GLBASIS;
  const Reply kept_reply = b.prime_field ? Reply::kSets : Reply::kBasis;
  try {
    c.send(cat({b.domain(4), names_of(kNames)}));
    a.before = replies(c, b, basis_request(b), {Reply::kBasis});
    // 155 answers nothing: the count after it tells that it is done before the request.
    if (!b.prime_field)
      (void)replies(c, b, cat({word(MSG_WZ_RMT_CHANGE), word(MSG_WZ_RMT_SEND_DIMENSION)}),
                    {Reply::kCount});
    a.ended = true;
    const Bytes request = l.request(b);
    if (l.replayed) {
      load_after_signal(s, c, dir, request, signal);
    } else {
      const std::size_t half = request.size() / 2;
      if (signal)
        s.send_then_signal(Bytes(request.begin(), request.begin() + half));
      else
        c.send(Bytes(request.begin(), request.begin() + half));
      c.send(Bytes(request.begin() + half, request.end()));
    }
    a.reply = read_reply(c, b, l.reply);
    a.reply += " | 162 " + replies(c, b, word(MSG_WZ_RMT_SEND_DIMENSION), {Reply::kCount});
    a.reply += " kept " + replies(c, b, word(kept), {kept_reply});
    a.after =
        replies(c, b,
                cat({basis_request(b), word(MSG_WZ_NORMAL_FORM), form_words(b),
                     word(b.prime_field ? MSG_WZ_LEXTRI : MSG_WZ_CHANGE)}),
                {Reply::kBasis, Reply::kPoly, b.prime_field ? Reply::kSetsCount : Reply::kList});
    a.ended = false;
  } catch (const std::exception&) {
  }
  finish(c, s.server(), a);
  return a;
}

class InterruptDuring : public testing::TestWithParam<Build> {};

// An interrupt that lands during a long request stops that request alone: a basis request
// keeps and answers its partial list (count -1), a normal form comes back reduced as far as it
// went, 87 and 121 answer as without it; a change of ordering gives its empty answer (155
// leaves the lexicographic basis empty) and keeps everything else, where it ended the session
// and lost the peer's basis; a decomposition ends the session. The requests after it answer as
// without the interrupt.
TEST_P(InterruptDuring, ALongRequestStopsAloneAndTheSessionGoesOn) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the server is blocked";
  const Build& b = GetParam();
  for (const Long& l : kLongs) {
    if (!in_build(l.build, b))
      continue;
    SCOPED_TRACE(l.label);
    const Answers want = long_request(b, l, false);
    const Answers got = long_request(b, l, true);
    ASSERT_FALSE(want.ended) << want.out;
    EXPECT_EQ(want.status, 0) << want.out;
    if (l.effect == Effect::kEnds) {
      EXPECT_TRUE(got.ended);
      EXPECT_EQ(got.status, 3) << got.out;
      EXPECT_NE(got.out.find("#error (fatal): The triangular decomposition"), std::string::npos)
          << got.out;
      continue;
    }
    EXPECT_FALSE(got.ended) << got.out;
    EXPECT_EQ(got.status, 0) << got.out;
    EXPECT_EQ(got.before, want.before);
    EXPECT_EQ(got.after, want.after);
    switch (l.effect) {
    case Effect::kPartialBasis:
      EXPECT_NE(got.reply.find(" | 162 -1 | "), std::string::npos) << got.reply;
      EXPECT_NE(got.reply, want.reply);
      break;
    case Effect::kFormCut:
      EXPECT_NE(got.reply.substr(0, got.reply.find(" | 162 ")),
                want.reply.substr(0, want.reply.find(" | 162 ")));
      EXPECT_EQ(got.reply.substr(got.reply.find(" | 162 ")),
                want.reply.substr(want.reply.find(" | 162 ")));
      break;
    case Effect::kNone:
      EXPECT_EQ(got.reply, want.reply);
      break;
    case Effect::kEmptyChange: {
      const bool lex = l.label[1] == '5' && l.label[2] == '5';
      if (lex)
        EXPECT_EQ(got.reply, " | 162 4 |  kept [] count 4 | ");
      else
        EXPECT_EQ(got.reply, want.reply);
      EXPECT_NE(got.out.find("#C Warning: The change of ordering was stopped by an interrupt: its "
                             "basis is not whole; message "),
                std::string::npos)
          << got.out;
      break;
    }
    case Effect::kEnds:
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Serveur, InterruptDuring, testing::ValuesIn(kBuilds), build_label);

} // namespace
