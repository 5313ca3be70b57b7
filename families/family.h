// The generic polynomial package, everything it holds: include this to call the generic code
// behind the fixed names (family_traits.h for the traits alone).
#pragma once

#include "families/analysis.h"
#include "families/arith.h"
#include "families/elimination.h"
#include "families/family_traits.h"
#include "families/gather.h"
#include "families/host_arrays.h"
#include "families/lisp.h"
#include "families/lists.h"
#include "families/package.h"
#include "families/pool.h"
#include "families/reduce.h"
#include "families/report.h"
#include "families/samples.h"
#include "families/sort.h"
#include "families/staircase.h"
#include "families/symmetry.h"
#include "families/text.h"
#include "families/wire.h"
