# shellcheck shell=bash
# Sourced by the scripts that run the Windows programs under wine. th_wine_prefix BUILD_DIR
# exports WINEPREFIX (BUILD_DIR/wine unless TH_WINEPREFIX says otherwise), WINEARCH,
# WINEDEBUG and WINEDLLOVERRIDES, makes the prefix when it is missing and starts a wine server
# that stays (stop it with th_wine_prefix_stop).
#
# One 64-bit prefix runs both 64-bit and 32-bit programs, the latter only when Debian's wine32
# was installed before the prefix was made: a prefix made without it cannot be repaired, and
# in it a 32-bit program prints nothing and ends with 0. So a prefix is marked once a 32-bit
# program of wine's own has answered in it, and one without the mark is made anew.
th_wine_prefix() {
  local build="$1"
  export WINEPREFIX="${TH_WINEPREFIX:-$build/wine}"
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No .NET or Gecko installers when the prefix is made; nothing here needs them.
  export WINEDLLOVERRIDES="mscoree=;mshtml="
  local mark="$WINEPREFIX/.transhoralis-wine32"
  if [ ! -f "$mark" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
  # A server that stays, started with no pipe of ours open, and one call that makes (or
  # updates) the prefix: otherwise the first wine program's helpers hold the caller's output
  # open long after it ended.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
  if [ ! -f "$mark" ]; then
    local answer
    answer="$(wine 'C:\windows\syswow64\cmd.exe' /c echo wine32 </dev/null 2>/dev/null | tr -d '\r')"
    if [ "$answer" != "wine32" ]; then
      echo "wine no ejecuta programas de 32 bits en $WINEPREFIX (¿falta el paquete wine32:i386?)" >&2
      return 1
    fi
    : >"$mark"
  fi
}

th_wine_prefix_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
}
