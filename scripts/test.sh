#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the tracked sources, then configures, builds
# and runs every test, in the release build (and each benchmark for a moment) and in the
# sanitizer build (assertions on), then (when clang is present) a short run of each fuzz target.
# Usage: scripts/test.sh [preset...]   (default: release asan, and fuzz where clang is)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_deps.sh
echo "=== format"
git ls-files -z '*.cpp' '*.h' '*.c' '*.inc' | xargs -0 clang-format --dry-run --Werror
presets=("$@")
if ((${#presets[@]} == 0)); then
  presets=(release asan)
  # The libFuzzer targets need clang with its fuzzer runtime; where they are, CI runs them too.
  if command -v clang++ >/dev/null &&
    echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
    presets+=(fuzz)
  fi
fi
jobs=$(nproc)
for preset in "${presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = fuzz ]; then
    # A one-minute smoke run of each target over its committed seeds; what it finds goes to a
    # scratch corpus, never into the seeds.
    for target in server_text server_dispatch host_entries; do
      corpus=$(mktemp -d)
      if ! "build/fuzz/tests/fuzz/${target}_fuzz" -max_total_time=60 -max_len=4096 \
        -artifact_prefix=build/fuzz/ "$corpus" "tests/fuzz/seeds/$target" \
        >"build/fuzz/$target.log" 2>&1; then
        grep -v '^open:' "build/fuzz/$target.log" | tail -60
        exit 1
      fi
      grep -E '^Done' "build/fuzz/$target.log"
      rm -rf "$corpus"
    done
  else
    ctest --preset "$preset" -j "$jobs"
  fi
  if [ "$preset" = release ]; then
    # Each benchmark once, for a moment, so that none stops building or running unnoticed.
    for bench in build/release/bench/*_bench; do
      echo "--- $bench"
      "$bench" --benchmark_min_time=0.001 >"$bench.log" 2>&1 || {
        tail -30 "$bench.log"
        exit 1
      }
    done
    build/release/bench/qov_gbasis cyclic-5 >build/release/bench/qov_gbasis.log
  fi
done
