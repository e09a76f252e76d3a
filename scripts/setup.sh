#!/bin/sh
# Installs the Debian packages the project builds and runs with (idempotent),
# then configures and builds into build/. Sourced by run.sh and test.sh.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PKGS=$(grep -v '^#' "$ROOT/scripts/packages.txt" | tr '\n' ' ')
MISSING=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || MISSING="$MISSING $p"
done
if [ -n "$MISSING" ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    echo "setup: installing$MISSING"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $MISSING
fi
BUILD_TYPE=${KR_BUILD_TYPE:-RelWithDebInfo}
# KR_WARNINGS_AS_ERRORS=ON (as .ci/run sets it) makes every compiler warning an error; unset, the
# build folder keeps what it was configured with, so run.sh after a CI run rebuilds nothing.
set -- -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
[ -n "${KR_WARNINGS_AS_ERRORS:-}" ] && set -- "$@" -DKR_WARNINGS_AS_ERRORS="$KR_WARNINGS_AS_ERRORS"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja "$@" >/dev/null
cmake --build "$ROOT/build"
# The driver's shader cache (the user's own) gets every kernel the engine builds, so the first run starts as fast
# as any later one; the stamp skips this while the kernels and the driver stay the same.
"$ROOT/build/bin/kr_warmkernels" "$ROOT/build/bin" --stamp "$ROOT/build/kernel_cache.stamp" >/dev/null ||
    echo "setup: the shader cache was not filled; the first run compiles the kernels" >&2
# The installation's GIF signing key beside the built program, made once from
# the system's random source and readable by the owner only; never printed.
"$ROOT/build/bin/kr_gifkey" "$ROOT/build/bin/save/gif_signing_key.txt" >/dev/null
