// The one 128-bit unsigned type: 64x64 -> 128-bit products and the integer build's accumulators.
#pragma once

namespace qov {

using u128 = unsigned __int128;

} // namespace qov
