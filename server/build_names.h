// The fixed names of each server build, one namespace per build so that the two copies can live
// in one module: int_build (DMP__BigDexp__VGF, VGF) and modp_build (DMP__DRLDRL__GFC, GFC).
// Each name forwards to the front end written once in this folder; the list of names is written
// once, in build_names_decl.inc.
#pragma once

#include "domains/vgf.h"
#include "runtime/options.h"
#include "server/build_state.h"
#include "server/build_traits.h"
#include "server/header.h"

#include <cstdio>

namespace qov::server::int_build {
using B = IntServer;
using Coef = B::Coef;
#include "server/build_names_decl.inc"
} // namespace qov::server::int_build

namespace qov::server::modp_build {
using B = ModpServer;
using Coef = B::Coef;
#include "server/build_names_decl.inc"
} // namespace qov::server::modp_build
