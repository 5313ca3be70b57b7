// The fixed names of both server builds (the forwarders of build_names_impl.inc, once per build).
#include "server/build_names.h"

#include "server/command_line.h"
#include "server/lexer.h"
#include "server/registry.h"

namespace qov::server::int_build {
#include "server/build_names_impl.inc"
} // namespace qov::server::int_build

namespace qov::server::modp_build {
#include "server/build_names_impl.inc"
} // namespace qov::server::modp_build
