#!/usr/bin/env bash
# The plug-in live in jalv on a JACK server with the dummy driver (no audio
# hardware, no realtime privileges, local sockets and shared memory only): a
# metronome (jack_metro) plays into the 8-microphone plug-in at one sample
# between microphones and 30 degrees, jack_rec records the metronome and every
# microphone for a few seconds, and the recording must hold each click again
# on microphone i, 1536 + i samples later, with no xrun reported.
#
# The server has a name of its own (JACK_DEFAULT_SERVER), so it meets no other
# server on the machine. Every process started here is stopped by its own id,
# and every wait is bounded.
#   live_jack_test.sh LV2_DIR WORK_DIR PYTHON3
set -euo pipefail
lv2_dir="$1" work="$2" python="$3"
mics=8
seconds=4
rate=48000
uri="urn:kestrivox:lv2:array-$mics"
spacing=0.014320833333333333  # 2 x 343.7 / 48000 m: one sample at 30 degrees

export JACK_DEFAULT_SERVER="kestrivox-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
export LV2_PATH="$lv2_dir"
unset KESTRIVOX_MODULE
rm -rf "$work"
mkdir -p "$work"

pids=()
stop_all() {
  exec 3>&-
  # The clients first, then the server; each by its own id, TERM then KILL.
  for ((k = ${#pids[@]} - 1; k >= 0; k--)); do
    pid="${pids[$k]}"
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_all EXIT
fail() { echo "live JACK test: $*" >&2; for f in "$work"/*.log; do echo "--- $f" >&2; cat "$f" >&2; done; exit 1; }

# Waits up to 10 s until `jack_lsp` lists the port.
wait_for_port() {
  for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -qx "$1" && return 0
    sleep 0.1
  done
  fail "port $1 did not appear"
}

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p 1024 -C 0 -P 0 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || fail "the JACK dummy server did not start"

# jalv reads commands from stdin and quits at its end: a FIFO held open keeps it running.
mkfifo "$work/jalv.stdin"
jalv -n kestrivox -x -c direction=30 -c spacing="$spacing" "$uri" <"$work/jalv.stdin" >"$work/jalv.log" 2>&1 &
pids+=($!)
exec 3>"$work/jalv.stdin"
wait_for_port kestrivox:mic_$((mics - 1))

jack_metro -n metro -b 240 -f 1000 -A 0.5 -D 5 >"$work/metro.log" 2>&1 &
pids+=($!)
wait_for_port metro:240_bpm
jack_connect metro:240_bpm kestrivox:input

ports=(metro:240_bpm)
for ((i = 0; i < mics; i++)); do ports+=("kestrivox:mic_$i"); done
# The server's report of xruns while jack_rec records (what comes after, while
# the clients are stopped, is no part of the run).
before=$(wc -l <"$work/jackd.log")
timeout $((seconds + 20)) jack_rec -f "$work/rec.wav" -d "$seconds" -b 32 "${ports[@]}" >"$work/rec.log" 2>&1 ||
  fail "jack_rec failed"
sed -n "$((before + 1)),\$p" "$work/jackd.log" >"$work/jackd-while-recording.log"
stop_all
pids=()
trap - EXIT

if grep -qi "xrun\|overrun" "$work/jackd-while-recording.log" "$work/rec.log" "$work/jalv.log" "$work/metro.log"; then
  fail "an xrun was reported while recording"
fi
sox "$work/rec.wav" -t f32 "$work/rec.f32" 2>/dev/null || fail "sox could not read the recording"

"$python" - "$work/rec.f32" "$mics" "$seconds" "$rate" <<'PY' || fail "the recording does not hold the delayed clicks"
import sys
import numpy as np
path, mics, seconds, rate = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rec = np.fromfile(path, dtype=np.float32).astype(np.float64).reshape(-1, mics + 1)
metro = rec[:, 0]
assert len(metro) == seconds * rate, f"{len(metro)} frames recorded, not {seconds * rate}"
# Click onsets: the first loud sample after a quiet stretch.
loud = np.abs(metro) > 1e-3
onsets = [n for n in range(1, len(metro)) if loud[n] and not loud[max(0, n - 200):n].any()]
assert len(onsets) >= 4 * seconds - 1, f"only {len(onsets)} clicks recorded"
for i in range(mics):
    delay = 1536 + i
    got, want = rec[delay:, 1 + i], metro[:-delay]
    worst = np.max(np.abs(got - want))
    assert worst < 1e-6, f"Mic[{i}] is not the metronome delayed by {delay} samples (off by {worst:.3g})"
    heard = [n + delay for n in onsets if n + delay < len(metro)]
    assert all(abs(rec[n, 1 + i]) > 1e-3 for n in heard), f"Mic[{i}] misses a click"
print(f"{len(onsets)} clicks, every microphone i holds them 1536 + i samples later")
PY
