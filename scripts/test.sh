#!/usr/bin/env bash
# Sets up, builds and runs every test.  When there is no display, a private
# Xvfb is started for the window tests.
# Usage: scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$build" "$@"

# Window tests need an X server.
# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
