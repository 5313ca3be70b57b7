// Polynomials, lists and lists of lists on the message channel: the protocol form (saves and
// histories, read back by the readers here) and the plain form (the dispatcher's replies, only
// written), the domain header and the name-template filler. What is read is outside input: lead
// words are checked (fatal otherwise), exponents go whole through the domain's checked store, a
// zero term is given back, no chain breaks the term order, and every loop reads a word (a read
// past the end is fatal).
#pragma once

#include "families/io_traits.h"
#include "families/merge.h"
#include "families/pool.h"
#include "runtime/bus.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qov::fam {

// ---- writers ----

/// One polynomial: [123] in protocol form, then [8] for zero, else per term [11] or [14] (the
/// last), the coefficient item and the exponent item.
template <class I, bool Protocol> void write_poly(BUS& bus, const typename I::Node* p, int flag) {
  if constexpr (Protocol)
    bus << MSG_WZ_NEED_SORT;
  if (!p) {
    bus << MSG_WZ_NIL;
    return;
  }
  for (; p; p = p->next) {
    bus << (p->next ? MSG_WZ_GDMP : MSG_WZ_LAST_GDMP);
    if constexpr (Protocol) {
      CoefIoOf<I>::out_protocol(bus, p->coef);
      ExpOf<I>::out_protocol(bus, p->exp(), flag);
    } else {
      CoefIoOf<I>::out(bus, p->coef);
      ExpOf<I>::out(bus, p->exp());
    }
  }
}

/// [6], each element by write_elem, [7].
template <class C, class WriteElem> void write_cells(BUS& bus, const C* l, WriteElem write_elem) {
  bus << MSG_WZ_Begin;
  for (; l; l = l->next)
    write_elem(l->element);
  bus << MSG_WZ_End;
}

template <class I, bool Protocol> void write_list(BUS& bus, const typename I::List* l, int flag) {
  write_cells(bus, l, [&](const typename I::Node* p) { write_poly<I, Protocol>(bus, p, flag); });
}

/// Lists of lists write their lists with the flag off, whatever the caller passed.
template <class I, bool Protocol> void write_list_list(BUS& bus, const typename I::ListList* ll) {
  write_cells(bus, ll, [&](const typename I::List* l) { write_list<I, Protocol>(bus, l, 0); });
}

/// The exponent domain record, then the coefficient domain record.
template <class I> void write_domain(BUS& bus) {
  ExpOf<I>::out_domain(bus);
  CoefIoOf<I>::out_domain(bus);
}

/// The template with its first two "%s" replaced by the exponent and coefficient type names
/// ("%%" gives "%"; anything else is copied), into buf, which the caller sizes. No format
/// function sees the template.
template <class I> char* fill(char* buf, const char* tmpl) {
  const char* names[2] = {I::Exp::kName, I::Coef::kName};
  int used = 0;
  char* out = buf;
  for (const char* s = tmpl; *s; ++s) {
    if (s[0] == '%' && s[1] == 's' && used < 2) {
      const std::size_t n = std::strlen(names[used]);
      std::memcpy(out, names[used++], n);
      out += n;
      ++s;
    } else if (s[0] == '%' && s[1] == '%') {
      *out++ = '%';
      ++s;
    } else {
      *out++ = *s;
    }
  }
  *out = '\0';
  return buf;
}

// ---- readers ----

/// A term that does not come strictly after the chain's last term goes in through the family's
/// sum, the new term first: unsorted terms are sorted, repeated monomials add up, zero sums go.
template <class I>
[[nodiscard]] typename I::Node* merge_term(typename I::Node* t, typename I::Node* p) {
  return add_dd<I>(t, p);
}

/// Which of the ring's extra variables (the leading ones of -var, the trailing ones of -lvar)
/// the polynomials read carry exponents for. A peer sends its own variables alone; a history
/// holds every variable of its run; a message file whose name message gave the extra names at
/// their places (a save made under the same options) holds them too.
struct SentExtras {
  bool leading = false;
  bool trailing = false;
};
/// What the polynomials of family I read from a channel carry, as the last ring set-up said.
template <class I> inline SentExtras sent_extras{};
/// Every variable: a history's polynomials.
inline constexpr SentExtras kEveryVariable{true, true};

