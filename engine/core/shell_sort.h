// The engine's Shell sort: gaps m/2, m/4, ..., 1 (integer halving); at each step the later
// entry is exchanged with the one a gap before it while should_swap(earlier, later) holds, and
// the exchange continues backwards by the gap.  Entries are named by position only.
#pragma once

#include <cstdint>

namespace qov {

template <class ShouldSwap, class Swap>
inline void shell_sort(std::uint32_t m, ShouldSwap should_swap, Swap swap) {
  for (std::uint32_t gap = m / 2; gap > 0; gap /= 2)
    for (std::uint32_t i = gap; i < m; ++i)
      for (std::uint32_t j = i; j >= gap && should_swap(j - gap, j); j -= gap)
        swap(j - gap, j);
}

} // namespace qov
