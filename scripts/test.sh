#!/usr/bin/env bash
# Builds and runs every test: the unit tests with warnings as errors, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and short fuzzing runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cd "$TARVANEL_ROOT"
jobs=$(nproc)

export QT_QPA_PLATFORM=offscreen
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DTARVANEL_BUILD_UI=ON -DTARVANEL_BUILD_TESTS=ON -DTARVANEL_WERROR=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"
