#!/usr/bin/env bash
# Installs what is missing, builds the release module and runs the example on its built-in system.
# Extra arguments go to the example program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target qov_example qov
exec build/release/examples/qov_example "$@"
