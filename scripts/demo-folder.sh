#!/usr/bin/env bash
# Prepares a demo program folder for the trend viewer and prints the command
# that starts it collecting at once.
#
#   scripts/demo-folder.sh BIN_DIR TARGET_DIR [COM_NUMBER]
#
# BIN_DIR is a build's bin folder (programs, libraries, plug-in, xml/).
# TARGET_DIR gets links to them, copies of Plotwatch (it finds its plug-ins,
# INI file and folders beside its real path) and of Portrelay (so that it
# loads the line driver through the link in TARGET_DIR, and a TLXDRV.INI put
# there is read), the plug-in's INI file with
# "ComPort" set (default 1), a drawing-settings file with some points of the
# controller at device address 0 polled, and the viewer's INI file logging
# to demo.otr in TARGET_DIR. The poll interval stays the viewer's default.
# The viewer's INI file names a connection-server port of the folder's own,
# from 7600 up, that no socket of this machine holds, so a server left
# running by an earlier demo (it lingers 10 s after its last client) is
# never joined by another demo folder, whose controller is elsewhere.
# A controller (or the emulator) must answer on that COM port: the port
# folder is $TARVIX_PORT_DIR, as for every program of the system.
set -euo pipefail

if [[ $# -lt 2 || $# -gt 3 ]]; then
    echo "usage: $0 BIN_DIR TARGET_DIR [COM_NUMBER]" >&2
    exit 2
fi
bin=$(cd "$1" && pwd)
mkdir -p "$2"
target=$(cd "$2" && pwd)
com=${3:-1}
if ! [[ $com =~ ^[0-9]+$ ]] || (( com < 1 || com > 255 )); then
    echo "COM_NUMBER must be 1 to 255, not '$com'" >&2
    exit 2
fi
for needed in Plotwatch Portrelay Sio_Connection.so xml; do
    if [[ ! -e $bin/$needed ]]; then
        echo "$bin has no $needed: build first" >&2
        exit 1
    fi
done

# Links to everything but the viewer itself and the folders it writes to.
for path in "$bin"/*; do
    name=$(basename "$path")
    case $name in
        Plotwatch|Portrelay|targets|*.ini) continue ;;
    esac
    ln -sfn "$path" "$target/$name"
done
cp --remove-destination "$bin/Plotwatch" "$target/Plotwatch"
cp --remove-destination "$bin/Portrelay" "$target/Portrelay"

cat > "$target/Tarvix RS232.ini" <<INI
[SioConnection]
ComPort=$com
INI

# Outdoor, supply and return water, and the supply set-point of the
# controller's first two drawing groups.
mkdir -p "$target/targets"
cat > "$target/targets/RS-232.stn" <<'XML'
<?xml version="1.0" encoding="utf-8"?>
<TrendDrawingSettings>
  <MeasPoints>
    <MeasPointSetting id="1" groupId="1" deviceIndex="0" differenceArea="0" penWidth="2" shiftFactor="0" poll="1" penStyle="0" indexInLog="0"/>
    <MeasPointSetting id="2" groupId="1" deviceIndex="0" differenceArea="0" penWidth="2" shiftFactor="0" poll="1" penStyle="0" indexInLog="1"/>
    <MeasPointSetting id="3" groupId="1" deviceIndex="0" differenceArea="0" penWidth="1" shiftFactor="0" poll="1" penStyle="0" indexInLog="2"/>
    <MeasPointSetting id="1" groupId="2" deviceIndex="0" differenceArea="0" penWidth="1" shiftFactor="0" poll="1" penStyle="1" indexInLog="3"/>
  </MeasPoints>
</TrendDrawingSettings>
XML

# Ports any local TCP socket holds (listening, connected or closing), from
# the kernel's tables: the port is the hex number after the address's colon.
ports_in_use() {
    local table slot local_address rest
    for table in /proc/net/tcp /proc/net/tcp6; do
        [[ -r $table ]] || continue
        while read -r slot local_address rest; do
            [[ $slot == sl ]] && continue
            echo $((16#${local_address##*:}))
        done < "$table"
    done
}
server_port=7600
declare -A taken=()
while read -r used; do taken[$used]=1; done < <(ports_in_use)
while [[ -n ${taken[$server_port]:-} ]]; do
    server_port=$((server_port + 1))
    if (( server_port > 65535 )); then
        echo "no free TCP port for the connection server" >&2
        exit 1
    fi
done

cat > "$target/Plotwatch.ini" <<INI
[Drawing]
SaveToFile=1
SavingFile=$target/demo.otr
[Portrelay]
PortNumber=$server_port
INI

port_env=""
if [[ -n ${TARVIX_PORT_DIR:-} ]]; then
    port_env="TARVIX_PORT_DIR=$(printf '%q' "$TARVIX_PORT_DIR") "
fi
echo "Demo folder ready: $target (COM$com, connection server on port $server_port)"
echo "Start the viewer with:"
echo "  ${port_env}$(printf '%q' "$target/Plotwatch") \"CONNECTIONNAME=Tarvix RS232\" AUTOSTART"
