#!/bin/sh
# Runs a command as the client of a headless Weston of its own, with Wayland as the only
# display. Exits 77 (skipped) where Weston or Qt's Wayland plugin is missing.
# Usage: under_weston.sh QT_PLUGIN_DIR COMMAND...
set -eu
plugins=$1
shift
if ! command -v weston > /dev/null; then
    echo "SKIP: Weston is not installed (Debian package weston)"
    exit 77
fi
if [ ! -e "$plugins/platforms/libqwayland-generic.so" ]; then
    echo "SKIP: Qt's Wayland platform plugin is not installed (Debian package qt6-wayland)"
    exit 77
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
# Bounded, so that a compositor can never outlive its test, even a killed one.
XDG_RUNTIME_DIR=$runtime timeout 280 weston --backend=headless-backend.so --socket=wayland-test \
    --idle-time=0 --no-config --log="$runtime/weston.log" &
weston=$!
trap 'kill "$weston" 2> /dev/null || true; wait "$weston" 2> /dev/null || true; rm -rf "$runtime"' EXIT
tries=0
while [ ! -S "$runtime/wayland-test" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$weston" 2> /dev/null; then
        echo "Weston did not start:"
        cat "$runtime/weston.log"
        exit 1
    fi
    sleep 0.1
done
status=0
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland "$@" ||
    status=$?
exit "$status"
