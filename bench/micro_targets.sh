#!/usr/bin/env bash
# The figures of cellpaint_bench that have targets, beside them, in microseconds for one call
# (a pass benchmark runs a batch and counts one item per pass).
#
# usage: bench/micro_targets.sh MICRO_RESULTS   (the console output of cellpaint_bench)
set -uo pipefail

micro=${1:?usage: micro_targets.sh MICRO_RESULTS}
[ -s "$micro" ] || { echo "micro_targets: $micro is empty or missing" >&2; exit 1; }

echo
echo "Micro benchmarks (N = 100), against the targets"
printf '%-34s %12s %12s  %s\n' benchmark figure target met
# name, target in us
rows=("BM_draw_picture 100" "BM_draw_preview -" "BM_pass_with_held_left_button 30"
    "BM_undo_pass 150" "BM_flood_fill_whole_picture 300" "convert_whole_frame/scale:2 300"
    "convert_one_cell/scale:2 -" "BM_startup_to_first_frame -" "BM_save_file_100 1000"
    "BM_open_file_100 1000"
    "BM_history_record_whole_fill 100" "BM_history_undo_whole_fill 100")
for row in "${rows[@]}"; do
    read -r name target <<<"$row"
    us=$(awk -v n="$name" '
        $1 == n {
            t = $2; u = $3
            if (u == "ns") t /= 1000; else if (u == "ms") t *= 1000; else if (u == "s") t *= 1e6
            if (n ~ /pass/) for (i = 1; i <= NF; ++i) if ($i ~ /^items_per_second=/) {
                v = substr($i, 18); m = 1
                if (v ~ /k\/s$/) m = 1e3; else if (v ~ /M\/s$/) m = 1e6; else if (v ~ /G\/s$/) m = 1e9
                sub(/[kMG]?\/s$/, "", v); t = 1e6 / (v * m)
            }
            printf "%.1f", t; exit
        }' "$micro")
    [ -n "$us" ] || continue
    met="-"
    [ "$target" != - ] && met=$(awk -v a="$us" -v b="$target" 'BEGIN { print (a < b) ? "yes" : "NO" }')
    printf '%-34s %9s us %12s  %s\n' "$name" "$us" "$([ "$target" = - ] || echo "< $target us")" "$met"
done
# The history's memory after 1,000 strokes of 10 cells, against its target.
bytes=$(awk '$1 == "BM_history_memory_1000_strokes" {
    for (i = 1; i <= NF; ++i) if ($i ~ /^bytes=/) { v = substr($i, 7); m = 1
        if (v ~ /k$/) m = 1e3; else if (v ~ /M$/) m = 1e6; sub(/[kM]$/, "", v); printf "%.0f", v * m }
}' "$micro")
if [ -n "$bytes" ]; then
    printf '%-34s %9s B  %12s  %s\n' "history after 1000 strokes" "$bytes" "< 1048576 B" \
        "$(awk -v a="$bytes" 'BEGIN { print (a < 1048576) ? "yes" : "NO" }')"
fi
