#!/usr/bin/env bash
# Pictures of every window, in Korean and English, light and dark, at the default window
# size: build/screens/<window>-<language>-<theme>.png (MARLUNE_SCREENS names another
# folder). They come from the window sweep, which also lists what it finds wrong; its
# verdict does not stop the pictures.
#
#   tools/screens.sh              # every window
#   tools/screens.sh OpenDialog   # the windows whose case names hold this text
set -uo pipefail
cd "$(dirname "$0")/.."

build=${MARLUNE_TEST_BUILD:-build/test}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMARLUNE_SANITIZE=ON -DMARLUNE_WERROR=ON >/dev/null || exit 1
fi
cmake --build "$build" --target test_app || exit 1
export MARLUNE_SCREENS=${MARLUNE_SCREENS:-$PWD/build/screens}
mkdir -p "$MARLUNE_SCREENS"
ctest --test-dir "$build" -R "WindowSweep.*${1:-}" -j "$(nproc)" >/dev/null
echo "pictures in $MARLUNE_SCREENS:"
ls "$MARLUNE_SCREENS" | grep -c png
