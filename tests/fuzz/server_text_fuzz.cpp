// libFuzzer target of the server's text front end: the header reader and the token reader of
// both builds over a string or a stream source. The first byte chooses the build (bit 0), the
// source kind (bit 1) and the comment options (bits 2 and 3); the rest is the text. Fatal errors,
// which end the process by design, are trapped through the exit handler and end the input.
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "domains/vgf_heap.h"
#include "runtime/log.h"
#include "server/build_names.h"
#include "server/lexer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct ProcessExit {
  int status;
};

[[noreturn]] void trap_exit(int status) {
  throw ProcessExit{status};
}

Garbage_State g_heap_mark{};
uint32_t* g_primes = nullptr;
uint32_t* g_modulo6 = nullptr;
uint32_t g_vectors = 0;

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
  p.comment_length = 0; // the buffer is kept: the allocator never takes it back
  s.registry = {};
  B::extra_vars() = 0;
  B::extra_end_vars() = 0;
}

void reset() {
  Fatal_loop = 0;
  want_pipe = want_vennel_output = want_kronecker_output = want_magma1_output = 0;
  want_block = -1;
  reset_build<qov::server::IntServer>();
  reset_build<qov::server::ModpServer>();
  restore_wz_state_VGF(&g_heap_mark);
  VGF::_prime = g_primes;
  qov::vgf::Modulo6 = g_modulo6;
  size_of_vectors = g_vectors;
  if (MAGIC != 65521)
    (void)set_module_GFC(65521);
}

template <class B> void read_text(String_or_File& src) {
  (void)qov::server::HeaderReader<B>::read_header(src);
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
  // The log goes nowhere; libFuzzer reports on standard error.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  log_output = stdout;
  human_user = 0;
  set_VGF(2);
  init_GFC();
  save_wz_state_VGF(&g_heap_mark);
  g_primes = VGF::_prime;
  g_modulo6 = qov::vgf::Modulo6;
  g_vectors = size_of_vectors;
  qov::rt::set_exit_handler(trap_exit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  want_pipe = (mode >> 2) & 1;
  want_vennel_output = (mode >> 3) & 1;
  FILE* file = nullptr;
  try {
    String_or_File src = String_or_File::from_string(text.c_str());
    if ((mode & 2) != 0) {
      file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
      if (file == nullptr)
        return 0;
      src = String_or_File::from_file(file);
    }
    if ((mode & 1) != 0)
      read_text<qov::server::ModpServer>(src);
    else
      read_text<qov::server::IntServer>(src);
  } catch (const ProcessExit& e) {
    if (e.status != 3)
      __builtin_trap(); // only the fatal path may end an input
  }
  if (file != nullptr)
    std::fclose(file);
  reset();
  return 0;
}
