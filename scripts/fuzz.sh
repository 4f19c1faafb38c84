#!/usr/bin/env bash
# Builds one libFuzzer target of the input readers with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it for a bounded
# time.  Any crash, hang, sanitizer report or broken promise of a read stops
# it with a failing status and leaves the input that caused it in the work
# directory.
# Usage: scripts/fuzz.sh free-form|task-input|settings [seconds] (default 60).
# The builds and corpora go to $QUORIM_FUZZ_DIR (default build-fuzz/);
# $QUORIM_FUZZ_SEED fixes the fuzzer's random seed (default: a new one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?free-form, task-input or settings}
seconds=${2:-60}
work=${QUORIM_FUZZ_DIR:-$root/build-fuzz}/$target
fuzz=$root/tests/fuzz
options=()
case $target in
  free-form)
    sources=("$fuzz/free_form_reader_fuzz.cpp")
    seeds=("$fuzz"/free_form_seeds/*)
    options=(-max_len=4096)
    ;;
  task-input)
    sources=("$fuzz/task_input_fuzz.cpp" "$root/run/task_input.cpp" "$root/run/task_files.cpp"
      "$root/model/parameter_table.cpp")
    seeds=("$fuzz"/task_input_seeds/* "$root"/examples/*.tid)
    options=(-max_len=8192 -dict="$fuzz/task_input.dict")
    ;;
  settings)
    sources=("$fuzz/settings_fuzz.cpp" "$root/run/run_settings.cpp"
      "$root/startup/startup_settings.cpp")
    seeds=("$fuzz"/settings_seeds/* "$root/examples/quorim.cfg")
    options=(-max_len=4096)
    ;;
  *)
    echo "unknown fuzz target: $target" >&2
    exit 2
    ;;
esac

mkdir -p "$work/corpus"
clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Wall -Wextra -Werror -DQUORIM_VERSION_LINE='"Quorim (fuzzing)"' -I"$root" "${sources[@]}" "$root"/textio/*.cpp -o "$work/fuzz"
cp "${seeds[@]}" "$work/corpus/"

cd "$work"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ./fuzz -seed="${QUORIM_FUZZ_SEED:-0}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "${options[@]}" \
  -print_final_stats=1 -artifact_prefix="$work/" corpus
