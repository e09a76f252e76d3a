#!/bin/sh
# The main job: sets up the machine, builds, and runs kerva_castprobe on the
# demo game in an automated run that leaves its final picture as castprobe.png.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
"$ROOT/scripts/setup.sh"
cd "$ROOT"
FRAMES=${KR_RUN_FRAMES:-60}
rm -f castprobe.png
# The demo cast: a click at frame 30 with the mouse 100 cells right of the
# player and 18 below, so the spark meets the hall's floor ahead of it.
export KR_CLICKAT="${KR_CLICKAT:-30}"
export KR_MOUSE="${KR_MOUSE:-940:417}"
# Castprobe's debug mode makes a wand of a spark and an ember at frame 30, in
# place of its empty test wand; it reaches the hand after the cast.
export KR_MAKERTEST="${KR_MAKERTEST:-KR_SPARK,KR_EMBER|}"
# The demo player's save profile (flags, orbs, statistics, bones, the enabled
# mods) stands where the per-user data folder would hold it.
export XDG_DATA_HOME="${XDG_DATA_HOME:-$ROOT/testdata/profile}"
set -- build/bin/kerva_castprobe build/game/data/data.wak --frames "$FRAMES" --shot "$ROOT/castprobe.png"
status=0
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 2600x1500x24" "$@" || status=$?
else
    "$@" || status=$?
fi
if [ "$status" -ne 0 ]; then
    echo "run.sh: kerva_castprobe ended with exit code $status" >&2
    exit "$status"
fi
if [ -f castprobe.png ]; then
    echo "run.sh: final picture written to castprobe.png"
else
    echo "run.sh: the engine ran as far as it goes today and wrote no picture"
fi
