#!/usr/bin/env bash
# The plug-in in Ardour, headless: ardour7-lua builds a session on Ardour's
# dummy backend with a mono track that carries a click generator (a Lua DSP
# script, a unit click every 12000 samples of the transport) and then the
# 8-microphone plug-in; a second session has the generator alone. Ardour must
# load the plug-in with its eight outputs and read its latency as 1536 frames;
# ardour7-export exports both sessions, and every click of the first comes out
# exactly 1536 samples after the same click of the second (the generator is a
# live source in the track, so Ardour does not compensate it; at 0 degrees
# every microphone carries the same copy, whatever Ardour's mix of eight
# outputs into the stereo master makes of them).
#
# Ardour keeps its configuration, caches and scripts in folders of this test.
# No network, no audio hardware; both programs run in the foreground under a
# time limit.
#   ardour_session_test.sh LV2_DIR WORK_DIR PYTHON3
set -euo pipefail
lv2_dir="$1" work="$2" python="$3"
uri="urn:kestrivox:lv2:array-8"
rm -rf "$work"
mkdir -p "$work/config/ardour7/scripts" "$work/cache" "$work/data"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export LV2_PATH="$lv2_dir"
unset KESTRIVOX_MODULE
fail() { echo "Ardour test: $*" >&2; for f in "$work"/*.log; do echo "--- $f" >&2; tail -30 "$f" >&2; done; exit 1; }

cat >"$work/config/ardour7/scripts/kestrivox_test_clicks.lua" <<'LUA'
ardour {
	["type"]    = "dsp",
	name        = "Kestrivox Test Clicks",
	category    = "Instrument",
	license     = "MIT",
	description = [[A unit click every 12000 samples of the transport]]
}
function dsp_ioconfig () return { { audio_in = 1, audio_out = 1 } } end
function dsp_run (ins, outs, n_samples)
	local pos = Session:transport_sample ()
	local out = outs[1]:array ()
	for s = 1, n_samples do
		out[s] = ((pos + s - 1) % 12000 == 0) and 1.0 or 0.0
	end
end
LUA

cat >"$work/session.lua" <<LUA
local dir, with_plugin = arg[1], arg[2] == "1"
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (dir, "session", 48000)
assert (s, "Ardour made no session")
local t = s:new_audio_track (1, 2, nil, 1, "array", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local clicks = ARDOUR.LuaAPI.new_luaproc (s, "Kestrivox Test Clicks")
assert (not clicks:isnil (), "no click generator")
assert (t:add_processor_by_index (clicks, 0, nil, true) == 0, "the generator was not added")
if with_plugin then
	local p = ARDOUR.LuaAPI.new_plugin (s, "$uri", ARDOUR.PluginType.LV2, "")
	assert (not p:isnil (), "Ardour did not load $uri")
	assert (t:add_processor_by_index (p, 1, nil, true) == 0, "the plug-in was not added to the track")
	assert (ARDOUR.LuaAPI.set_processor_param (p, 0, 0), "Source Direction not set")
	print ("plug-in latency", p:signal_latency ())
	print ("plug-in outputs", p:to_insert ():natural_output_streams ():n_audio ())
end
s:save_state ("", false, false, false, false, false)
close_session ()
LUA

# Debian's Ardour 7.3 tools die now and then on their own ("double free or corruption" from
# ardour7-export in about one run in four, with or without this plug-in: an empty session does it
# too). A run killed by a signal is repeated, up to 5 runs; any other failure counts.
#   retried LOG FRESH COMMAND...   (FRESH: a path removed before each run, or "")
retried() {
  local log="$1" fresh="$2" status
  shift 2
  for attempt in 1 2 3 4 5; do
    status=0
    [ -n "$fresh" ] && rm -rf "$fresh"
    timeout 120 "$@" >"$log" 2>&1 || status=$?
    [ "$status" -eq 0 ] && return 0
    # 124: the time limit; 125 and below: the program's own failure.
    [ "$status" -gt 128 ] || return "$status"
    echo "$1 died with status $status (run $attempt); again" >&2
  done
  return 1
}

# Ardour sets a session's range from its regions; these sessions have none, so
# the range (0 to 2 s) goes into the session file.
range='<Locations><Location id="9999" name="session" start="a0" end="a564480000" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>'
for kind in plain plugin; do
  with=0
  [ "$kind" = plugin ] && with=1
  retried "$work/$kind-session.log" "$work/$kind" ardour7-lua "$work/session.lua" "$work/$kind" "$with" ||
    fail "ardour7-lua could not build the $kind session"
  grep -q "Error" "$work/$kind-session.log" && fail "the $kind session script failed"
  sed -i "s|<Locations/>|$range|" "$work/$kind/session.ardour"
  grep -q IsSessionRange "$work/$kind/session.ardour" || fail "no session range in the $kind session"
  retried "$work/$kind-export.log" "" ardour7-export -b float -o "$work/$kind.wav" "$work/$kind" session ||
    fail "ardour7-export failed on the $kind session"
  sox "$work/$kind.wav" -t f32 "$work/$kind.f32" 2>/dev/null || fail "sox could not read the $kind export"
done
grep -Eqx "plug-in latency[[:space:]]+1536" "$work/plugin-session.log" || fail "Ardour does not read the plug-in's latency as 1536"
grep -Eqx "plug-in outputs[[:space:]]+8" "$work/plugin-session.log" || fail "Ardour does not see eight outputs"
grep -q "Kestrivox" "$work/plugin/session.ardour" || fail "the saved session does not hold the plug-in"

"$python" - "$work/plain.f32" "$work/plugin.f32" <<'PY' || fail "the export does not hold the clicks 1536 samples later"
import sys
import numpy as np
plain = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 2)
plugin = np.fromfile(sys.argv[2], dtype=np.float32).reshape(-1, 2)
assert plain.shape == plugin.shape == (96000, 2), (plain.shape, plugin.shape)
# The clicks of the steady part (the first 12000 samples hold the export's pre-roll).
clicks = [n for n in np.nonzero(np.abs(plain[:, 0]) > 0.1)[0] if 12000 <= n < 96000 - 1536 - 100]
assert len(clicks) >= 5, f"only {len(clicks)} clicks in the plain export"
for n in clicks:
    for c in range(2):
        window = plugin[n + 1536 - 100:n + 1536 + 101, c]
        peak = int(np.argmax(np.abs(window))) - 100
        assert peak == 0 and abs(window[100]) > 0.1, f"click at {n}: channel {c} peaks {peak} samples off 1536"
        rest = np.delete(window, 100)
        assert np.max(np.abs(rest)) < 1e-6, f"click at {n}: channel {c} is not a single sample ({np.max(np.abs(rest)):.3g})"
print(f"{len(clicks)} clicks, each exported 1536 samples later through the plug-in")
PY
