// libFuzzer target of the module's public C interface as a host drives it, through the stand-in
// host: an init, a few polynomials sent (terms unsorted, repeated and cancelling, exponents and
// counts out of range, host tables shorter or longer than their counts say), a basis, and every
// result read back. The first byte picks the build and the variables; the rest is the script.
// A refused call is the host error it raises; a computation is cut by the host's interrupt after
// a number of checks the input chooses, so no input computes for long. Faults of the interface
// the host notices (GMP allocators left unbalanced) abort through the harness's fault handler.
#include "qov_host.h"

#include "call_qov.h"
#include "olvex/harness.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/// The input read byte after byte; zeros once it is used up.
class Script {
public:
  Script(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::int32_t word() {
    std::uint32_t w = 0;
    for (int k = 0; k < 4; ++k)
      w = (w << 8) | byte();
    return static_cast<std::int32_t>(w);
  }
  [[nodiscard]] bool done() const { return at_ >= size_; }

private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

OlvexValue integer(std::int64_t v) {
  return olvex::integer(v);
}

/// One exponent: mostly small, sometimes anything (the entries must refuse what they cannot hold).
std::int32_t exponent(Script& s) {
  const std::uint8_t b = s.byte();
  if (b < 0xF0)
    return b % 4;
  return b == 0xFF ? s.word() : static_cast<std::int32_t>(b % 8) * 20;
}

/// One coefficient: small values, their negatives (cancelling terms) and zero, sometimes a word.
std::int32_t coefficient(Script& s) {
  const std::uint8_t b = s.byte();
  if (b < 0xF8)
    return static_cast<std::int32_t>(b % 9) - 4;
  return s.word();
}

/// The terms of one polynomial: n terms over v variables, a term sometimes repeating an earlier
/// monomial (the entries sort and combine them).
void terms(Script& s, int n, int v, std::vector<std::int32_t>& e, std::vector<std::int32_t>& c) {
  for (int j = 0; j < n; ++j) {
    const std::uint8_t kind = s.byte();
    if (j > 0 && kind % 4 == 0) {
      const int earlier = kind / 4 % j;
      for (int k = 0; k < v; ++k)
        e.push_back(e[static_cast<std::size_t>(earlier * v + k)]);
    } else {
      for (int k = 0; k < v; ++k)
        e.push_back(exponent(s));
    }
    c.push_back(coefficient(s));
  }
}

/// A count as the script gives it: mostly the true one, sometimes one off or anything.
std::int32_t count(Script& s, std::int32_t truth) {
  switch (s.byte() % 16) {
  case 0:
    return truth + 1;
  case 1:
    return truth - 1;
  case 2:
    return s.word();
  default:
    return truth;
  }
}

/// A table of the true data, sometimes cut short or lengthened.
OlvexValue table(Script& s, std::vector<std::int32_t> data) {
  switch (s.byte() % 16) {
  case 0:
    if (!data.empty())
      data.pop_back();
    break;
  case 1:
    data.push_back(0);
    break;
  default:
    break;
  }
  return olvex::int32_table(std::move(data));
}

std::vector<OlvexValue> compute_args(Script& s) {
  const std::int32_t restriction = s.byte() % 2;
  return {olvex::name("T"), olvex::name("N1"),    olvex::name("NB"),
          integer(0),       integer(0),           integer(-1),
          integer(0),       integer(restriction), olvex::string("QOV_COMPUTE_GBASIS"),
          integer(0),       integer(0),           olvex::int32_table({4, 0, 0, 0})};
}

/// A whole number bound to the name, or -1.
std::int32_t bound(const char* name) {
  const OlvexValue v = olvex::bound_value(olvex::name(name));
  if (v == nullptr)
    return -1;
  const std::string text = olvex::to_text(v);
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoi(text);
}

/// The compute call, with the host interrupting after a number of checks the script chooses;
/// true when it returned.
bool computed(Script& s, OlvexEntry compute) {
  olvex::set_interrupt_after_checks(s.byte() * 16L);
  const std::vector<OlvexValue> args = compute_args(s);
  const bool returned = olvex::call(compute, args).returned();
  olvex::set_interrupt_after_checks(-1);
  return returned;
}

constexpr std::int32_t kPrimes[] = {2, 3, 101, 32003, 65521, 65535, 1};

void play_modp(Script& s, int b1, int b2) {
  const int v = b1 + b2;
  const std::int32_t prime = kPrimes[s.byte() % std::size(kPrimes)];
  if (!olvex::call(qov_gbasis_init,
                   {integer(b1), integer(b2), integer(0), integer(prime), integer(0)})
           .returned())
    return;
  const int polys = s.byte() % 6;
  for (int k = 0; k < polys; ++k) {
    std::vector<std::int32_t> e, c;
    const int n = s.byte() % 8;
    terms(s, n, v, e, c);
    // The plain C entry reads what its counts say: the counts here never exceed the arrays.
    const std::int32_t t = std::min<std::int32_t>(count(s, n), n);
    const std::int32_t vv = s.byte() % 16 == 0 ? v + 1 : v;
    e.resize(static_cast<std::size_t>(std::max(t, 0) * std::max(vv, 0)) + 1);
    c.resize(static_cast<std::size_t>(std::max(t, 0)) + 1);
    (void)olvex::call_direct([&] { (void)qov_send_poly(vv, t, e.data(), c.data()); });
  }
  if (!computed(s, qov_gbasis_compute))
    return;
  std::int32_t t = bound("N1");
  const std::int32_t results = bound("NB");
  for (std::int32_t k = 0; k < results && t >= 0 && t < 100000; ++k) {
    std::vector<std::int32_t> e(static_cast<std::size_t>(t * v) + 1), c(t + 1);
    std::int32_t next = -1;
    int answer = -1;
    (void)olvex::call_direct(
        [&] { answer = qov_receive_poly(k, v, t, e.data(), c.data(), &next); });
    if (answer != 1)
      return;
    t = next;
  }
}

void play_int(Script& s, int b1, int b2) {
  const int v = b1 + b2;
  if (!olvex::call(qov_int_gbasis_init, {integer(b1), integer(b2), integer(0), integer(0)})
           .returned())
    return;
  const int polys = s.byte() % 6;
  for (int k = 0; k < polys; ++k) {
    std::vector<std::int32_t> e, c;
    const int n = s.byte() % 8;
    terms(s, n, v, e, c);
    // The transfer format, w words per coefficient: a sign word, then the magnitude.
    const int w = 1 + s.byte() % 3;
    std::vector<std::int32_t> words;
    for (std::int32_t x : c) {
      words.push_back(x < 0 ? -1 : 1);
      for (int j = 1; j < w; ++j)
        words.push_back(j == 1
                            ? static_cast<std::int32_t>(x < 0 ? -static_cast<std::int64_t>(x) : x)
                        : s.byte() % 8 == 0 ? s.word()
                                            : 0);
    }
    (void)olvex::call(qov_int_send_poly, {integer(count(s, w)), integer(count(s, v)),
                                          integer(count(s, n)), table(s, e), table(s, words)});
  }
  if (!computed(s, qov_int_gbasis_compute))
    return;
  std::int32_t t = bound("N1");
  const std::int32_t results = bound("NB");
  for (std::int32_t k = 0; k < results && t >= 0 && t < 100000; ++k) {
    const OlvexValue exponents =
        olvex::int32_table(std::vector<std::int32_t>(static_cast<std::size_t>(t * v)));
    const olvex::CallResult got = olvex::call(
        qov_int_receive_poly, {integer(k), integer(v), integer(t), exponents, olvex::name("NEXT")});
    if (!got.returned())
      return;
    t = bound("NEXT");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096)
    return 0;
  Script s(data, size);
  const std::uint8_t first = s.byte();
  const int b1 = 1 + (first >> 1) % 3;
  const int b2 = (first >> 3) % 2;
  // Every host value of the previous input dies here, so a long run stays flat.
  olvex::reset();
  if ((first & 1) != 0)
    play_int(s, b1, b2);
  else
    play_modp(s, b1, b2);
  // Both builds give their memory back; the next input starts with an init.
  (void)olvex::call(qov_int_unload, {});
  return 0;
}
