// The built-in test problem of the standalone servers and the n-body processing, written once
// over the family traits F: three families of products of squared linear factors, the system
// built from them by exact divisions and symmetrised divided differences, and the equations of an
// n-body problem from traces of powers of Z modulo Q (printed as host-script assignments).
#pragma once

#include "algorithms/shape_forms.h"

#include <algorithm>
#include <cstdint>

namespace qov::shape {

/// f^2; f taken over.
template <class F> [[nodiscard]] Poly<F> square(Poly<F> f) {
  return qov::fam::mul_dd<F>(qov::fam::copy<F>(f), f);
}

/// (x_i + k)^2 as a new polynomial.
template <class F> [[nodiscard]] Poly<F> square_of_shift(std::uint32_t i, int k) {
  return square<F>(qov::fam::add_dd<F>(variable<F>(i), small_constant<F>(k)));
}

/// (x0 - x_j)^2 as a new polynomial.
template <class F> [[nodiscard]] Poly<F> square_of_difference(std::uint32_t j) {
  return square<F>(qov::fam::add_dd<F>(variable<F>(0), qov::fam::neg_d<F>(variable<F>(j))));
}

/// Π_(j=1..n-1, j != skip) (x0 - x_j)^2.
template <class F> [[nodiscard]] Poly<F> differences_except(std::uint32_t n, std::uint32_t skip) {
  Poly<F> p = qov::fam::one<F>();
  for (std::uint32_t j = 1; j < n; ++j)
    if (j != skip)
      p = qov::fam::mul_dd<F>(p, square_of_difference<F>(j));
  return p;
}

/// Σ over the points q of {0, 1, x1, ..., x(n-1)} of Π over the other points r of (x0 - r)^2.
template <class F> [[nodiscard]] Poly<F> type1(std::uint32_t n) {
  Poly<F> sum = nullptr;
  for (std::uint32_t i = 1; i < n; ++i)
    sum =
        qov::fam::add_dd<F>(sum, qov::fam::mul_dd<F>(qov::fam::mul_dd<F>(square_of_shift<F>(0, 0),
                                                                         square_of_shift<F>(0, -1)),
                                                     differences_except<F>(n, i)));
  sum = qov::fam::add_dd<F>(
      sum, qov::fam::mul_dd<F>(square_of_shift<F>(0, 0), differences_except<F>(n, 0)));
  return qov::fam::add_dd<F>(
      sum, qov::fam::mul_dd<F>(square_of_shift<F>(0, -1), differences_except<F>(n, 0)));
}

/// Π_j (x_j + k)^2 + Σ_i Π_(j != i) (x_j + k)^2 (no sum for n = 1), kept to orbit
/// representatives when symmetrise is set.
template <class F> [[nodiscard]] Poly<F> product_family(std::uint32_t n, int k, bool symmetrise) {
  const auto product_except = [&](std::uint32_t skip) {
    Poly<F> p = qov::fam::one<F>();
    for (std::uint32_t j = 0; j < n; ++j)
      if (j != skip)
        p = qov::fam::mul_dd<F>(p, square_of_shift<F>(j, k));
    return p;
  };
  Poly<F> sum = product_except(n);
  if (n > 1)
    for (std::uint32_t i = 0; i < n; ++i)
      sum = qov::fam::add_dd<F>(sum, product_except(i));
  return symmetrise ? qov::fam::tosym_d<F>(sum) : sum;
}
template <class F> [[nodiscard]] Poly<F> type2(std::uint32_t n, bool symmetrise) {
  return product_family<F>(n, -1, symmetrise);
}
template <class F> [[nodiscard]] Poly<F> type3(std::uint32_t n, bool symmetrise) {
  return product_family<F>(n, 0, symmetrise);
}

/// The exact quotient of a (taken over) by g (taken over).
template <class F> [[nodiscard]] Poly<F> exact_quotient(Poly<F> a, Poly<F> g) {
  Poly<F> q = qov::normal::exquo<F>(a, g);
  Terms<F>::give_chain(a);
  Terms<F>::give_chain(g);
  return q;
}

/// The built-in test system in the family's n variables: 3n + 2 members.
template <class F> [[nodiscard]] List<F>* problem1() {
  const std::uint32_t n = F::Exp::nvars();
  List<F>* L = qov::fam::cons<F, List<F>>(type2<F>(n, true), single<F>(type3<F>(n, true)));
  const auto difference = [&](Poly<F> other) {
    return qov::fam::add_dd<F>(type1<F>(n), qov::fam::neg_d<F>(other));
  };
  L = diff_divisee<F>(exact_quotient<F>(difference(type3<F>(n, false)), variable<F>(0)), n, L);
  L = diff_divisee<F>(exact_quotient<F>(difference(type2<F>(n, false)),
                                        qov::fam::add_dd<F>(variable<F>(0), small_constant<F>(-1))),
                      n, L);
  return diff_divisee<F>(type1<F>(n), n, L);
}

/// The working objects of the n-body processing.
template <class F> struct NBody {
  Poly<F> mQ;   ///< -Q, the modulus of the Horner steps (the caller's Q, negated in place)
  Poly<F> dQ;   ///< -D/c, the divisor (the caller's D, made monic and negated in place)
  Coef<F> c;    ///< the leading coefficient of D as given
  List<F>* L;   ///< the Horner coefficients of Z (kept)
  List<F>* S;   ///< the power sums of the roots of Q: S[k] for x0^k
  List<F>* out; ///< the equations, the last computed first

  /// v·Z reduced modulo Q; v kept.
  [[nodiscard]] Poly<F> M(Poly<F> v) const {
    Coef<F> m{};
    return multZ<F>(v, mQ, nullptr, L, m);
  }
  /// v/D exactly; v taken over.
  [[nodiscard]] Poly<F> div(Poly<F> v) const { return qov::normal::fast_exquo<F>(v, dQ, c, false); }
  /// The trace of v (kept) over the roots of Q.
  [[nodiscard]] Poly<F> T(Poly<F> v) const { return qov::normal::toP<F>(qov::fam::copy<F>(v), S); }
  /// k·c·v·dQ = -k·v·D as a new polynomial; v kept.
  [[nodiscard]] Poly<F> times_minus_D(int k, Poly<F> v) const {
    Poly<F> cdQ = qov::fam::copy_scal<F>(c, dQ);
    return times<F>(k, qov::fam::mul_dd<F>(qov::fam::copy<F>(v), cdQ));
  }
  /// Writes the tag under -pipe2, with v's number of terms when it holds %u; answers v.
  static Poly<F> tag(const char* text, Poly<F> v) {
    if (want_pipe2)
      Stderr(text, Terms<F>::size(v));
    return v;
  }
  void equation(const char* text, Poly<F> e) {
    out = qov::fam::cons<F, List<F>>(tag(text, e), out);
  }
  static void give(std::initializer_list<Poly<F>> ps) {
    for (Poly<F> p : ps)
      Terms<F>::give_chain(p);
  }
};

/// The power sums p_2 .. p_min(b,7) of b roots whose elementary symmetric functions are
/// e_1 = 0, e_k = x_(b+1-k), each written on the plain-text printer.
template <class F> [[nodiscard]] List<F>* power_sums(std::uint32_t b) {
  const auto e = [b](std::uint32_t k) { return variable<F>(b + 1 - k); };
  const auto mul = [](Poly<F> p, Poly<F> q) { return qov::fam::mul_dd<F>(p, q); };
  const auto add = [](Poly<F> p, Poly<F> q) { return qov::fam::add_dd<F>(p, q); };
  List<F>* S =
      qov::fam::cons<F, List<F>>(small_constant<F>(static_cast<int>(b)), single<F>(nullptr));
  List<F>* tail = S->next;
  static constexpr const char* kLabel[] = {
      "#C p2:=", "#C p3:=", "#C p4:=", "#C p5:=", "#C p6:=", "#C p7:="};
  for (std::uint32_t k = 2; k <= std::min<std::uint32_t>(b, 7); ++k) {
    Poly<F> p = nullptr;
    switch (k) {
    case 2:
      p = times<F>(-2, e(2));
      break;
    case 3:
      p = times<F>(3, e(3));
      break;
    case 4:
      p = add(times<F>(2, mul(e(2), e(2))), times<F>(-4, e(4)));
      break;
    case 5:
      p = add(times<F>(5, e(5)), times<F>(-5, mul(e(2), e(3))));
      break;
    case 6:
      p = add(add(times<F>(-6, e(6)), times<F>(6, mul(e(2), e(4)))),
              add(times<F>(-2, mul(mul(e(2), e(2)), e(2))), times<F>(3, mul(e(3), e(3)))));
      break;
    default:
      p = add(add(times<F>(7, e(7)), times<F>(-7, mul(e(2), e(5)))),
              add(times<F>(7, mul(mul(e(2), e(2)), e(3))), times<F>(-7, mul(e(3), e(4)))));
      break;
    }
    qov::fam::plain_op<F>(Fortran << kLabel[k - 2], p) << ";\n";
    tail->next = single<F>(p);
    tail = tail->next;
  }
  return S;
}

/// The equations of the n-body problem for b = deg_x0 Q in 5, 6, 7 (empty otherwise), with Z
/// the Horner polynomial of L (kept, two members at least) in x0. Q is negated and D made monic
/// and negated in place, as the callers expect; a zero D is fatal.
template <class F> [[nodiscard]] List<F>* traitement_nbody(Poly<F> Q, Poly<F> D, List<F>* L) {
  const std::uint32_t b = Q ? F::Exp::get(Q->exp(), 0) : 0;
  qov::fam::plain_op<F>(Fortran << "==================== " << b << " ====================\n"
                                << "bQ:=",
                        Q)
      << ":\n";
  NBody<F> w{};
  w.L = L;
  w.mQ = qov::fam::neg_d<F>(Q);
  qov::fam::plain_op<F>(Fortran << "#C -Q=", w.mQ) << "\n";
  if (!D)
    Fatal("traitement_nbody: the divisor D is zero\n");
  w.c = F::Coef::copy(D->coef);
  w.dQ = qov::fam::neg_d<F>(qov::fam::monic<F>(D));
  Poly<F> x0 = variable<F>(0);
  Poly<F> unit = qov::fam::one<F>();
  Poly<F> pZ = NBody<F>::tag("{pZ=%u}", w.M(unit));
  Poly<F> pXZ = NBody<F>::tag("{pXZ=%u}", w.M(x0));
  NBody<F>::give({unit, x0});
  w.S = power_sums<F>(b);
  qov::fam::plain_op<F>(Fortran << "bdQ:= ", w.dQ) << ":\n";
  qov::fam::plain_op<F>(Fortran << "bpZ:= ", pZ) << ":\n";
  if (b >= 5 && b <= 7) {
    const int k3 = static_cast<int>(2 * b - 3);
    const int k4 = static_cast<int>(b - 2);
    const auto sub = [](Poly<F> p, Poly<F> q) {
      return qov::fam::add_dd<F>(p, qov::fam::neg_d<F>(q));
    };
    // A := pXZ·Z / D, B := pZ·Z / D, C := A·Z, E := C·Z / D, F := B·Z.
    Poly<F> A = nullptr;
    if (b == 7) {
      A = NBody<F>::tag("{pXZ2=%u}", w.div(w.M(pXZ)));
    } else {
      A = w.M(pXZ);
      if (b == 5)
        qov::fam::plain_op<F>(Fortran << "pXZ2:= ", A) << ":\n";
      else
        (void)NBody<F>::tag("{pXZ2=%u}", A);
      A = NBody<F>::tag(b == 5 ? "{pXZ2}" : "{pXZ2/dQ=%u}", w.div(A));
    }
    w.equation(b == 7 ? "{eq2=%u}" : "{eq2}", w.T(A));
    Poly<F> B = NBody<F>::tag(b == 5   ? "{pZ2}"
                              : b == 6 ? "{pZ2}/dQ=%u"
                                       : "{pZ2=%u}",
                              w.div(w.M(pZ)));
    Poly<F> C = NBody<F>::tag(b == 5 ? "{pXZ3}" : "{pXZ3=%u}", w.M(A));
    Poly<F> inner = qov::fam::add_dd<F>(times<F>(2, qov::fam::copy<F>(C)), w.times_minus_D(k3, B));
    w.equation(b == 7 ? "{eq3=%u}" : "{eq3}", w.div(qov::normal::toP<F>(inner, w.S)));
    Poly<F> E = NBody<F>::tag(b == 6 ? "{pXZ4}" : "{pXZ4=%u}", w.div(w.M(C)));
    Poly<F> Fz = NBody<F>::tag(b == 6 ? "{pZ3}" : "{pZ3=%u}", w.M(B));
    w.equation(
        b == 6 ? "{eq4}" : "{eq4=%u}",
        qov::normal::toP<F>(sub(qov::fam::copy<F>(E), times<F>(k4, qov::fam::copy<F>(Fz))), w.S));
    if (b >= 6) {
      const int k5 = static_cast<int>(2 * b - 5);
      Poly<F> G = NBody<F>::tag(b == 6 ? "{pXZ5}" : "{pXZ5=%u}", w.M(E));
      Poly<F> H = NBody<F>::tag(b == 6 ? "{pZ4}" : "{pZ4=%u}", w.div(w.M(Fz)));
      // ((T(B)^2 + T(k5·H))·(c·dQ) + T(2·G)) / D
      Poly<F> tb = w.T(B);
      Poly<F> sum =
          qov::fam::add_dd<F>(qov::fam::mul_dd<F>(qov::fam::copy<F>(tb), tb),
                              qov::normal::toP<F>(times<F>(k5, qov::fam::copy<F>(H)), w.S));
      sum = qov::fam::mul_dd<F>(sum, qov::fam::copy_scal<F>(w.c, w.dQ));
      sum = qov::fam::add_dd<F>(sum, qov::normal::toP<F>(times<F>(2, qov::fam::copy<F>(G)), w.S));
      w.equation(b == 6 ? "{eq5}" : "{eq5=%u}", w.div(sum));
      if (b == 7) {
        Poly<F> I = NBody<F>::tag("{pXZ6=%u}", w.M(G));
        I = NBody<F>::tag("{toP(pXZ6)=%u}", qov::normal::toP<F>(I, w.S));
        I = NBody<F>::tag("{toP(pXZ6)} divisible par dQ=%u}", w.div(I));
        Poly<F> J = NBody<F>::tag("{pZ5=%u}", w.M(H));
        Poly<F> eq6 = sub(I, times<F>(4, w.T(J)));
        eq6 = sub(eq6, qov::fam::mul_dd<F>(w.T(B), w.T(Fz)));
        w.out = qov::fam::cons<F, List<F>>(eq6, w.out);
        NBody<F>::give({J});
      }
      NBody<F>::give({G, H});
    }
    NBody<F>::give({A, B, C, E, Fz});
  }
  NBody<F>::give({pZ, pXZ});
  qov::fam::kill_all_list<F>(w.S);
  if (want_pipe2)
    Stderr("\n");
  return w.out;
}

} // namespace qov::shape
