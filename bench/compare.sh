#!/usr/bin/env bash
# Whole-program figures of cellpaint beside a bare SDL2 window (the limit) and two other pixel
# editors, in one run on a private X server, printed as one table with ratios to the bare window:
# absolute times on a shared machine vary from run to run, ratios much less.
#
# usage: bench/compare.sh BUILD_DIR [MICRO_RESULTS]
#   BUILD_DIR      a build with CELLPAINT_BENCH=ON (cellpaint, bench/bare_window, bench/x_probe)
#   MICRO_RESULTS  the console output of cellpaint_bench, summarised against its targets first
#
# The other editors are installed with apt-get where missing and possible (as root, or through
# sudo without a password); without them, or without network, their rows are left out. Set
# CELLPAINT_BENCH_INSTALL=0 to never install. Every wait is bounded, and the script ends only
# the processes it started.
set -uo pipefail

build=$(cd "${1:?usage: compare.sh BUILD_DIR [MICRO_RESULTS]}" && pwd) || exit 1
micro=${2:-}
cellpaint=$build/cellpaint
bare=$build/bench/bare_window
probe=$build/bench/x_probe

# Screen pixels of cellpaint's layout that the runs aim at.
grid_cell=(200 200)     # a grid cell, for the held button
undo_point=(100 450)    # the undo strip below the grid
colour_15=(633 7)       # the colour bar's last cell

# ---- Micro benchmarks against their targets ----

micro_summary() {
    [ -n "$micro" ] && [ -s "$micro" ] || return 0
    echo
    echo "Micro benchmarks (N = 100), against the targets"
    printf '%-34s %12s %12s  %s\n' benchmark figure target met
    # name, target in us
    local rows=("BM_draw_picture 100" "BM_draw_preview -" "BM_pass_with_held_left_button 30"
        "BM_undo_pass 150" "BM_flood_fill_whole_picture 300" "convert_whole_frame/scale:2 300"
        "convert_one_cell/scale:2 -" "BM_startup_to_first_frame -" "BM_save_file_100 1000"
        "BM_open_file_100 1000")
    local row name target us
    for row in "${rows[@]}"; do
        read -r name target <<<"$row"
        # Time column and unit; a pass benchmark runs a batch and counts one item per pass.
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
        local met="-"
        [ "$target" != - ] && met=$(awk -v a="$us" -v b="$target" 'BEGIN { print (a < b) ? "yes" : "NO" }')
        printf '%-34s %9s us %12s  %s\n' "$name" "$us" "$([ "$target" = - ] || echo "< $target us")" "$met"
    done
}

micro_summary

# ---- The X server and the programs ----

for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "compare: $tool is missing; whole-program figures skipped"; exit 0; }
done
for program in "$cellpaint" "$bare" "$probe"; do
    [ -x "$program" ] || { echo "compare: $program is not built; whole-program figures skipped"; exit 0; }
done

work=$(mktemp -d)
server=
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

install_others() {
    local missing=()
    command -v grafx2 >/dev/null || missing+=(grafx2)
    command -v mtpaint >/dev/null || missing+=(mtpaint)
    [ ${#missing[@]} -eq 0 ] && return
    [ "${CELLPAINT_BENCH_INSTALL:-1}" = 1 ] && command -v apt-get >/dev/null || return
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo -n true 2>/dev/null || return
        as_root=(sudo -n)
    fi
    echo "compare: installing ${missing[*]} for the comparison"
    local install=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y
        --no-install-recommends "${missing[@]}")
    if ! timeout 120 "${install[@]}" </dev/null >"$work/apt.log" 2>&1; then
        timeout 120 "${as_root[@]}" apt-get update </dev/null >>"$work/apt.log" 2>&1 &&
            timeout 120 "${install[@]}" </dev/null >>"$work/apt.log" 2>&1 ||
            echo "compare: could not install ${missing[*]}; their rows are left out"
    fi
}
install_others

# The other editors keep settings and crash backups under the home folder: every start gets
# a fresh one, so none finds traces of the last (which a killed run leaves).
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
fresh_home() {
    rm -rf "$HOME"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
}
fresh_home
cd "$work" || exit 1
export SDL_AUDIODRIVER=dummy

Xvfb -displayfd 9 -screen 0 1600x1200x24 -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "compare: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

# CPU time of a process in nanoseconds, its threads added up.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'
}
now_ns() { date +%s%N; }

# Percent of one core the process used while COMMAND ran.
cpu_during() { # PID COMMAND...
    local pid=$1
    shift
    local c0 t0 c1 t1
    c0=$(cpu_ns "$pid") t0=$(now_ns)
    "$@"
    c1=$(cpu_ns "$pid") t1=$(now_ns)
    awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.1f", 100 * c / t }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

memory_mib() { # PID FIELD
    awk -v f="$2:" '$1 == f { printf "%.1f", $2 / 1024 }' /proc/"$1"/smaps_rollup
}

# Sets window_x, window_y, window_w, window_h of the program's largest window, or fails.
find_window() { # PID
    local ids id area best=0
    for _ in $(seq 50); do
        ids=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null)
        [ -n "$ids" ] && break
        sleep 0.1
    done
    [ -n "$ids" ] || return 1
    for id in $ids; do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        area=$((WIDTH * HEIGHT))
        [ $area -gt $best ] || continue
        best=$area window_x=$X window_y=$Y window_w=$WIDTH window_h=$HEIGHT
    done
}

# Root position of cellpaint's screen pixel (x, y), at the window's scale.
root_of() { # X Y
    local s=$((window_w / 640))
    echo $((window_x + $1 * s + s / 2)) $((window_y + $2 * s + s / 2))
}

