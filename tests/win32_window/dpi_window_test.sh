#!/usr/bin/env bash
# The Windows build's window at two display scalings under wine in Xvfb: 96 DPI (100%) and
# 144 DPI (150%, wine's LogPixels). Wine treats every program as DPI aware, so this shows the
# window's own scaling, which real Windows needs as well.
#   tests/win32_window/dpi_window_test.sh [WINDOWS_BUILD_DIR]   (default build-windows)
# Stand-alone, the window's client area, its four buttons and its texts grow with the DPI:
# every button within the window, and the ink of every text (the two panel labels, the
# version label, the buttons' captions, as th_window_probe reads it from the screen) inside
# its box with room to spare, about as much larger as the DPI is. Hosted in an old,
# DPI-unaware host, the panel keeps the host's geometry: 632x266 at both DPIs.
# Exits 77 (skipped) when the Windows build has not been made.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build-windows}" 2>/dev/null && pwd)" || build=""
bin="$build/bin"
for program in TransHoralisQuelva.exe th_test_host.exe th_window_probe.exe; do
    if [ -z "$build" ] || [ ! -f "$bin/$program" ]; then
        echo "SKIP: falta $program; constrúyalo con scripts/build-windows.sh" >&2
        exit 77
    fi
done
for tool in wine wineserver Xvfb; do
    command -v "$tool" >/dev/null || { echo "SKIP: falta $tool" >&2; exit 77; }
done

# shellcheck source=tests/win32_window/wine_session.sh
. "$root/tests/win32_window/wine_session.sh"
wine_session_start "$build" || exit 1

failures=0
fail() {
    echo "FALLO [$dpi DPI, $1]: $2" >&2
    failures=$((failures + 1))
}

# The system's DPI for the programs started from now on.
set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1 </dev/null
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
}
# Whatever happens, the prefix is left at 96 DPI for the other tests.
restore_dpi() {
    set_dpi 96
    wine_session_stop
}
trap restore_dpi EXIT

probe() { wine "$bin/th_window_probe.exe" 2>/dev/null | tr -d '\r'; }
probe_field() { probe | awk -F'\t' -v f="$2" "$1 { print \$f; exit }"; }
ink() { wine "$bin/th_window_probe.exe" ink "$@" 2>/dev/null | tr -d '\r'; }
wait_until() {
    local seconds="$1"
    shift
    local end=$((SECONDS + seconds))
    while ((SECONDS < end)); do
        "$@" && return 0
        sleep 0.5
    done
    "$@"
}
scale() { echo $((($1 * dpi + 48) / 96)); }  # as MulDiv(value, dpi, 96) rounds

form_found() { form="$(probe_field "\$7 == \"TransHoralisQuelvaMForm\" $1" 1)"; [ -n "$form" ]; }

# The layout at 96 DPI, in the client area: name | left top width height | a caption to find
# the button by (none for the drawn texts).
layout='
etiqueta exportar | 25 24 265 57   |
etiqueta importar | 324 24 305 57  |
versión           | 8 240 213 13   |
Aceptar 1         | 97 120 89 25   | Aceptar
Aceptar 2         | 412 120 89 25  | Aceptar
Salir             | 256 200 89 25  | &Salir
F1 Ayuda          | 512 224 75 25  | F1 Ayuda
'

