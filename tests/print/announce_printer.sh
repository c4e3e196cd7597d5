#!/bin/bash
# Announces a driverless printer by DNS-SD, seen only by the processes that are
# given its bus: a private D-Bus system bus, an avahi daemon on loopback only (the
# one already running where there is one: a machine has room for one), and one
# ippeveprinter announced through it. Everything started is recorded by PID in DIR.
#
#   announce_printer.sh start DIR [FORMATS [FLAGS]]
#                                             FORMATS for ippeveprinter -f
#                                             (default image/pwg-raster), FLAGS
#                                             more of its options (-2: a duplex
#                                             printer); prints lines for eval:
#     export DBUS_SYSTEM_BUS_ADDRESS=unix:path=DIR/bus
#     PAGETWIN_ANNOUNCED_URI=ipp://localhost:PORT/ipp/print
#   announce_printer.sh stop DIR               stops exactly what start started
#
# Needs root and the Debian packages cups-ipp-utils, avahi-daemon and dbus; exits
# with 77 when something it needs is missing, 1 when a part does not start.
set -u

usage() {
  echo "usage: $0 start DIR [FORMATS [FLAGS]] | stop DIR" >&2
  exit 2
}

say() { echo "announce_printer: $*" >&2; }

# Whether process $1 still runs.
alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

# Ends the process whose PID file is $1, if it still runs, and waits for it.
end_recorded() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  if alive "$pid"; then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 50); do
      alive "$pid" || break
      sleep 0.1
    done
    alive "$pid" && kill -KILL "$pid" 2>/dev/null
  fi
  rm -f "$file"
}

stop() {
  local dir=$1 noted_pid
  # The printer, then avahi, then the bus, each by its PID.
  end_recorded "$dir/printer.pid"
  if [ -f "$dir/avahi.pid" ] && read -r noted_pid _ </run/avahi-daemon/pagetwin-bus 2>/dev/null &&
    [ "$noted_pid" = "$(cat "$dir/avahi.pid")" ]; then
    rm -f /run/avahi-daemon/pagetwin-bus
  fi
  end_recorded "$dir/avahi.pid"
  end_recorded "$dir/bus.pid"
  rm -f "$dir/bus"
  return 0
}

# A free TCP port on loopback.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start() {
  local dir=$1 formats=${2:-image/pwg-raster} flags=${3:-} tool
  for tool in dbus-daemon avahi-daemon ippeveprinter ippfind python3; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
      say "$tool is missing (tools/install-deps.sh test installs it)"
      exit 77
    fi
  done
  if [ "$(id -u)" != 0 ]; then
    say "avahi-daemon needs root here"
    exit 77
  fi
  mkdir -p "$dir" || exit 1
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/bus.pid" ] && alive "$(cat "$dir/bus.pid")"; then
    say "$dir already holds a running announcement; stop it first"
    exit 1
  fi

  # An avahi daemon that runs already is used, over the bus it is on: DIR/bus then
  # leads to that bus. Otherwise a private bus, and avahi on loopback only over it.
  local avahi_pid="" bus_note=/run/avahi-daemon/pagetwin-bus
  [ -f /run/avahi-daemon/pid ] && avahi_pid=$(cat /run/avahi-daemon/pid 2>/dev/null)
  rm -f "$dir/bus"
  if alive "$avahi_pid"; then
    # One this script started says where its bus is; any other is on the system's.
    local its_bus="" noted_pid noted_bus
    if read -r noted_pid noted_bus <"$bus_note" 2>/dev/null && [ "$noted_pid" = "$avahi_pid" ]; then
      its_bus=$noted_bus
    fi
    [ -n "$its_bus" ] || its_bus=/run/dbus/system_bus_socket
    if [ ! -S "$its_bus" ]; then
      say "the avahi daemon running (PID $avahi_pid) has no bus to reach at $its_bus"
      exit 1
    fi
    say "using the avahi daemon already running (PID $avahi_pid) on $its_bus"
    ln -s "$its_bus" "$dir/bus"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus"
  else
    cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
  "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/> <allow own="*"/>
    <allow send_type="method_call"/> <allow send_type="signal"/>
    <allow send_type="method_return"/> <allow send_type="error"/>
    <allow receive_type="method_call"/> <allow receive_type="signal"/>
    <allow receive_type="method_return"/> <allow receive_type="error"/>
  </policy>
</busconfig>
EOF
    local bus_pid
    bus_pid=$(dbus-daemon --config-file="$dir/bus.conf" --fork --print-pid) || {
      say "the private bus did not start"
      exit 1
    }
    echo "$bus_pid" >"$dir/bus.pid"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/bus"

    cat >"$dir/avahi.conf" <<EOF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[publish]
publish-workstation=no
EOF
    rm -f /run/avahi-daemon/pid
    if ! avahi-daemon -f "$dir/avahi.conf" --no-chroot --no-drop-root -D 2>"$dir/avahi.log"; then
      say "avahi-daemon did not start: $(tail -n 1 "$dir/avahi.log")"
      stop "$dir"
      exit 1
    fi
    for _ in $(seq 50); do
      [ -s /run/avahi-daemon/pid ] && break
      sleep 0.1
    done
    avahi_pid=$(cat /run/avahi-daemon/pid 2>/dev/null)
    if ! alive "$avahi_pid"; then
      say "avahi-daemon did not stay up"
      stop "$dir"
      exit 1
    fi
    echo "$avahi_pid" >"$dir/avahi.pid"
    echo "$avahi_pid $dir/bus" >"$bus_note"
  fi

  # 3. The printer, announced through avahi.
  local port
  port=$(free_port) || exit 1
  mkdir -p "$dir/kept"
  # shellcheck disable=SC2086 # FLAGS are words of their own
  ippeveprinter -p "$port" -n localhost -k -d "$dir/kept" -f "$formats" $flags "Announced Printer $port" \
    >"$dir/printer.log" 2>&1 </dev/null &
  echo $! >"$dir/printer.pid"
  local uri="ipp://localhost:$port/ipp/print" found=""
  # Ready once it is found by DNS-SD, as a client on the bus would find it: within
  # about 10 seconds.
  for _ in $(seq 8); do
    if ! alive "$(cat "$dir/printer.pid")"; then
      say "ippeveprinter ended: $(tail -n 1 "$dir/printer.log")"
      stop "$dir"
      exit 1
    fi
    found=$(ippfind -T 1 _ipp._tcp 2>/dev/null | grep -F ":$port/" | head -n 1)
    [ -n "$found" ] && break
  done
  if [ -z "$found" ]; then
    say "the printer was not found by DNS-SD"
    stop "$dir"
    exit 1
  fi
  echo "export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS"
  echo "PAGETWIN_ANNOUNCED_URI=$uri"
}

[ $# -ge 2 ] || usage
case $1 in
  start)
    [ $# -le 4 ] || usage
    start "$2" "${3:-}" "${4:-}"
    ;;
  stop)
    [ $# -eq 2 ] || usage
    stop "$2"
    ;;
  *) usage ;;
esac
