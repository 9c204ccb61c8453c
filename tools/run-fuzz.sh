#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, starting from its kept inputs.
# usage: run-fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]
# New inputs go to BUILD_DIR/fuzz-corpus/TARGET, anything that breaks a target to
# BUILD_DIR/fuzz-findings/TARGET-*; copy a finding into tests/fuzz/TARGET/ once it is fixed, so
# the ordinary tests replay it. Exits 1 if any target found something.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=${2:-60}
targets=(number_reader text_field line_editor code_page program picture_files png_import png_reader
    options)

mkdir -p "$build/fuzz-findings"
failed=()
summary=()
for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    log="$build/fuzz-findings/$target.log"
    echo "== $target: $seconds s"
    # Lines of the questions and command lines are short; whole-program scripts and images need
    # room, and picture files the largest picture and a little past it.
    max_len=256
    case $target in program | png_import | png_reader) max_len=4096 ;; picture_files) max_len=20100 ;; esac
    "$build/tests/fuzz/fuzz_$target" "$corpus" "$root/tests/fuzz/$target" \
        -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$target-" >"$log" 2>&1
    status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
    summary+=("$target: ${runs:-?} executions, exit $status")
    if [ $status -ne 0 ]; then
        failed+=("$target")
        tail -n 40 "$log"
    fi
done
printf '%s\n' "${summary[@]}"
[ ${#failed[@]} -eq 0 ] || { echo "findings in: ${failed[*]} (see $build/fuzz-findings)"; exit 1; }
