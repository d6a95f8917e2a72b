#!/usr/bin/env bash
# null-sink-session.sh COMMAND [ARG...]
# Runs COMMAND with a private PulseAudio server whose one output is a null
# sink, "nullout": what is played there can be recorded from its monitor
# source, "nullout.monitor" (parec). The server stops when the command ends;
# the command's exit status is returned.
set -uo pipefail

work=$(mktemp -d)
pa_pid=
cleanup() {
  [[ -n $pa_pid ]] && kill "$pa_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

mkdir -p "$work/runtime" "$work/state"
chmod 700 "$work/runtime"
export PULSE_RUNTIME_PATH=$work/runtime PULSE_STATE_PATH=$work/state PULSE_CONFIG_PATH=$work/state
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
  --load="module-null-sink sink_name=nullout" \
  --load="module-native-protocol-unix socket=$work/native auth-anonymous=1" >"$work/pulse.log" 2>&1 &
pa_pid=$!
export PULSE_SERVER=unix:$work/native
for _ in $(seq 500); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$pa_pid" 2>/dev/null || { cat "$work/pulse.log" >&2; echo "null-sink-session: pulseaudio did not start" >&2; exit 1; }
  sleep 0.01
done
pactl set-default-sink nullout >/dev/null
"$@"
