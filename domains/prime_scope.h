// A scope during which a coefficient domain works modulo other primes: the constructor installs
// them through the domain's own set-up, the destructor puts back exactly the state saved before,
// also when the scope is left by an exception; nested scopes unwind in reverse order. Used for
// every change of the primes that is meant to last a scope (tests, fuzz inputs); a change meant to
// last (a server's set-up message, a request's set-up) calls the set-up itself.
#pragma once

#include <concepts>
#include <utility>

namespace qov::domains {

/// What a domain gives PrimeScope: the state its prime set-up changes and how to take it, set it
/// up and put it back.
template <class D>
concept PrimeDomain = requires(const typename D::Saved& s) {
  { D::save() } -> std::same_as<typename D::Saved>;
  D::restore(s);
};

template <PrimeDomain D> class PrimeScope {
public:
  /// Saves the domain's state, then installs args through D::install. An install cut halfway
  /// (a fatal error turned into an exception) is undone before the exception goes on.
  template <class... Args> explicit PrimeScope(Args&&... args) : saved_(D::save()) {
    try {
      D::install(std::forward<Args>(args)...);
    } catch (...) {
      D::restore(saved_);
      throw;
    }
  }
  ~PrimeScope() { D::restore(saved_); }
  PrimeScope(const PrimeScope&) = delete;
  PrimeScope& operator=(const PrimeScope&) = delete;

private:
  typename D::Saved saved_;
};

} // namespace qov::domains
