// Engine records of one build that other modules define: monomials (Expos), critical pairs
// (Crit) and matrix rows (MatrixRow, a 32-byte record).  Declared here so the memory layer can
// hold typed references to them.
#pragma once

#include "engine/base/build.h"

namespace qov {

template <EngineBuild B> struct Expos;
template <EngineBuild B> struct Crit;
template <EngineBuild B> struct MatrixRow;

} // namespace qov
