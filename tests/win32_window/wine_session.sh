# shellcheck shell=bash
# Sourced by the scripts that run the Windows build's window under wine: an Xvfb display
# of their own, the build's wine prefix (WINEPREFIX, by default the Windows build's wine/
# folder; scripts/wine-prefix.sh), and cleanup of both when the script ends.
#   wine_session_start BUILD_DIR   sets DISPLAY, WINEPREFIX, WINEDEBUG, session_dir
#   wine_session_stop              (called on exit)

wine_session_start() {
    local build="$1"
    session_dir="$(mktemp -d)"
    trap wine_session_stop EXIT

    # Xvfb tells the display it chose on a file descriptor once it accepts connections.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$session_dir/display" \
        >/dev/null 2>&1 &
    session_xvfb=$!
    local i
    for ((i = 0; i < 100; i++)); do
        [ -s "$session_dir/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$session_dir/display" ]; then
        echo "Xvfb no arrancó" >&2
        return 1
    fi
    DISPLAY=":$(head -n 1 "$session_dir/display")"
    export DISPLAY

    # The build's wine prefix, made anew when it cannot run 32-bit programs, and a wine
    # server that stays for the whole session (scripts/wine-prefix.sh).
    # shellcheck source=scripts/wine-prefix.sh
    . "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-prefix.sh"
    th_wine_prefix "$build"
}

wine_session_stop() {
    local status=$?
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
    if [ -n "${session_xvfb:-}" ]; then
        kill "$session_xvfb" 2>/dev/null || true
        wait "$session_xvfb" 2>/dev/null || true
    fi
    [ -n "${session_dir:-}" ] && rm -rf "$session_dir"
    return $status
}

# A Unix path as the Windows programs see it (wine maps / to drive Z:).
windows_path() {
    winepath -w "$1" 2>/dev/null
}
