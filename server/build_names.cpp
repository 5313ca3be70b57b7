// The fixed names of both server builds (the forwarders of build_names_impl.inc, once per build).
#include "server/build_names.h"

#include "server/command_line.h"
#include "server/lexer.h"
#include "server/parser.h"
#include "server/registry.h"

namespace qov::server::int_build {
#define QOV_SERVER_FAMILY DMP__BigDexp__VGF
#include "server/build_names_impl.inc"
#undef QOV_SERVER_FAMILY
} // namespace qov::server::int_build

namespace qov::server::modp_build {
#define QOV_SERVER_FAMILY DMP__DRLDRL__GFC
#include "server/build_names_impl.inc"
#undef QOV_SERVER_FAMILY
} // namespace qov::server::modp_build
