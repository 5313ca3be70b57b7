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

// The names with the family's suffix: QOV_SERVER_NAME(parse_) is parse_ followed by the build's
// family name (QOV_SERVER_FAMILY, defined around each inclusion of the lists).
#define QOV_SERVER_PASTE_(a, b) a##b
#define QOV_SERVER_PASTE(a, b) QOV_SERVER_PASTE_(a, b)
#define QOV_SERVER_NAME(pre) QOV_SERVER_PASTE(pre, QOV_SERVER_FAMILY)

namespace qov::server::int_build {
using B = IntServer;
using Coef = B::Coef;
#define QOV_SERVER_FAMILY DMP__BigDexp__VGF
#include "server/build_names_decl.inc"
#undef QOV_SERVER_FAMILY
} // namespace qov::server::int_build

namespace qov::server::modp_build {
using B = ModpServer;
using Coef = B::Coef;
#define QOV_SERVER_FAMILY DMP__DRLDRL__GFC
#include "server/build_names_decl.inc"
#undef QOV_SERVER_FAMILY
} // namespace qov::server::modp_build