/// One term after its [11] or [14]: the coefficient item, [12], then one 16-bit exponent per
/// variable of the sender, stored from the first one it sends (past the leading extra variables
/// it does not send); the other variables keep 0.
template <class I>
[[nodiscard]] typename I::Node* read_term(BUS& bus, SentExtras sent = sent_extras<I>) {
  using X = ExpOf<I>;
  typename I::Node* t = Pool<I, typename I::Node>::take();
  t->next = nullptr;
  X::clear(t->exp());
  t->coef = CoefIoOf<I>::read(bus);
  expect_word(bus, MSG_WZ_DIRPCAT);
  const std::uint32_t first = sent.leading ? 0 : X::extra();
  const std::uint32_t skipped = first + (sent.trailing ? 0 : X::extra_end());
  const std::uint32_t k = X::vars() > skipped ? X::vars() - skipped : 0;
  for (std::uint32_t i = 0; i < k; ++i) {
    std::uint16_t e = 0;
    bus.lires(&e, 2);
    X::put(t->exp(), e, first + i);
  }
  return t;
}

/// Collects the terms of a polynomial being read. A term that comes strictly after the last one
/// is linked behind it; any other is merged into the chain by the family's sum (so unsorted or
/// repeated monomials still give a sorted polynomial); a zero term is given back.
template <class I> class TermChain {
public:
  using Node = typename I::Node;

  void push(Node* t) {
    if (CoefIoOf<I>::zero(t->coef)) {
      Pool<I, Node>::give(t);
      return;
    }
    if (!first_ || ExpOf<I>::compare(last_->exp(), t->exp()) < 0) {
      (first_ ? last_->next : first_) = t;
      last_ = t;
      return;
    }
    first_ = merge_term<I>(t, first_);
    for (last_ = first_; last_ && last_->next; last_ = last_->next) {
    }
  }
  [[nodiscard]] Node* result() const { return first_; }

private:
  Node* first_ = nullptr;
  Node* last_ = nullptr;
};

/// A polynomial whose first word m the caller read: [123] (protocol form) is skipped, [8] is
/// zero, else terms until the one announced by [14]; any other word announces a further term.
template <class I>
[[nodiscard]] typename I::Node* read_poly(BUS& bus, Messages m, SentExtras sent = sent_extras<I>) {
  if (m == MSG_WZ_NEED_SORT)
    bus >> m;
  if (m == MSG_WZ_NIL)
    return nullptr;
  TermChain<I> chain;
  for (;;) {
    chain.push(read_term<I>(bus, sent));
    if (m == MSG_WZ_LAST_GDMP)
      break;
    bus >> m;
  }
  return chain.result();
}

/// The elements of a list whose [6] the caller read, up to and including [7]; any other word
/// starts an element, read by read_elem(word).
template <class I, class C, class ReadElem>
[[nodiscard]] C* read_cells(BUS& bus, ReadElem read_elem) {
  C* first = nullptr;
  C** link = &first;
  for (;;) {
    Messages m{};
    bus >> m;
    if (m == MSG_WZ_End)
      break;
    C* c = Pool<I, C>::take();
    c->next = nullptr;
    c->element = nullptr;
    *link = c;
    link = &c->next;
    c->element = read_elem(m);
  }
  return first;
}

template <class I> [[nodiscard]] typename I::List* read_list(BUS& bus) {
  return read_cells<I, typename I::List>(bus, [&](Messages m) { return read_poly<I>(bus, m); });
}

/// Each element's first word (the [6] of the inner list) is not examined.
template <class I> [[nodiscard]] typename I::ListList* read_list_list(BUS& bus) {
  return read_cells<I, typename I::ListList>(bus, [&](Messages) { return read_list<I>(bus); });
}

} // namespace qov::fam
