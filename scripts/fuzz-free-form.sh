#!/usr/bin/env bash
# Builds the free-form reader's libFuzzer target with clang and runs it for a
# bounded time.  Usage: scripts/fuzz-free-form.sh [seconds] (default 60).
# The build and the corpus go to $QUORIM_FUZZ_DIR (default /tmp/quorim-fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
work=${QUORIM_FUZZ_DIR:-${TMPDIR:-/tmp}/quorim-fuzz}
mkdir -p "$work/corpus"

clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "$root/tests/fuzz/free_form_reader_fuzz.cpp" "$root"/textio/*.cpp \
  -o "$work/free_form_reader_fuzz"

# Seeds: records of the settings file and the task input.
seed() { printf '%s' "$2" >"$work/corpus/seed_$1"; }
seed data $'\x00''5.0 212.3 0.5 /\n1,,3\n3*1.0\n2* 7\n-1.0 /\r\n'
seed flags $'\x01''14.0 1\n1 -2147483648\n2*0\n'
seed logical $'\x02''T 0 .F.\n.TRUE. 1.5e-3 f\n'
seed text $'\x03''"my editor.exe" x\n'"'it''s'"' /\n'
seed mixed $'\x04''1.5d3 abc 7 T\n\n\n+.5 "q" 2 .t.\n'
seed reals $'\x07''1.5E+04\n.5\n-1.\n1.5-3\ninf\nnan(1)\n'

"$work/free_form_reader_fuzz" -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix="$work/" "$work/corpus"
