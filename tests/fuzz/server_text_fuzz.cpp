// libFuzzer target of the server's text front end: the header reader, the list and polynomial
// readers and the token reader of both builds over a string or a stream source. The first byte
// chooses the build (bit 0), the source kind (bit 1), the comment options (bits 2 and 3) and
// -pipe2 (bit 4); the rest is the text. Fatal errors, which end the process by design, are
// trapped through the exit handler and end the input.
//
// The Wz allocator never gives memory back, so every input takes its pools, cells and names
// from an arena that the next input starts over (an input that needs more than the arena ends
// with the pools' fatal error); only the residue heap's blocks, which a restored mark reuses,
// come from the real allocator.
//
// The same bounds as the dispatcher target's (fuzz_guard.h): an input that reads for more than a
// quarter second of CPU time is cut there, and what a "#read" command names is confined to the
// target's own empty directory, so that no input reads /dev/zero or /dev/full without end.
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "domains/vgf_heap.h"
#include "families/family.h"
#include "runtime/log.h"
#include "server/build_names.h"
#include "server/lexer.h"
#include "server/parser.h"
#include "tests/fuzz/fuzz_arena.h"
#include "tests/fuzz/fuzz_guard.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qov::fuzz::ProcessExit;

/// The families' domains are capped so that one input's pool blocks fit the arena; a name past
/// the cap is the parser's fatal error.
constexpr unsigned kMaxFuzzVars = 12;

template <class B> void reset_build() {
  qov::server::BuildState& s = qov::server::state_of<B>;
  qov::server::ParserState& p = s.parser;
  if (p.read_from_txt != nullptr) {
    p.read_from_txt->kill();
    delete p.read_from_txt;
    p.read_from_txt = nullptr;
  }
  p.header_length = 0;
  p.memo_header[0] = '\0';
  p.want_eval_var_one = -1;
  p.comment = nullptr; // its memory was the arena's
  p.comment_length = 0;
  s.registry = {};
  std::fill_n(B::names(), 2000, nullptr);
  B::extra_vars() = 0;
  B::extra_end_vars() = 0;
  using I = typename B::Family;
  I::state_ = qov::fam::fresh_state<I>();
}

void reset() {
  Fatal_loop = 0;
  want_pipe = want_pipe2 = want_vennel_output = want_kronecker_output = want_magma1_output = 0;
  want_block = -1;
  reset_build<qov::server::IntServer>();
  reset_build<qov::server::ModpServer>();
  qov::fuzz::domain.restore();
  qov::fuzz::arena.used = 0;
}

template <class B> void read_text(String_or_File& src) {
  using I = typename B::Family;
  qov::fam::init<I>();
  const qov::server::HeaderShape h = qov::server::HeaderReader<B>::read_header(src);
  const unsigned n = std::clamp(h.n, 1u, kMaxFuzzVars);
  qov::fam::set<I>(n, std::clamp(h.b, 1u, n), 0);
  for (int k = 0; k < 4; ++k)
    (void)qov::server::Parser<B>::parse_list(src);
  std::vector<unsigned long> primes(qov::server::kMaxModulusPrimes);
  unsigned index = 0;
  unsigned exponent = 0;
  typename B::Coef coef{};
  while (qov::server::Lexer<B>::get_token(src, index, exponent, coef, 0, 0, primes.data()) !=
         qov::server::kEndOfInput) {
  }
}

} // namespace

// The Wz allocator never gives memory back (variable names, comment buffers): no leak report.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qov::fuzz::start_guard("qov-text-fuzz");
  qov::fuzz::start(2, std::size_t{64} << 20);
  want_quiet = 1; // the -pipe2 counts go where the log goes
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  want_pipe = (mode >> 2) & 1;
  want_vennel_output = (mode >> 3) & 1;
  want_pipe2 = (mode >> 4) & 1;
  String_or_File src = String_or_File::from_string(text.c_str());
  FILE* file = nullptr;
  if ((mode & 2) != 0) {
    file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (file == nullptr)
      return 0;
    src = String_or_File::from_file(file);
  }
  const std::vector<int> before = qov::fuzz::open_descriptors();
  bool cut = false;
  {
    const qov::fuzz::InputPrimes primes;
    const qov::fuzz::Confined confined;
    cut = !qov::fuzz::within_budget(250000, [&] {
      try {
        if ((mode & 1) != 0)
          read_text<qov::server::ModpServer>(src);
        else
          read_text<qov::server::IntServer>(src);
      } catch (const ProcessExit& e) {
        if (e.status != 3)
          __builtin_trap(); // only the fatal path may end an input
      }
    });
  }
  if (file != nullptr)
    std::fclose(file);
  if (cut)
    qov::fuzz::close_descriptors_since(before);
  reset();
  return 0;
}
