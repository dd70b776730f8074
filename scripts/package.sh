#!/usr/bin/env bash
# Makes the packages into one folder, BUILD/packages (BUILD is build/package unless
# named): the Debian package, built as a distribution builds it (Debian's hardening flags,
# prefix /usr, the prefix the programs know themselves installed by), and, where the
# Windows build is there (build/windows, from the test command or
# `cmake --preset windows && cmake --build --preset windows`), its installer and zip.
# Prints the packages' paths last.
# Usage: package.sh [BUILD]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
[ -n "${TARVANEL_PACKAGES_READY:-}" ] || ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
cd "$TARVANEL_ROOT"
build=$(realpath -m "${1:-build/package}")
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTARVANEL_BUILD_UI=ON -DTARVANEL_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" > /dev/null
out=$build/packages
rm -rf "$out"
mkdir -p "$out"
rm -f "$build"/tarvanel_*.deb
(cd "$build" && cpack -G DEB > /dev/null)
mv "$build"/tarvanel_*.deb "$out/"
if [ -f build/windows/CMakeCache.txt ] && [ -z "${TARVANEL_DEB_ONLY:-}" ]; then
    bash scripts/package-windows.sh build/windows > /dev/null
    cp build/windows/packages/*.msi build/windows/packages/*.zip "$out/"
fi
ls -d "$out"/*
