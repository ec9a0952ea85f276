#!/usr/bin/env bash
# Sets up, builds the release version and opens the reader with the given files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

"$here/tools/setup.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMARLUNE_TESTS=OFF -DMARLUNE_BENCH=OFF >/dev/null
cmake --build "$here/build/release" --target marlune

exec "$here/build/release/bin/marlune" "$@"
