#!/usr/bin/env bash
# Builds and runs every test: the unit tests with warnings as errors, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, short fuzzing runs, the Windows
# build under Wine, and the package check.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ensure_locales
cd "$TARVANEL_ROOT"
jobs=$(nproc)

export QT_QPA_PLATFORM=offscreen
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DTARVANEL_BUILD_UI=ON -DTARVANEL_BUILD_TESTS=ON -DTARVANEL_WERROR=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

# The pages in headless Chromium, against the trees their data files mean.
bash scripts/test-browser.sh build/test/bin/veskadel-cli

# Pages on a FAT file system against the shell's (as root, through fusefat).
bash scripts/test-fat.sh build/test/bin/veskadel-cli

# Who may write a page, and what it becomes, against the shell's "cat new > page" by the
# same user in a twin folder, on a seeded table of set-ups (as root).
status=0
python3 tests/conversion/access_against_shell.py build/test/bin/veskadel-cli \
    "${ACCESS_CASES:-400}" "${ACCESS_SEED:-1}" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

# The library's tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTARVANEL_BUILD_UI=OFF -DTARVANEL_BUILD_TESTS=ON \
    -DTARVANEL_WERROR=ON -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize"
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# Short, bounded fuzzing runs of the converter and the splitter (clang's libFuzzer).
# The library is built with their coverage feedback and the sanitizers as well.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVANEL_BUILD_UI=OFF \
    -DTARVANEL_BUILD_FUZZ=ON
cmake --build build/fuzz -j "$jobs"
for target in convert_line_fuzz line_splitter_fuzz; do
    build/fuzz/bin/$target -max_total_time="${FUZZ_SECONDS:-20}" -max_len=4096 -print_final_stats=0 2>&1 | tail -n 2
done

# The converter and the library built for Windows and tested under Wine.
bash scripts/test-windows.sh

# The package: installed files, desktop entry, metainfo, the .deb and lintian.
bash scripts/check-package.sh

# Every link in the README and docs/ resolves.
bash scripts/check-docs.sh
