#!/usr/bin/env bash
# Fuzzes the task-input reader with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer for a bounded time (seconds, default 120).
# Any crash, hang, sanitizer report or broken promise of a read stops it with
# a failing status and leaves the input that caused it in the work directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
work=${FUZZ_WORK_DIR:-$root/build-fuzz/task-input}
mkdir -p "$work/corpus"

clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Wall -Wextra -Werror -I"$root" \
  "$root/tests/fuzz/task_input_fuzz.cpp" "$root/run/task_input.cpp" \
  "$root"/textio/*.cpp "$root/model/parameter_table.cpp" \
  -o "$work/task_input_fuzz"

cp "$root"/tests/fuzz/task_input_seeds/* "$work/corpus/"
for f in "$root"/examples/*.tid; do
  [ -e "$f" ] && cp "$f" "$work/corpus/"
done

cd "$work"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ./task_input_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=8192 \
  -dict="$root/tests/fuzz/task_input.dict" -print_final_stats=1 corpus
