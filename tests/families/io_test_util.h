// Helpers of the channel and host-array tests: a family set up with chosen variables and primes,
// polynomials given as plain term tables (residues, exponents) and read back into them, the
// bytes a writer puts in a real message file, and a channel fed with hand-written bytes.
#pragma once

#include "domains/gfc.h"
#include "runtime/bus.h"
#include "tests/domains/vgf_test_util.h"
#include "tests/families/family_test_util.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qov::test {

template <class I> constexpr bool kVgf = std::is_same_v<typename I::Coef, qov::fam::VgfCoef>;

/// One term as plain values: the residues (one for the prime field) and one exponent per
/// variable.
struct PlainTerm {
  std::vector<std::uint32_t> coef;
  std::vector<std::uint32_t> exps;
  bool operator==(const PlainTerm&) const = default;
};
using Plain = std::vector<PlainTerm>;

/// The variables the front end adds in front of the sender's, per exponent type.
template <class I> std::uint32_t& extra_vars() {
  if constexpr (std::is_same_v<typename I::Exp, qov::fam::BigDexpExp>)
    return extra_nb_vars_BigDexp;
  else if constexpr (std::is_same_v<typename I::Exp, qov::fam::BigLexpExp>)
    return extra_nb_vars_BigLexp;
  else
    return extra_nb_vars_DRLDRL;
}

/// A family of n variables (first block 1) with primes {4294967291, 2147483659} for residue
/// vectors, or the prime 65521.
template <class I> class IoTest : public ::testing::Test {
public:
  using N = FamilyNames<I>;
  using P = typename I::Node*;
  using L = typename I::List*;
  using LL = typename I::ListList*;

  void SetUp() override { setup(3, {4294967291u, 2147483659u}); }
  void TearDown() override {
    reset_family<I>();
    field_.reset();
    domain_.reset();
  }
  void setup(std::uint32_t n, const std::vector<std::uint32_t>& primes) {
    field_.reset();
    domain_.reset();
    if constexpr (kVgf<I>)
      domain_ = std::make_unique<DomainScope>(primes);
    start_family<I>(n); // the prime field's set-up installs its default prime
    if constexpr (!kVgf<I>)
      field_.emplace(primes.size() == 1 ? primes[0] : 65521);
  }

  /// A residue of the coefficient: the same value in every residue for the prime field.
  static std::uint32_t prime(std::size_t j) {
    if constexpr (kVgf<I>)
      return VGF::_prime[j];
    else
      return static_cast<std::uint32_t>(MAGIC);
  }
  static std::uint32_t residues() {
    if constexpr (kVgf<I>)
      return size_of_vectors;
    else
      return 1;
  }

  /// The chain of the table's terms in its order (linked as given, nothing checked).
  static P make(const Plain& terms) {
    P first = nullptr;
    P* link = &first;
    for (const PlainTerm& pt : terms) {
      P t = N::new_();
      t->next = nullptr;
      if constexpr (kVgf<I>) {
        t->coef.v = new_Implement_VGF();
        for (std::uint32_t j = 0; j < size_of_vectors; ++j)
          t->coef.v[j] = j < pt.coef.size() ? pt.coef[j] : 0;
      } else {
        t->coef = pt.coef.at(0);
      }
      qov::fam::ExpOf<I>::clear(t->exp());
      for (std::uint32_t i = 0; i < pt.exps.size(); ++i)
        qov::fam::ExpOf<I>::put(t->exp(), pt.exps[i], i);
      *link = t;
      link = &t->next;
    }
    return first;
  }
  static Plain plain(const typename I::Node* p) {
    Plain out;
    for (; p; p = p->next) {
      PlainTerm pt;
      if constexpr (kVgf<I>)
        pt.coef.assign(p->coef.v, p->coef.v + size_of_vectors);
      else
        pt.coef = {p->coef};
      for (std::uint32_t i = 0; i < qov::fam::ExpOf<I>::vars(); ++i)
        pt.exps.push_back(qov::fam::ExpOf<I>::get(p->exp(), i));
      out.push_back(pt);
    }
    return out;
  }
  /// A coefficient table of value v in every residue.
  static std::vector<std::uint32_t> c(std::uint32_t v) {
    return std::vector<std::uint32_t>(residues(), v);
  }

private:
  std::unique_ptr<DomainScope> domain_;
  std::optional<qov::gfc::PrimeScope> field_;
};

/// What write puts in a real message file (WBUS), read back as bytes.
inline Bytes written(const std::function<void(BUS&)>& write) {
  char name[] = "/tmp/qov_wire_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  ::close(fd);
  {
    WBUS bus(name);
    write(bus);
    bus.kill();
  }
  std::ifstream in(name, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(name);
  return bytes;
}

/// A channel on one end of a socket pair whose other end sent the bytes and closed.
class FedChannel {
public:
  explicit FedChannel(const Bytes& bytes) : fds_(make_pair()), bus_(fds_[1]) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fds_[0], bytes.data() + done, bytes.size() - done);
      if (n <= 0)
        std::abort();
      done += static_cast<std::size_t>(n);
    }
    ::close(fds_[0]);
  }
  ~FedChannel() { bus_.kill(); }
  FedChannel(const FedChannel&) = delete;
  FedChannel& operator=(const FedChannel&) = delete;
  BUS& bus() { return bus_; }
  Messages word() {
    Messages m{};
    bus_ >> m;
    return m;
  }

private:
  static std::array<int, 2> make_pair() {
    std::array<int, 2> fds{-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()) != 0)
      std::abort();
    return fds;
  }
  std::array<int, 2> fds_;
  BUS bus_;
};

} // namespace qov::test
