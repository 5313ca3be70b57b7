// The residue-vector heap: block bump allocation, marks and the sliding compactor.
#include "domains/vgf_heap.h"

#include "domains/vgf.h"
#include "runtime/files.h"
#include "runtime/log.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace qov::vgf {

constinit char* wz_bignum_tas = nullptr;
constinit char* bot_bignum_tas = nullptr;
constinit char** all_garbages = nullptr;
constinit int cur_garbages = 0;
constinit int max_garbages = 0;
constinit int limit_garbages = kBlockSlots;
constinit unsigned lost_bignum = 0;

char* give_block_memory() {
  auto* raw = static_cast<char*>(Wz_int_Wz_malloc(kBlockRequest));
  if (raw == nullptr)
    return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(raw);
  return raw + ((8 - address % 8) % 8);
}

void init_Implement_VGF() {
  if (all_garbages == nullptr)
    all_garbages = new char* [kBlockSlots] {};
}

namespace {

// Serves a request that does not fit the current block from the next one: a spare block when
// there is one, else a new block.
char* open_next_block(uint32_t n) {
  init_Implement_VGF();
  lost_bignum += static_cast<unsigned>(bot_bignum_tas - wz_bignum_tas);
  if (cur_garbages < max_garbages) {
    ++cur_garbages;
  } else {
    char* block = cur_garbages < limit_garbages ? give_block_memory() : nullptr;
    if (block == nullptr)
      Fatal("Pas assez de memoire pour les entiers (%d,%d)!\n", static_cast<int>(n), cur_garbages);
    all_garbages[cur_garbages++] = block;
    if (cur_garbages > 1 && want_quiet == 0) {
      Output("\n>>> Extend Memory (VGF) ");
      show_date(log_output);
      Output(" %u alloc:%u\n", static_cast<unsigned>(cur_garbages), kBlockBytes);
    }
    if (cur_garbages >= limit_garbages)
      Fatal("Limit for allocations: %u in VGF !\n", static_cast<unsigned>(limit_garbages));
    max_garbages = cur_garbages;
  }
  char* start = all_garbages[cur_garbages - 1];
  bot_bignum_tas = start + kBlockBytes;
  wz_bignum_tas = start + n;
  return start;
}

// A request too large for a block: straight from the hook, 8-aligned, never released.
void* alloc_outside(uint32_t n) {
  Warning("%d >= %d !!\n", static_cast<int>(n), static_cast<int>(kBlockBytes));
  void* raw = n <= UINT32_MAX - 8 ? Wz_int_Wz_malloc(n + 8) : nullptr;
  if (raw == nullptr)
    Fatal("Pas assez de memoire pour *UN* entier (%d)!\n", static_cast<int>(n));
  const auto address = reinterpret_cast<uintptr_t>(raw);
  return static_cast<char*>(raw) + ((8 - address % 8) % 8);
}

// Position of an address in heap order: block slot times 2^20 plus the offset in the block.
using HeapKey = uint64_t;
constexpr int kOffsetBits = 20;
static_assert(kBlockBytes < (1u << kOffsetBits));

// The owned blocks sorted by address, for looking addresses up.
class BlockIndex {
public:
  BlockIndex() {
    blocks_.reserve(static_cast<std::size_t>(max_garbages));
    for (int slot = 0; slot < max_garbages; ++slot)
      blocks_.emplace_back(all_garbages[slot], slot);
    std::sort(blocks_.begin(), blocks_.end());
  }

  /// The heap key of address a; false when a lies in no owned block.
  bool find(const char* a, HeapKey& key) const {
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), a, [](const char* x, const auto& b) {
      return std::less<>{}(x, b.first);
    });
    if (it == blocks_.begin())
      return false;
    --it;
    const auto offset = static_cast<std::size_t>(a - it->first);
    if (offset >= kBlockBytes)
      return false;
    key = (static_cast<HeapKey>(it->second) << kOffsetBits) | offset;
    return true;
  }

private:
  std::vector<std::pair<char*, int>> blocks_;
};

// Heap key of the top: the first free place. An empty heap starts at slot 0, offset 0.
HeapKey top_key() {
  if (cur_garbages == 0 || wz_bignum_tas == nullptr)
    return 0;
  const int slot = cur_garbages - 1;
  return (static_cast<HeapKey>(slot) << kOffsetBits) |
         static_cast<std::size_t>(wz_bignum_tas - all_garbages[slot]);
}

} // namespace

} // namespace qov::vgf

using namespace qov::vgf;

constinit int count_glisser_VGF = 0;
constinit int test_garb_en_danger_VGF = 0;
constinit int enable_slide_VGF = 1;

void* alloc_Implement_VGF(uint32_t n) {
  if (n > kLargestHeapRequest)
    return alloc_outside(n);
  // top + n < end, written so that the null top at load is fine.
  if (static_cast<std::ptrdiff_t>(n) < bot_bignum_tas - wz_bignum_tas) {
    char* at = wz_bignum_tas;
    wz_bignum_tas += n;
    return at;
  }
  return open_next_block(n);
}

