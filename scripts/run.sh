#!/usr/bin/env bash
# Builds the program and opens its window.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}"
cd "$TARVANEL_ROOT"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARVANEL_BUILD_UI=ON
cmake --build build/release -j "$(nproc)"
exec build/release/bin/veskadel
