#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test,
# then the short fuzz run (tools/fuzz.sh). Extra arguments go to ctest and leave the fuzz
# run out, as does MARLUNE_SKIP_FUZZ=1.
set -euo pipefail
cd "$(dirname "$0")"

tools/setup.sh

build=${MARLUNE_TEST_BUILD:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARLUNE_SANITIZE=ON -DMARLUNE_WERROR=ON >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

if [ $# -gt 0 ] || [ "${MARLUNE_SKIP_FUZZ:-0}" = 1 ]; then
  echo "fuzz: left out (ctest arguments given or MARLUNE_SKIP_FUZZ=1)"
  exit 0
fi
tools/fuzz.sh
