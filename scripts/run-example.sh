#!/usr/bin/env bash
# Sets up, builds, and calibrates the bundled example task in batch mode,
# then shows its results file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target quorimc quorimw
task=${1:-hcl_naoh}
work=$(mktemp -d)
cp "$root/examples/$task.tid" "$work/"
cd "$work"
"$root/build/programs/quorimc" "$task" -
echo
echo "Results in $work:"
ls "$work"
[ -f "$task.res" ] && cat "$task.res"
