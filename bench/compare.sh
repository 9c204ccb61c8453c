#!/usr/bin/env bash
# Whole-program figures of cellpaint beside a bare SDL2 window (the limit) and two other pixel
# editors, in one run on a private X server, printed as one table with ratios to the bare window:
# absolute times on a shared machine vary from run to run, ratios much less.
#
# usage: bench/compare.sh BUILD_DIR
#   BUILD_DIR  a build with CELLPAINT_BENCH=ON (cellpaint, bench/bare_window, bench/x_probe)
#
# The other editors are installed with apt-get where missing and possible (as root, or through
# sudo without a password); without them, or without network, their rows are left out. Set
# CELLPAINT_BENCH_INSTALL=0 to never install. The X server takes the first free display of
# CELLPAINT_BENCH_DISPLAYS (300-399). Every wait is bounded, and the script ends only the
# processes it started.
set -uo pipefail

build=$(cd "${1:?usage: compare.sh BUILD_DIR}" && pwd) || exit 1
cellpaint=$build/cellpaint
bare=$build/bench/bare_window
probe=$build/bench/x_probe
displays=${CELLPAINT_BENCH_DISPLAYS:-300-399}

# Screen pixels of cellpaint's layout that the runs aim at.
grid_cell=(200 200)     # a grid cell, for the held button
undo_point=(100 450)    # the undo strip below the grid
colour_15=(633 7)       # the colour bar's last cell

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
# Ends one started process: asked first, then for certain after two seconds.
end_process() { # PID
    kill "$1" 2>/dev/null
    for _ in $(seq 40); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
cleanup() {
    [ -n "$app" ] && end_process "$app"
    [ -n "$server" ] && end_process "$server"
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

# The first display of the range that no other server holds. A display is taken when Xvfb
# finds its lock; a server that did start answers on its socket within a few seconds.
start_server() {
    local n
    for n in $(seq "${displays%-*}" "${displays#*-}"); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        server=$!
        for _ in $(seq 100); do
            kill -0 "$server" 2>/dev/null || break
            if [ -S "/tmp/.X11-unix/X$n" ] &&
                DISPLAY=":$n" timeout 2 xdotool getmouselocation >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.05
        done
        end_process "$server"
        server=
    done
    return 1
}
start_server || { echo "compare: no Xvfb started on the displays $displays"; cat "$work/xvfb.log"; exit 1; }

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
        end_process "$app"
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
    end_process "$app"
    app=
    rows+=("$name|$start|$rss|$pss|$idle|$moving|$click|$held_grid|$held_undo")
}

programs=("bare window|$bare" "cellpaint|$cellpaint")
command -v mtpaint >/dev/null &&
    programs+=("mtPaint $(dpkg-query -W -f='${Version}' mtpaint 2>/dev/null | cut -d- -f1)|mtpaint")
command -v grafx2 >/dev/null &&
    programs+=("GrafX2 $(dpkg-query -W -f='${Version}' grafx2 2>/dev/null | cut -d+ -f1)|grafx2")

# Start times first, the programs taking turns, so a busy spell of the machine falls on all.
# Round 0 only warms the caches: the first start after a build or an install reads from disk.
for round in 0 1 2 3 4 5; do
    for entry in "${programs[@]}"; do
        fresh_home
        out=$work/start-${entry%%|*}
        [ "$round" = 0 ] && out=/dev/null
        "$probe" map-time "${entry#*|}" >>"$out" 2>>"$work/errors"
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
echo "Xvfb 1600 x 1200, no GPU; ratios (x) and differences (+) to the bare window"
format='%-14s %-16s %-14s %-14s %-12s %-14s %-16s %-10s %-10s\n'
printf "$format" program "start to window" "resident MiB" "proportional" "idle CPU %" \
    "motion CPU %" "click to visible" "held CPU %" "held CPU %"
printf "$format" "" "ms, median of 5" "after 3 s" "MiB" "over 10 s" "over 5 s" "ms, median of 15" \
    "on grid" "on undo"
for row in "${rows[@]}"; do
    IFS='|' read -r name start rss pss idle moving click held_grid held_undo <<<"$row"
    printf "$format" "$name" "$(with_ratio "$start" "$b_start")" "$(with_difference "$rss" "$b_rss")" \
        "$(with_difference "$pss" "$b_pss")" "$(with_difference "$idle" "$b_idle")" \
        "$(with_ratio "$moving" "$b_moving")" "$(with_ratio "$click" "$b_click")" "$held_grid" \
        "$held_undo"
done
echo "Targets for cellpaint: start <= 1.1x, resident <= +2 MiB, idle <= +0.5, motion <= 2x and"
echo "click <= 1x of the bare window; the left button held still for 5 s < 3 on the grid, < 5 on undo"
exit 0
