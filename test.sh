#!/bin/sh
# Sets up the machine, builds, and runs every test.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
"$ROOT/scripts/setup.sh"
cd "$ROOT/build"
JOBS=$(nproc)
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 2600x1500x24" ctest --output-on-failure -j "$JOBS"
fi
exec ctest --output-on-failure -j "$JOBS"
