// Coefficient gathering for the sliding compaction of the residue heap (residue-vector families
// only): the addresses of every coefficient handle of some polynomials (and of a few loose values
// of the caller) collected in a buffer made per call, then handed to compacteur_glissant, which
// re-copies the values and rewrites the handles.
#pragma once

#include "domains/vgf.h"
#include "domains/vgf_heap.h"
#include "runtime/log.h"

#include <cstddef>
#include <memory>
#include <string>

namespace qov::fam {

/// The buffer of one try: add answers false once the capacity is reached.
class HandleBuffer {
public:
  explicit HandleBuffer(std::size_t capacity)
      : handles_(std::make_unique_for_overwrite<VGF*[]>(capacity)), capacity_(capacity) {}
  bool add(VGF* h) {
    if (count_ == capacity_)
      return false;
    handles_[count_++] = h;
    return true;
  }
  /// Every term's handle from t on.
  template <class N> bool add_chain(N* t) {
    for (; t; t = t->next)
      if (!add(&t->coef))
        return false;
    return true;
  }
  [[nodiscard]] bool full() const { return count_ == capacity_; }
  [[nodiscard]] std::size_t count() const { return count_; }
  [[nodiscard]] VGF** data() const { return handles_.get(); }

private:
  std::unique_ptr<VGF*[]> handles_;
  std::size_t capacity_;
  std::size_t count_ = 0;
};

/// The overflow text: '@' stands for the family's name.
inline std::string overflow_text(const char* tmpl, const char* family) {
  std::string s;
  for (const char* c = tmpl; *c; ++c)
    *c == '@' ? s += family : s += *c;
  return s;
}

using Compactor = void (*)(int, VGF**, Boolean);

/// One gathering: gather(buffer) adds the handles (stopping once add fails); then the
/// compaction, or on overflow (the buffer's capacity reached) the report and a retry with twice
/// the capacity, the family's MAX_COEF_ keeping its value (fatal when `fatal`).
template <class I, class Gather>
void glisser(const char* tmpl, bool fatal, Boolean verif, Gather gather,
             Compactor compact = compacteur_glissant) {
  for (std::size_t capacity = I::state_.MAX_COEF;; capacity *= 2) {
    HandleBuffer buffer(capacity);
    if (gather(buffer) && !buffer.full()) {
      compact(static_cast<int>(buffer.count()), buffer.data(), verif);
      return;
    }
    const std::string text = overflow_text(tmpl, I::kNames.family);
    if (fatal)
      Fatal("%s", text.c_str());
    Erreur("%s", text.c_str());
  }
}

/// The polynomials of a list; with skip_head each from the node behind its sentinel head.
template <class L> bool add_list(HandleBuffer& b, L* l, bool skip_head) {
  for (; l; l = l->next)
    if (l->element && !b.add_chain(skip_head ? l->element->next : l->element))
      return false;
  return true;
}

inline constexpr const char* kGlisserAbc =
    "Trop d'entiers a glisser dans glisser_@(VGF& a,VGF& b,VGF& c,@ p,@ q) !\n";

template <class I>
void glisser_abc(VGF* a, VGF* b, VGF* c, typename I::Node* p, typename I::Node* q) {
  glisser<I>(kGlisserAbc, false, 1, [&](HandleBuffer& buf) {
    for (VGF* v : {a, b, c})
      if (v && !buf.add(v))
        return false;
    return buf.add_chain(p) && buf.add_chain(q);
  });
}

template <class I> void glisser_ab(VGF& a, VGF& b, typename I::Node* p) {
  glisser<I>("Trop d'entiers a glisser dans glisser_@(VGF& a,VGF& b,@ p) !\n", false, 1,
             [&](HandleBuffer& buf) { return buf.add(&a) && buf.add(&b) && buf.add_chain(p); });
}

template <class I> void glisser_poly(typename I::Node* p, Boolean verif) {
  glisser<I>("Trop d'entiers a glisser dans glisser_@(@ p,Boolean verif) !\n", false, verif,
             [&](HandleBuffer& buf) { return buf.add_chain(p); });
}

/// Into the second zone: the buffer goes to compacteur_glissant_zone2, which copies there.
template <class I> void glisser2(typename I::Node* p) {
  glisser<I>(
      "Trop d'entiers a glisser dans glisser2_@(@ p) !\n", false, 1,
      [&](HandleBuffer& buf) { return buf.add_chain(p); },
      [](int n, VGF** handles, Boolean) { compacteur_glissant_zone2(n, handles); });
}

template <class I> void glisser_list(typename I::List* l) {
  glisser<I>("Trop d'entiers a glisser dans glisser_List_@(List_@ l) !\n", false, 1,
             [&](HandleBuffer& buf) { return add_list(buf, l, false); });
}

/// The one member whose overflow ends the process.
template <class I> void glisser_list_verif(typename I::List* l, Boolean verif) {
  glisser<I>("Trop d'entiers a glisser dans glisser_List_@(List_@ l,Boolean verif) !\n", true,
             verif, [&](HandleBuffer& buf) { return add_list(buf, l, false); });
}

/// Sentinel-headed polynomials: a head's slot holds its record, never a coefficient.
template <class I> void glisser_garb_list(typename I::List* l) {
  glisser<I>("Trop d'entiers a glisser dans glisser_garb_List_@ !\n", false, 1,
             [&](HandleBuffer& buf) { return add_list(buf, l, true); });
}

template <class I> void glisser_list_list(typename I::ListList* ll) {
  glisser<I>("Trop d'entiers a glisser dans glisser_List_List_@(List_List_@ l) !\n", false, 1,
             [&](HandleBuffer& buf) {
               for (; ll; ll = ll->next)
                 if (!add_list(buf, ll->element, false))
                   return false;
               return true;
             });
}

} // namespace qov::fam
