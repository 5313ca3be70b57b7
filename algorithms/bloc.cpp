// The normal-set blocks: what a block gives back and copies, and the fixed names.
#include "algorithms/bloc.h"

#include "domains/vgf.h"
#include "runtime/log.h"

#include <algorithm>

namespace qov::ordering {
namespace {

using Blocks = qov::fam::Pool<BlocPool, sBloc>;
using Cells = qov::fam::Pool<BlocPool, sList_Bloc>;

/// The monomial's slot means nothing while the block lives: a fresh zero vector stands in it
/// before the node is given back or copied.
void clear_slot(DMP__BigDexp__VGF monomial) {
  if (!monomial)
    return;
  monomial->coef.v = new_Implement_VGF();
  std::fill_n(monomial->coef.v, size_of_vectors, 0u);
}

/// The monomial node and the normal form of b given back.
void give_contents(Bloc b) {
  clear_slot(b->monomial);
  (void)kill_DMP__BigDexp__VGF(b->monomial);
  kill_all_DMP__BigDexp__VGF(b->normal_form);
}

} // namespace

Bloc kill_bloc(Bloc b) {
  if (!b)
    return nullptr;
  give_contents(b);
  return Blocks::give(b);
}

void kill_all_blocs(Bloc chain) {
  for (Bloc b = chain; b; b = b->next)
    give_contents(b);
  Blocks::give_chain(chain);
}

void kill_all_list(List_Bloc l) {
  for (List_Bloc c = l; c; c = c->next)
    kill_all_blocs(c->element);
  Cells::give_chain(l);
}

Bloc copy_one_bloc(Bloc b) {
  if (!b)
    return nullptr;
  clear_slot(b->monomial);
  Bloc c = Blocks::take();
  c->monomial = copy_DMP__BigDexp__VGF(b->monomial);
  c->normal_form = copy_DMP__BigDexp__VGF(b->normal_form);
  c->count = b->count;
  c->next = b->next;
  return c;
}

Bloc copy_blocs(Bloc chain) {
  Bloc first = nullptr;
  Bloc* link = &first;
  for (; chain; chain = chain->next) {
    Bloc c = copy_one_bloc(chain);
    *link = c;
    link = &c->next;
  }
  *link = nullptr;
  return first;
}

List_Bloc copy_list(List_Bloc l) {
  return qov::fam::copy_cells<BlocPool>(l, [](Bloc b) { return copy_blocs(b); });
}

std::uint32_t hash_list(List_Bloc l, std::uint32_t h) {
  if (l)
    Fatal("Pas fait Hash_Bloc\n");
  return h;
}

} // namespace qov::ordering

#define QOV_FAMILY Bloc
#define QOV_I ::qov::ordering::BlocPool
#define QOV_FN(id, result, pre, post, params, call)                                                \
  result QOV_NAME(pre, post) params {                                                              \
    return call;                                                                                   \
  }
#define QOV_VAR(id, type, pre, post, member) type& QOV_NAME(pre, post) = member;
#include "algorithms/bloc_names.def"
#undef QOV_FN
#undef QOV_VAR
#undef QOV_I
#undef QOV_FAMILY

Basic_Print operator<<(Basic_Print p, Bloc) {
  return p;
}
Fortran_Print operator<<(Fortran_Print p, Bloc) {
  return p;
}
Kelpo_Print operator<<(Kelpo_Print p, Bloc) {
  return p;
}
Lisp_Print operator<<(Lisp_Print p, Bloc) {
  return p;
}

namespace {
/// The frame of a list of open, sep between elements and close, elements printed empty.
template <class P> P frame(P p, List_Bloc l, const char* open, const char* sep, const char* close) {
  return qov::fam::print_chain(p, l, open, sep, close, [](P q, Bloc b) { (void)(q << b); });
}
} // namespace

Basic_Print operator<<(Basic_Print p, List_Bloc l) {
  return frame(p, l, "[", ",", "]");
}
Fortran_Print operator<<(Fortran_Print p, List_Bloc l) {
  return frame(p, l, "[", ",", "]");
}
Kelpo_Print operator<<(Kelpo_Print p, List_Bloc l) {
  return frame(p, l, "{", " , ", "}");
}
Lisp_Print operator<<(Lisp_Print p, List_Bloc l) {
  return qov::fam::lisp_chain(
      p, l, [](const sList_Bloc* c) { return c->next; },
      [p](const sList_Bloc* c) { (void)(p << c->element); });
}