# Measures the stand-alone window at this DPI into ink_<n>_w and ink_<n>_h per item.
stand_alone() {
    wine "$bin/TransHoralisQuelva.exe" </dev/null >/dev/null 2>&1 &
    local tool=$!
    if ! wait_until 60 form_found ""; then
        fail ventana "la ventana no apareció"
        kill "$tool" 2>/dev/null
        return
    fi
    sleep 2  # let it paint
    local line cl ct cr cb
    line="$(probe | awk -F'\t' -v f="$form" '$1 == f')"
    read -r cl ct cr cb <<<"$(cut -f9 <<<"$line")"
    local width=$((cr - cl)) height=$((cb - ct))
    echo "$dpi DPI: ventana de ${width}x${height}"
    if [ "$width" -ne "$(scale 632)" ] || [ "$height" -ne "$(scale 266)" ]; then
        fail ventana "área cliente de ${width}x${height}, se esperaba $(scale 632)x$(scale 266)"
    fi
    local name box caption l t w h bl bt br bb margin il it ir ib n=0 buttons
    buttons="$(probe | awk -F'\t' -v f="$form" '$2 == f && $7 == "Button"')"
    while IFS='|' read -r name box caption; do
        name="$(xargs <<<"$name")"
        [ -n "$name" ] || continue
        caption="$(xargs <<<"$caption")"
        n=$((n + 1))
        read -r l t w h <<<"$box"
        bl=$((cl + $(scale "$l"))) bt=$((ct + $(scale "$t")))
        br=$((cl + $(scale $((l + w))))) bb=$((ct + $(scale $((t + h)))))
        margin=0
        if [ -n "$caption" ]; then
            # The button itself, where the layout puts it and inside the window.
            local rect
            rect="$(awk -F'\t' -v c="$caption" '$10 == c { print $8 }' <<<"$buttons" |
                awk -v l="$bl" '$1 == l')"
            if [ "$rect" != "$bl $bt $br $bb" ]; then
                fail "$name" "botón en \"$rect\", se esperaba \"$bl $bt $br $bb\""
            fi
            if ((bl < cl || bt < ct || br > cr || bb > cb)); then
                fail "$name" "el botón \"$bl $bt $br $bb\" sale de la ventana \"$cl $ct $cr $cb\""
            fi
            # The caption within the face, clear of its frame and focus rectangle.
            margin=$(scale 5)
        fi
        local inner="$((bl + margin)) $((bt + margin)) $((br - margin)) $((bb - margin))"
        local found
        # shellcheck disable=SC2086
        found="$(ink $inner)"
        if [ "$found" = none ] || [ -z "$found" ]; then
            fail "$name" "no hay texto en \"$inner\""
            continue
        fi
        read -r il it ir ib <<<"$found"
        # Text cut by its box reaches the box's edge; whole text stays clear of it. A label
        # starts at its box's left and top edges, and may be cut at the right and bottom
        # ones; a caption is centred, clear of every edge.
        local cut=0
        ((ir >= br - margin || ib >= bb - margin)) && cut=1
        ((margin > 0 && (il <= bl + margin || it <= bt + margin))) && cut=1
        if ((cut)); then
            fail "$name" "el texto (\"$found\") llega al borde de \"$inner\": está cortado"
        fi
        eval "ink_${n}_w=$((ir - il)) ink_${n}_h=$((ib - it))"
        echo "  $name: texto de $((ir - il))x$((ib - it)) en \"$inner\""
    done <<<"$layout"
    wine "$bin/th_window_probe.exe" close "$form" >/dev/null 2>&1
    wait_until 30 eval '! kill -0 '"$tool"' 2>/dev/null' || kill "$tool" 2>/dev/null
    wait "$tool" 2>/dev/null
}

# Hosted in th_test_host.exe, an old-style program that says nothing about DPI.
hosted() {
    local out="$session_dir/host-$dpi.out" host host_pid tool
    wine "$bin/th_test_host.exe" 800 500 >"$out" 2>/dev/null </dev/null &
    host_pid=$!
    wait_until 60 test -s "$out" || { fail anfitriona "la ventana anfitriona no arrancó"; return; }
    host="$(head -n 1 "$out" | tr -d '\r')"
    mkdir -p "$session_dir/hosted-$dpi"
    cp "$bin/TransHoralisQuelva.exe" "$session_dir/hosted-$dpi/"
    wine "$session_dir/hosted-$dpi/TransHoralisQuelva.exe" exportr "$host" </dev/null >/dev/null 2>&1 &
    tool=$!
    if wait_until 60 form_found "&& \$2 == \"$host\""; then
        local fl ft fr fb hl ht hr hb
        read -r fl ft fr fb <<<"$(probe_field "\$1 == \"$form\"" 8)"
        read -r hl ht hr hb <<<"$(probe_field "\$1 == \"$host\"" 9)"
        echo "$dpi DPI: panel alojado de $((fr - fl))x$((fb - ft)) en ($((fl - hl)), $((ft - ht)))"
        if [ $((fr - fl)) -ne 632 ] || [ $((fb - ft)) -ne 266 ] ||
            [ "$fl" -ne $((hl + (hr - hl - 632) / 2)) ] || [ "$ft" -ne $((ht + (hb - ht - 266) / 2)) ]; then
            fail alojada "panel en \"$fl $ft $fr $fb\" en el área \"$hl $ht $hr $hb\": se esperaba 632x266 en el centro"
        fi
    else
        fail alojada "la ventana no apareció dentro de la anfitriona"
    fi
    wine "$bin/th_window_probe.exe" close "$host" >/dev/null 2>&1
    wait_until 30 eval '! kill -0 '"$tool"' 2>/dev/null' || kill "$tool" 2>/dev/null
    kill "$host_pid" 2>/dev/null
    wait "$tool" "$host_pid" 2>/dev/null
}

for dpi in 96 144; do
    set_dpi "$dpi"
    stand_alone
    # What was measured at 96 DPI, for the comparison at 144.
    if [ "$dpi" -eq 96 ]; then
        for v in $(compgen -v ink_); do eval "base_$v=\$$v"; done
    else
        for v in $(compgen -v base_ink_); do
            small="${!v}" large_name="${v#base_}"
            large="${!large_name:-0}"
            # Text at 150% is 1.3 to 1.7 times as large: not cut, not left at its old size.
            if ((large * 10 < small * 13 || large * 10 > small * 17)); then
                fail "${large_name}" "el texto mide $large a 144 DPI y $small a 96"
            fi
        done
    fi
    hosted
done

if [ "$failures" -ne 0 ]; then
    echo "dpi_window_test.sh: $failures fallos" >&2
    exit 1
fi
echo "La ventana a 96 y 144 DPI: bien"
