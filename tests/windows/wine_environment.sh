# The Windows build's own Wine: sourced by the Windows tests and by the wrapper that runs
# the test programs (wine_run.sh). Sets the environment for build folder $1: a private
# prefix with Wine's own fonts and none of the host's, no Mono or Gecko, no entries in the
# host's menus (the desktop folders Wine's programs see are the build's), and the display
# of the tests' Wine session (wine_session.sh) where one is running.
# shellcheck shell=sh

wine_environment() {
    local build=$1
    export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d" \
        FONTCONFIG_FILE="$build/no-fonts.conf" \
        XDG_DATA_HOME="$build/desktop/data" XDG_CONFIG_HOME="$build/desktop/config"
    WINE_SESSION="$build/wine-session"
    if [ -s "$WINE_SESSION/display" ]; then
        DISPLAY=$(cat "$WINE_SESSION/display")
        export DISPLAY
    fi
}

# Exits 77 (skipped) with the reason where Wine, or a tool named after it, is missing.
need_tools() {
    local tool
    for tool in wine wineserver "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "SKIP: $tool is not installed (scripts/test.sh installs it)"
            exit 77
        fi
    done
}
