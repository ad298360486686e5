#!/usr/bin/env bash
# The main job: the trend viewer collecting live trends from the built-in
# controller emulator, which stands in for a heating controller on COM1.
#
#   scripts/demo.sh            set up, build, start the emulator and the viewer
#
# The viewer starts the connection server by itself, finds the controller,
# starts collecting at once and logs the values to demo.otr in the demo
# folder. Close the viewer's window to end. Without a display (no DISPLAY or
# WAYLAND_DISPLAY) the viewer runs off-screen for DEMO_SECONDS (default 30)
# and the values it logged are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)"

demo=${TARVIX_DEMO_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/tarvix-demo.XXXXXX")}
mkdir -p "$demo"
export TARVIX_PORT_DIR="$demo/ports"

# A QM-410 controller at device address 0; its plant runs 60 times faster
# than real time so the trends move while you watch.
build/bin/controller-emulator --com 1 --controller 0:QM-410:ABCD --speed-up 60 &
emulator=$!
viewer=""
cleanup() {
    [[ -n $viewer ]] && kill "$viewer" 2>/dev/null || true
    kill "$emulator" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
    [[ -e $TARVIX_PORT_DIR/COM1 ]] && break
    sleep 0.05
done
if [[ ! -e $TARVIX_PORT_DIR/COM1 ]]; then
    echo "the controller emulator did not start" >&2
    exit 1
fi

bash scripts/demo-folder.sh build/bin "$demo/program" 1 >/dev/null
echo "Demo folder: $demo/program (log file $demo/program/demo.otr)"

if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
    "$demo/program/Plotwatch" "CONNECTIONNAME=Tarvix RS232" AUTOSTART
else
    seconds=${DEMO_SECONDS:-30}
    echo "No display: the viewer collects off-screen for $seconds s."
    QT_QPA_PLATFORM=offscreen "$demo/program/Plotwatch" "CONNECTIONNAME=Tarvix RS232" AUTOSTART &
    viewer=$!
    sleep "$seconds"
    kill "$viewer" 2>/dev/null || true
    wait "$viewer" 2>/dev/null || true
    viewer=""
    echo "Values logged (point, samples, last value):"
    sqlite3 "$demo/program/demo.otr" \
        "SELECT p.name || ' [' || p.unit || ']', COUNT(*),
                (SELECT printf('%.2f', s2.value) FROM samples s2 WHERE s2.point = p.id ORDER BY s2.cycle DESC LIMIT 1)
         FROM points p JOIN samples s ON s.point = p.id GROUP BY p.id ORDER BY p.id;"
fi
