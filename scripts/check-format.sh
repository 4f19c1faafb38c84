#!/usr/bin/env bash
# Checks that every C and C++ source of the project is formatted as
# .clang-format says; lists the files that are not and fails if any.
# Usage: scripts/check-format.sh (run clang-format -i on a listed file to mend it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
status=0
for file in "${sources[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file"
    status=1
  fi
done
exit $status
