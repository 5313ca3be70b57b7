// The four shapes every polynomial family allocates, written once over the family: a term node
// (16-byte head {coefficient slot, next} followed by the exponent words, so its size is known only
// at run time), the list and list-of-lists cells {element, next}, and the 24-byte Statistiques
// record whose third word is its link while free and the polynomial's id under a sentinel head.
#pragma once

#include "domains/exponent_core.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qov::fam {

using ExpWord = qov::wz::ExpWord;
/// A polynomial id, counted from 1 per family.
using PolyId = std::uint32_t;

/// Statistiques record of family F. Word 0 belongs to the algorithms (the sugar in its low half),
/// word 1 is unused by the package, word 2 links free records and record chains, and holds the id
/// in its low half while the record belongs to a sentinel head.
template <class F> struct Record {
  union {
    std::uint64_t word0;
    std::uint32_t sugar;
  };
  std::uint64_t word1;
  union {
    Record* next;
    std::uint64_t word2;
    PolyId id;
  };
};

/// Term node of family F with coefficient C held in the slot. In a sentinel head the slot holds
/// the head's record instead and the exponent words are not set.
template <class C, class F> struct Term {
  union {
    C coef;
    Record<F>* stats;
    std::uint64_t slot;
  };
  Term* next;

  /// The exponent words, right behind the 16-byte head.
  [[nodiscard]] ExpWord* exp() { return reinterpret_cast<ExpWord*>(this + 1); }
  [[nodiscard]] const ExpWord* exp() const { return reinterpret_cast<const ExpWord*>(this + 1); }
};

/// List cell holding an element by pointer (a polynomial, or a list for lists of lists).
template <class E> struct Cell {
  E* element;
  Cell* next;
};

/// A list of sentinel-headed polynomials, wrapped so that its printers and orders are its own.
template <class L> struct GarbList { L* list; };

/// Byte offset of the exponent words in a term node.
inline constexpr std::size_t kTermHeadBytes = 16;

template <class C, class F> constexpr bool check_layouts() {
  using T = Term<C, F>;
  using R = Record<F>;
  static_assert(sizeof(C) <= 8 && std::is_trivially_copyable_v<C>);
  static_assert(sizeof(T) == kTermHeadBytes && alignof(T) == 8);
  static_assert(offsetof(T, coef) == 0 && offsetof(T, next) == 8);
  static_assert(sizeof(Cell<T>) == 16 && offsetof(Cell<T>, next) == 8);
  static_assert(sizeof(Cell<Cell<T>>) == 16 && offsetof(Cell<Cell<T>>, next) == 8);
  static_assert(sizeof(R) == 24 && offsetof(R, word1) == 8 && offsetof(R, next) == 16);
  static_assert(offsetof(R, id) == 16 && offsetof(R, sugar) == 0);
  static_assert(sizeof(GarbList<Cell<T>>) == sizeof(void*));
  return true;
}

} // namespace qov::fam
