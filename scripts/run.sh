#!/usr/bin/env bash
# Builds the program and runs it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}"
cd "$TARVANEL_ROOT"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"
out="$TARVANEL_ROOT/build/release/navigation.htm"
build/release/cli/veskadel-cli examples/navigation.txt "$out"
echo "Converted examples/navigation.txt; the page is $out"
