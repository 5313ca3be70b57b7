// The state pool of the LEXTRI package: its fixed names over the families' pool, the record's
// allocation operator and the copies.
#include "algorithms/lextri.h"

#include "families/family.h"

#define QOV_FAMILY State
#define QOV_I ::qov::lextri::StatePool
#define QOV_FN(id, result, pre, post, params, call)                                                \
  result QOV_NAME(pre, post) params {                                                              \
    return call;                                                                                   \
  }
// Binds a reference, not a copy, so a write through the fixed name changes the pool's own member.
#define QOV_VAR(id, type, pre, post, member) type& QOV_NAME(pre, post) = member;
#include "families/pool_names.def"
QOV_POOL_NAMES(, QOV_NAME(, ), Node)
#undef QOV_POOL_NAMES
#undef QOV_POOL_NAMES_HOLDING
#undef QOV_FN
#undef QOV_VAR
#undef QOV_I
#undef QOV_FAMILY

void* sState::operator new(std::size_t) {
  // The size asked for is ignored, so this fits sState itself and not a larger type derived from
  // it.
  return new_State();
}
void kill_all_State(State chain) {
  qov::lextri::States::give_chain(chain);
}
void free_all_State(State chain) {
  qov::lextri::States::give_chain(chain);
}
State copy_one_State(State s) {
  if (!s)
    return nullptr;
  State c = new_State();
  c->cursor = s->cursor;
  c->T = s->T;
  // Detaches the copy from the chain of s; copy_State relies on this null to end its list.
  c->next = nullptr;
  return c;
}
State copy_State(State chain) {
  State head = nullptr;
  // The slot to fill next: head first, then the next field of the latest copy, so a chain a, b is
  // copied in the order a, b and an empty one gives null.
  State* link = &head;
  for (; chain; chain = chain->next) {
    *link = copy_one_State(chain);
    link = &(*link)->next;
  }
  return head;
}
