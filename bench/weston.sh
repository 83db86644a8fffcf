#!/usr/bin/env bash
# Sourced by the benchmark scripts: a headless weston of their own (start_weston [WxH [RENDERER]],
# default 1280x1024), which runs as root too: its own runtime folder and one for its clients, both
# of mode 0700. A plain background, no panel, nothing animated, no screen lock; the pixman
# renderer (the CPU's, lighter than OpenGL on llvmpipe) unless RENDERER is gl, and the debug
# protocols on, so that a benchmark may read the screen (weston_screenshooter) and the protocol
# (weston-debug proto), as the ones built on bench/WaylandBench.h do. The clients' environment is exported: WAYLAND_DISPLAY, their
# XDG_RUNTIME_DIR, no DISPLAY nor a chosen Qt platform, no window decorations. The caller stops
# it with stop_weston from its own EXIT trap, so that trap can clean up more.
WESTON_PID=
WESTON_DIR=
WESTON_BACKGROUND=204060
start_weston() {
    local size=${1:-1280x1024} renderer=(--use-pixman)
    [[ ${2:-pixman} == gl ]] && renderer=(--use-gl)
    WESTON_DIR=$(mktemp -d /tmp/twl-XXXXXX)
    mkdir -m 700 "$WESTON_DIR/runtime" "$WESTON_DIR/client"
    printf '%s\n' '[core]' 'idle-time=0' '[shell]' "background-color=0xff$WESTON_BACKGROUND" \
        'panel-position=none' 'locking=false' 'animation=none' 'close-animation=none' \
        'startup-animation=none' 'focus-animation=none' >"$WESTON_DIR/weston.ini"
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET XDG_RUNTIME_DIR="$WESTON_DIR/runtime" \
        weston --backend=headless-backend.so "${renderer[@]}" --width="${size%x*}" \
        --height="${size#*x}" --socket=wl --config="$WESTON_DIR/weston.ini" --idle-time=0 \
        --debug >"$WESTON_DIR/weston.log" 2>&1 &
    WESTON_PID=$!
    for _ in $(seq 100); do
        [[ -S $WESTON_DIR/runtime/wl ]] && break
        sleep 0.1
    done
    if [[ ! -S $WESTON_DIR/runtime/wl ]]; then
        cat "$WESTON_DIR/weston.log" >&2
        return 1
    fi
    unset DISPLAY QT_QPA_PLATFORM WAYLAND_SOCKET XDG_SESSION_TYPE
    export WAYLAND_DISPLAY=$WESTON_DIR/runtime/wl XDG_RUNTIME_DIR=$WESTON_DIR/client
    export QT_WAYLAND_DISABLE_WINDOWDECORATION=1
}
stop_weston() {
    [[ -n "$WESTON_PID" ]] && kill "$WESTON_PID" 2>/dev/null && wait "$WESTON_PID" 2>/dev/null
    [[ -n "$WESTON_DIR" ]] && rm -rf "$WESTON_DIR"
    WESTON_PID=
    WESTON_DIR=
    return 0
}
