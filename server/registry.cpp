// The variable registry, written once for both builds.
#include "server/registry.h"

#include "domains/exponent_forms_core.h"
#include "runtime/log.h"
#include "server/build_traits.h"

#include <algorithm>
#include <cstring>

namespace qov::server {

// A vector of copies kept sorted by strcmp lets a binary search find an earlier copy, so equal
// names share one pointer. The vector is created on the first call and holds pointers only, so its
// growth never moves the characters that the blocks and the name table point at.
template <class B> char* Registry<B>::copy_name(const char* name) {
  // The copies are never given back (the allocator may not take them): a name met again, by a
  // second header read say, gets its first copy.
  std::vector<char*>*& held = state_of<B>.registry.copies;
  if (held == nullptr)
    held = new std::vector<char*>;
  std::vector<char*>& copies = *held;
  const auto at =
      std::lower_bound(copies.begin(), copies.end(), name,
                       [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  if (at != copies.end() && std::strcmp(*at, name) == 0)
    return *at;
  const std::size_t bytes = std::strlen(name) + 1;
  auto* copy = static_cast<char*>(B::allocate(static_cast<std::uint32_t>(bytes)));
  if (copy == nullptr)
    Fatal("Not enough memory for the variable %s\n", name);
  std::memcpy(copy, name, bytes);
  // The search stopped at the first copy not less than name, so inserting there keeps the order
  // the next search relies on.
  copies.insert(at, copy);
  return copy;
}

template <class B> unsigned Registry<B>::add_variable(const char* name, unsigned block) {
  // The registry has two blocks: a third bracket group of a prime-field header ends here.
  if (block > 1)
    Fatal("At most two blocks of variables\n");
  VariableRegistry& r = state_of<B>.registry;
  const unsigned place = r.current_id_vars[block];
  if (place >= kNamesPerBlock)
    Fatal("Too much variables in the %u block!\n", block);
  char* copy = copy_name(name);
  r.internal_id_vars[block][place] = copy;
  // Block 1 follows block 0 in the table: with 3 names in block 0, place 1 of block 1 is slot 4.
  // The slot uses block 0's count at this moment, so a later name in block 0 shifts where block 1
  // belongs.
  B::names()[(block == 1 ? r.current_id_vars[0] : 0) + place] = copy;
  global_List_variables = B::names();
  r.current_id_vars[block] = place + 1;
  return place;
}

// With define the answer is the place inside block, and a name already declared takes a second
// place; without it the answer counts over both blocks.
template <class B> int Registry<B>::assoc_map(const char* name, unsigned block, Boolean define) {
  if (define != 0)
    return static_cast<int>(add_variable(name, block));
  const int index = find(name);
  // Index 0 is refused while auxiliary_first is set, as that place then holds the auxiliary
  // variable.
  if (index < 0 || (index == 0 && state_of<B>.registry.auxiliary_first))
    Fatal("%s n'est pas une variable !\n", name);
  return index;
}

template <class B> int Registry<B>::find(const char* name) {
  const VariableRegistry& r = state_of<B>.registry;
  for (unsigned k = 0; k < 2; ++k)
    for (unsigned i = 0; i < r.current_id_vars[k]; ++i)
      if (std::strcmp(r.internal_id_vars[k][i], name) == 0)
        return static_cast<int>(k == 0 ? i : r.current_id_vars[0] + i);
  return -1;
}

template <class B> void Registry<B>::add_bvariable(const char* name) {
  std::uint32_t& extra = B::extra_vars();
  // The count plus one must stay below 500: at most 499 leading extra names.
  if (extra + 1 >= kNamesPerBlock)
    Fatal("Too much extra variables\n");
  VariableRegistry& r = state_of<B>.registry;
  char* copy = copy_name(name);
  r.internal_id_vars[0][extra] = copy;
  B::names()[extra] = copy;
  global_List_variables = B::names();
  ++extra;
  // The count of block 0 is set to the extras alone, so these calls must come before the block's
  // other names, which would otherwise be dropped.
  r.current_id_vars[0] = extra;
}

template <class B> void Registry<B>::add_lvariable(const char* name) {
  std::uint32_t& trailing = B::extra_end_vars();
  if (trailing >= kMaxTrailingNames)
    Fatal("Too much extra variables\n");
  // The name is only kept here; neither block nor the name table changes.
  state_of<B>.registry.memo_lvar[trailing] = copy_name(name);
  ++trailing;
}

template <class B> void Registry<B>::mirror_names() {
  const VariableRegistry& r = state_of<B>.registry;
  char** table = B::names();
  for (unsigned i = 0; i < r.current_id_vars[0]; ++i)
    table[i] = r.internal_id_vars[0][i];
  for (unsigned i = 0; i < r.current_id_vars[1]; ++i)
    table[r.current_id_vars[0] + i] = r.internal_id_vars[1][i];
  global_List_variables = table;
}

template <class B> std::uint32_t Registry<B>::sample_variables(unsigned n) {
  const std::uint32_t lead = B::extra_vars();
  const char* const* names = state_of<B>.registry.internal_id_vars[0];
  // With no leading names the range is empty, all_of is true and the answer is 0.
  if (std::all_of(names, names + lead, [](const char* name) {
        return std::strcmp(name, qov::rt::kSplitLeadingName) == 0;
      }))
    return 0;
  qov::wz::forms::NameBuffer buf;
  for (unsigned i = 0; i < n; ++i) {
    const char* name = qov::wz::forms::generated_name(n, i, buf);
    // The check precedes the declaration, since add_variable accepts duplicates. With one leading
    // name and n = 3, the new names take places 1 to 3 and the answer is 1.
    if (find(name) >= 0)
      Fatal("The variable %s of -var is a variable of the sample system too: give -var another "
            "name\n",
            name);
    (void)add_variable(name, 0);
  }
  return lead;
}

// The member definitions are in this source file, so these instantiations supply them to files
// that include only the header.
template struct Registry<IntServer>;
template struct Registry<ModpServer>;

} // namespace qov::server