uint32_t* new_Implement_VGF() {
  return static_cast<uint32_t*>(alloc_Implement_VGF(size_of_vectors * 4));
}

void save_wz_state_VGF(Garbage_State* state) {
  state->in_use = static_cast<uint32_t>(cur_garbages);
  state->top = wz_bignum_tas;
  state->end = bot_bignum_tas;
  state->lost = lost_bignum;
}

void restore_wz_state_VGF(const Garbage_State* state) {
  cur_garbages = static_cast<int>(state->in_use);
  wz_bignum_tas = state->top;
  bot_bignum_tas = state->end;
  lost_bignum = state->lost;
}

void full_save_wz_state_VGF(Garbage_State* state) {
  save_wz_state_VGF(state);
  state->owned = static_cast<uint32_t>(max_garbages);
  state->limit = static_cast<uint32_t>(limit_garbages);
  state->table = all_garbages;
}

void full_restore_wz_state_VGF(const Garbage_State* state) {
  restore_wz_state_VGF(state);
  max_garbages = static_cast<int>(state->owned);
  limit_garbages = static_cast<int>(state->limit);
  all_garbages = state->table;
}

void export_save_wz_state(Garbage_State* state) {
  save_wz_state_VGF(state);
}

void export_restore_wz_state(const Garbage_State* state) {
  restore_wz_state_VGF(state);
}

void swap_with_State(Garbage_State& state) {
  Garbage_State heap{};
  full_save_wz_state_VGF(&heap);
  full_restore_wz_state_VGF(&state);
  state = heap;
}

void restore_State(Garbage_State& state) {
  state.top = nullptr;
  state.end = nullptr;
  state.in_use = 0;
  state.lost = 0;
}

bool is_reset_state_VGF() {
  return wz_bignum_tas == nullptr;
}

void copy_fast_VGF(VGF& v) {
  uint32_t* to = new_Implement_VGF();
  // The compactor's copies may overlap their source (never above it): memmove.
  std::memmove(to, v.v, size_of_vectors * sizeof(uint32_t));
  v.v = to;
}

void compacteur_glissant(int n, VGF** handles, Boolean flag) {
  if (n <= 0)
    return;
  const BlockIndex index;
  const HeapKey top = top_key();
  // Only vectors at or above the top move; the others keep their place and their handles.
  std::vector<std::pair<HeapKey, VGF*>> moving;
  moving.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    HeapKey key = 0;
    if (index.find(reinterpret_cast<const char*>(handles[i]->v), key) && key >= top)
      moving.emplace_back(key, handles[i]);
  }
  std::sort(moving.begin(), moving.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < moving.size();) {
    const HeapKey key = moving[i].first;
    VGF& first = *moving[i].second;
    copy_fast_VGF(first);
    // Every other handle to the same vector (or the same handle again) shares the one copy.
    for (++i; i < moving.size() && moving[i].first == key; ++i)
      moving[i].second->v = first.v;
  }
  ++count_glisser_VGF;
}

int comp_adr(char* a, char* b) {
  const char* x = reinterpret_cast<const char*>(reinterpret_cast<VGF*>(a)->v);
  const char* y = reinterpret_cast<const char*>(reinterpret_cast<VGF*>(b)->v);
  const BlockIndex index;
  HeapKey kx = 0;
  HeapKey ky = 0;
  if (index.find(x, kx) && index.find(y, ky))
    return kx >= ky ? 1 : 0;
  return std::less<>{}(x, y) ? 0 : 1;
}

int Nb_glisser_VGF() {
  return count_glisser_VGF;
}

constinit Garbage_State qov::vgf::second_zone{0, 0, 0, kBlockSlots, nullptr, nullptr, nullptr};

namespace {

// Runs f with the second zone swapped in as the heap.
template <class F> void in_second_zone(F f) {
  if (second_zone.table == nullptr)
    second_zone.table = new char* [kBlockSlots] {};
  swap_with_State(second_zone);
  f();
  swap_with_State(second_zone);
}

} // namespace

void* alloc_Implement_VGF_2(uint32_t n) {
  void* at = nullptr;
  in_second_zone([&] { at = alloc_Implement_VGF(n); });
  return at;
}

void copy2_fast_VGF(VGF& v) {
  in_second_zone([&] { copy_fast_VGF(v); });
}

void compacteur_glissant_zone2(int n, VGF** handles) {
  if (n <= 0)
    return;
  // Keyed by the vector each handle holds before anything moves, so that a repeated handle and
  // the other handles to one vector all take its first copy.
  std::vector<std::pair<const uint32_t*, VGF*>> order;
  order.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    order.emplace_back(handles[i]->v, handles[i]);
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return std::less<>{}(a.first, b.first); });
  in_second_zone([&] {
    for (std::size_t i = 0; i < order.size();) {
      const uint32_t* const source = order[i].first;
      VGF& first = *order[i].second;
      copy_fast_VGF(first);
      for (++i; i < order.size() && order[i].first == source; ++i)
        order[i].second->v = first.v;
    }
  });
}

void reset_zone2() {
  restore_State(second_zone);
}
