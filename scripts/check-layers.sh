#!/usr/bin/env bash
# Checks that every include of our own headers points down the layering:
# programs -> startup -> run/window -> run -> {model, odrpack, kit, textio}
# -> files, the four middle folders using none of one another and files none
# of ours; the batch road (run/ outside run/window/) never uses the windows;
# odrpack's internals used only inside odrpack/ and its tests; inside run/,
# the records that RunContext gathers below run_context.h, which uses them
# alone, and the rest of run/ above it; inside kit/, the screen over the plot
# state machine over the devices over the page model over the support files.
# Lists each offending include and fails if any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A allowed=(
  [textio]="textio"
  [model]="model"
  [files]="files"
  [odrpack]="odrpack files"
  [kit]="kit files"
  [run]="run model odrpack kit textio files"
  [startup]="startup run model odrpack kit textio files"
  [programs]="programs startup run model odrpack kit textio files"
  [kit/support]="kit/support"
  [kit/page]="kit/page kit/support"
  [kit/devices]="kit/devices kit/page kit/support"
  [kit/plot]="kit/plot kit/devices kit/page kit/support"
  [kit/screen]="kit/screen kit/plot kit/devices kit/page kit/support"
)

# The files of run/ below run_context.h (each header with its source file).
run_records=" run/fit_records run/run_settings run/task_files run/titration_data "
is_run_record() { [[ $run_records == *" ${1%.*} "* ]]; }

status=0
while IFS= read -r line; do
  file=${line%%:*}
  target=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
  from=${file%%/*}
  to=${target%%/*}
  bad=""
  if [[ $target == *..* ]]; then
    bad="relative path"
  elif [[ $target == odrpack/internal/* && $from != odrpack && $file != tests/odrpack/* ]]; then
    bad="odrpack's internals"
  elif [[ -n ${allowed[$from]:-} && -d $to && " ${allowed[$from]} " != *" $to "* ]]; then
    bad="$from may not use $to"
  elif [[ $file == run/* && $file != run/window/* && $target == run/window/* ]]; then
    bad="the batch road may not use run/window"
  elif [[ $target == run/* ]] && { is_run_record "$file" || [[ $file == run/run_context.h ]]; } &&
    ! is_run_record "$target"; then
    bad="$file lies below $target"
  elif [[ $file == kit/*/* && $target == kit/* ]]; then
    kit_from=$(cut -d/ -f1-2 <<<"$file")
    kit_to=$(cut -d/ -f1-2 <<<"$target")
    if [[ " ${allowed[$kit_from]:-} " != *" $kit_to "* ]]; then bad="$kit_from may not use $kit_to"; fi
  fi
  if [[ -n $bad ]]; then
    echo "$file: #include \"$target\" ($bad)"
    status=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
  --include='*.h' --include='*.cpp' \
  files textio model odrpack kit run startup programs bench tests examples)
exit $status
