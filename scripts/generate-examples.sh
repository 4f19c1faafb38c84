#!/usr/bin/env bash
# Regenerates the example task inputs in examples/ from the titration model
# (seeded noise, so the files come out the same every time).
# Usage: scripts/generate-examples.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quorim_model
g++ -std=c++20 -O2 -Wall -Wextra -Werror -I"$root" \
  "$root/examples/generate/generate_examples.cpp" "$build/model/libquorim_model.a" \
  -o "$build/generate_examples"
"$build/generate_examples" "$root/examples"
