# Sourced by the benchmark scripts: an Xvfb of their own, its screen 1280x1024x24 unless told
# (start_xvfb WxHxD). The caller stops it with stop_xvfb from its own EXIT trap, so that trap can
# clean up more.
XVFB_PID=
start_xvfb() {
    local fifo screen=${1:-1280x1024x24}
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    read -r number <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$number"
    export QT_QPA_PLATFORM=xcb
}
stop_xvfb() {
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    return 0
}
