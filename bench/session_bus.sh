#!/usr/bin/env bash
# Sourced by the benchmark scripts: a session bus of their own (start_session_bus), so nothing of
# the user's sees or disturbs them. It starts no services by itself. The address is exported; the
# caller stops it with stop_session_bus from its own EXIT trap.
SESSION_BUS_PID=
SESSION_BUS_DIR=
start_session_bus() {
    SESSION_BUS_DIR=$(mktemp -d /tmp/tarnwick-bus-XXXXXX)
    cat >"$SESSION_BUS_DIR/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$SESSION_BUS_DIR</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    local started
    started=$(dbus-daemon --config-file="$SESSION_BUS_DIR/session.conf" --fork --print-address=1 \
        --print-pid=1 --nopidfile)
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$started")
    SESSION_BUS_PID=$(sed -n 2p <<<"$started")
    export DBUS_SESSION_BUS_ADDRESS
}
stop_session_bus() {
    [[ -n "$SESSION_BUS_PID" ]] && kill "$SESSION_BUS_PID" 2>/dev/null
    [[ -n "$SESSION_BUS_DIR" ]] && rm -rf "$SESSION_BUS_DIR"
    SESSION_BUS_PID=
    SESSION_BUS_DIR=
    return 0
}