rows=()
measure() { # NAME COMMAND...
    local name=$1
    shift
    local start rss pss idle moving click="-" held_grid="-" held_undo="-"
    start=$(grep -v timeout "$work/start-$name" 2>/dev/null | median)
    fresh_home
    "$@" >"$work/out" 2>&1 &
    app=$!
    if ! find_window "$app"; then
        echo "compare: $name showed no window; left out"
        kill "$app" 2>/dev/null
        wait "$app" 2>/dev/null
        app=
        return
    fi
    sleep 3
    rss=$(memory_mib "$app" Rss) pss=$(memory_mib "$app" Pss)
    idle=$(cpu_during "$app" sleep 10)
    moving=$(cpu_during "$app" "$probe" motion "$window_x" "$window_y" "$window_w" "$window_h" 5)
    if [ "$name" = cellpaint ]; then
        # shellcheck disable=SC2046
        held_grid=$(cpu_during "$app" "$probe" hold 1 $(root_of "${grid_cell[@]}") 5)
        # shellcheck disable=SC2046
        held_undo=$(cpu_during "$app" "$probe" hold 1 $(root_of "${undo_point[@]}") 5)
        # shellcheck disable=SC2046
        "$probe" click 1 $(root_of "${colour_15[@]}") >/dev/null
    fi
    local points=() i
    case $name in
    cellpaint | "bare window")
        # Fifteen cells of the 20 x 20 grid, none painted before; the bare window paints the
        # 8 x 8 square under each.
        for i in $(seq 1 15); do
            # shellcheck disable=SC2207
            points+=($(root_of $((20 * i + 10)) $((20 * ((i * 7) % 19) + 10))))
        done
        ;;
    mtPaint* | GrafX2*)
        # Their default brush on their empty canvas, well inside the window's drawing area.
        for i in $(seq 1 15); do
            points+=($((window_x + window_w * (20 + 4 * i) / 100))
                $((window_y + window_h * (30 + (i * 7) % 40) / 100)))
        done
        ;;
    esac
    [ ${#points[@]} -gt 0 ] && click=$("$probe" click 1 "${points[@]}" | grep -v timeout | median)
    kill "$app" 2>/dev/null
    for _ in $(seq 40); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.05
    done
    kill -9 "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    app=
    rows+=("$name|$start|$rss|$pss|$idle|$moving|$click|$held_grid|$held_undo")
}

programs=("bare window|$bare" "cellpaint|$cellpaint")
command -v mtpaint >/dev/null &&
    programs+=("mtPaint $(dpkg-query -W -f='${Version}' mtpaint 2>/dev/null | cut -d- -f1)|mtpaint")
command -v grafx2 >/dev/null &&
    programs+=("GrafX2 $(dpkg-query -W -f='${Version}' grafx2 2>/dev/null | cut -d+ -f1)|grafx2")

# Start times first, the programs taking turns, so a busy spell of the machine falls on all.
for _ in 1 2 3 4 5; do
    for entry in "${programs[@]}"; do
        fresh_home
        "$probe" map-time "${entry#*|}" >>"$work/start-${entry%%|*}" 2>>"$work/errors"
    done
done
for entry in "${programs[@]}"; do
    measure "${entry%%|*}" "${entry#*|}"
done

# ---- The table ----

b_start=- b_rss=- b_pss=- b_idle=- b_moving=- b_click=-
[ "${rows[0]:-}" != "${rows[0]#bare window|}" ] &&
    IFS='|' read -r _ b_start b_rss b_pss b_idle b_moving b_click _ <<<"${rows[0]}"
# A figure with its ratio to the bare window's; differences where a ratio of tiny numbers says
# little (memory, idle CPU).
with_ratio() { # VALUE BARE
    awk -v v="$1" -v b="$2" 'BEGIN {
        if (v == "-" || v == "") { print "-"; exit }
        if (b == "-" || b == "" || b + 0 == 0) { print v; exit }
        printf "%s (%.2fx)", v, v / b }'
}
with_difference() { # VALUE BARE
    awk -v v="$1" -v b="$2" 'BEGIN {
        if (v == "-" || v == "") { print "-"; exit }
        if (b == "-" || b == "") { print v; exit }
        printf "%s (%+.1f)", v, v - b }'
}

echo
echo "Whole programs: Xvfb 1600 x 1200, no GPU; ratios (x) and differences (+) to the bare window"
format='%-22s %-16s %-15s %-15s %-13s %-15s %-16s\n'
printf "$format" program "start to window" "resident MiB" "proportional" "idle CPU %" \
    "motion CPU %" "click to visible"
printf "$format" "" "ms, median of 5" "after 3 s" "MiB" "over 10 s" "over 5 s" "ms, median of 15"
for row in "${rows[@]}"; do
    IFS='|' read -r name start rss pss idle moving click held_grid held_undo <<<"$row"
    printf "$format" "$name" "$(with_ratio "$start" "$b_start")" "$(with_difference "$rss" "$b_rss")" \
        "$(with_difference "$pss" "$b_pss")" "$(with_difference "$idle" "$b_idle")" \
        "$(with_ratio "$moving" "$b_moving")" "$(with_ratio "$click" "$b_click")"
    if [ "$name" = cellpaint ]; then
        cellpaint_held="cellpaint, left button held still for 5 s: on the grid $held_grid% of a core (target < 3), on the undo strip $held_undo% (target < 5)"
    fi
done
echo "Targets: start <= 1.1x, resident <= +2 MiB, idle <= +0.5, motion <= 2x, click <= 1x of the bare window"
[ -n "${cellpaint_held:-}" ] && echo "$cellpaint_held"
exit 0
