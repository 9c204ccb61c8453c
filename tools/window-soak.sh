#!/usr/bin/env bash
# Drives the real program in a private X server with random input for a while and watches its
# memory: pointer motion, clicks and held buttons over every part of the screen, the menu and
# its items, keys (Esc, Enter, editing keys, F1 held) and typed answers, names included. It fails
# if the program ends before its time, if its resident size grows by more than 1 MiB after the
# warm-up, or if it does not end with status 0 on the termination signal that closes the run (a
# sanitizer build fails there on a leak).
# usage: window-soak.sh [PROGRAM] [SECONDS] [WARM_UP_SECONDS]
# The program runs in a temporary working folder, so everything it saves stays there; names
# typed never climb out of it. Ctrl+End, Ctrl+C and the menu's Exit are never used, and New
# only with the answer n: the run lasts. DISPLAY_RANGE (200-299) gives the display numbers to
# pick a free one from; RSS_LIMIT_KIB (1024) the growth allowed, which a sanitizer build needs
# far larger. A failing run keeps its output, its last rounds of actions and the screenshots
# taken after them in SOAK_FAILURES (window-soak-failure/ beside the program).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/cellpaint}")
seconds=${2:-300}
warm_up=${3:-30}
range=${DISPLAY_RANGE:-200-299}
limit_kib=${RSS_LIMIT_KIB:-1024}
failures=${SOAK_FAILURES:-$(dirname "$program")/window-soak-failure}
kept_rounds=3

for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "$tool is missing"; exit 1; }
done
[ -x "$program" ] || { echo "no program at $program"; exit 1; }
# Screenshots only where ImageMagick is there to take them.
shots=
command -v import >/dev/null && shots=1

work=$(mktemp -d)
mkdir "$work/seen"
server=
app=
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then
        [ -n "$shots" ] && [ -n "$server" ] && import -window root "$work/seen/at-failure.png" 2>/dev/null
        rm -rf "$failures" && mkdir -p "$failures"
        cp "$work"/seen/* "$work"/out "$work"/err "$work"/xvfb.log "$work"/xdotool.log "$failures"/ 2>/dev/null
        echo "kept the output, the last rounds and their screenshots in $failures"
    fi
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A display number of the range no server holds.
display=
for n in $(seq "${range%-*}" "${range#*-}"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free display in $range"; exit 1; }
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" &
server=$!
export DISPLAY=":$display"
for _ in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done

mkdir -p "$work/files/d"
cd "$work/files" || exit 1
# Kept pictures stay in the run's folder, wherever they land.
export XDG_STATE_HOME="$work/state" TMPDIR="$work"
"$program" >"$work/out" 2>"$work/err" &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'cellpaint$' | head -n1)
[ -n "$window" ] || { echo "no window appeared"; cat "$work/err"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
origin_x=$X origin_y=$Y scale=$((WIDTH / 640))
[ "$scale" -ge 1 ] || scale=1
xdotool windowfocus --sync "$window"

pick() { # WORDS...: one of them
    local words=("$@")
    echo "${words[RANDOM % ${#words[@]}]}"
}
# Window coordinates of screen point (x, y).
at() { echo "$((origin_x + $1 * scale)) $((origin_y + $2 * scale))"; }
anywhere() { at $((RANDOM % 640)) $((RANDOM % 480)); }
in_grid() { at $((1 + RANDOM % 399)) $((1 + RANDOM % 399)); }
# Where a click may land: anywhere but on New and Exit of the menu, which may be open.
new_top=205 exit_top=285
clickable() {
    local x y
    while :; do
        x=$((RANDOM % 640)) y=$((RANDOM % 480))
        if [ "$x" -le 420 ] || [ "$x" -ge 620 ]; then break; fi
        if { [ "$y" -le $new_top ] || [ "$y" -ge $((new_top + 16)) ]; } &&
            { [ "$y" -le $exit_top ] || [ "$y" -ge $((exit_top + 16)) ]; }; then break; fi
    done
    at "$x" "$y"
}

answers=(y n Y N x "" qpx get qpx a b pic d/x D/X d/ x.y toolong12 0 1 7 15 16 -1 63 2 10 20 25 100 abc)
# A menu item other than Exit, which ends the run whatever the answer, and New, which has an
# action of its own; each item answers strictly inside its 17 rows, the first at 141.
items=(0 1 2 3 5 6 7 8)
menu_item() { at $((425 + RANDOM % 190)) $((143 + 16 * items[RANDOM % ${#items[@]}] + RANDOM % 13)); }

names=(a b pic d/x D/X d/)

# Keys that type TEXT and end it with Enter. (xdotool's type would take every later word of
# the command line as text.)
typed() { # TEXT
    local text=$1 keys="" c n
    for ((n = 0; n < ${#text}; n++)); do
        c=${text:n:1}
        case $c in
        /) keys+=" slash" ;;
        .) keys+=" period" ;;
        -) keys+=" minus" ;;
        " ") keys+=" space" ;;
        *) keys+=" $c" ;;
        esac
    done
    echo "key --delay 5$keys Return"
}
open_menu="mousemove $(at 500 133) click 1 sleep 1.1"

# One action of kind 0..99; each kind has a share of the hundred.
action() {
    local kind=$1 buttons
    if [ "$kind" -lt 20 ]; then
        echo "mousemove $(anywhere)"
    elif [ "$kind" -lt 40 ]; then
        buttons=$(pick 1 1 3)
        echo "mousemove $(in_grid) mousedown $buttons"
        for _ in $(seq $((RANDOM % 6))); do echo "mousemove $(in_grid) sleep 0.01"; done
        echo "mouseup $buttons"
    elif [ "$kind" -lt 50 ]; then
        echo "mousemove $(clickable) click $(pick 1 1 3)"
    elif [ "$kind" -lt 60 ]; then
        echo "$open_menu mousemove $(menu_item) click 1"
    elif [ "$kind" -lt 64 ]; then
        # A held item repeats its command: each answer brings its question back.
        echo "$open_menu mousemove $(menu_item) mousedown 1"
        echo "sleep 0.3 $(typed "$(pick "${answers[@]}")") mouseup 1"
    elif [ "$kind" -lt 69 ]; then
        echo "$open_menu mousemove $(at 500 181) click 1 sleep 0.2 $(typed y) sleep 0.1"
        echo "$(typed "$(pick "${names[@]}")")"
    elif [ "$kind" -lt 72 ]; then
        echo "$open_menu mousemove $(at 500 229) click 1 sleep 0.2 $(typed qpx)"
        echo "sleep 0.1 $(typed "$(pick "${names[@]}")")"
    elif [ "$kind" -lt 74 ]; then
        # New, its picture not saved, then the editing loop's Esc.
        echo "$open_menu mousemove $(at 500 $((new_top + 8))) click 1 sleep 0.2 $(typed n)"
        echo "sleep 0.1 key Escape"
    elif [ "$kind" -lt 85 ]; then
        typed "$(pick "${answers[@]}")"
    elif [ "$kind" -lt 97 ]; then
        echo "key $(pick Escape Return BackSpace Delete Left Right Home End Insert Tab y n 5 slash period)"
    else
        echo "keydown F1 sleep 0.1 keyup F1"
    fi
}

# One xdotool command line of random actions. The first has one of every kind and a refused
# size, whose beep opens the sound device, so that what the program sets up on first use (the
# sound libraries, the list of controls) is set up within the warm-up.
first_round=1
actions() {
    local kind
    if [ $first_round = 1 ]; then
        first_round=0
        for kind in 0 20 40 50 60 64 69 72 74 85 97; do action $kind; done
        echo "key Escape sleep 1.1 $open_menu mousemove $(at 500 245) click 1 sleep 0.2"
        echo "$(typed 3) sleep 0.5 $(typed 20) key Escape sleep 1.1"
        return
    fi
    for _ in $(seq 20); do action $((RANDOM % 100)); done
}

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$app/status" 2>/dev/null; }

start=$SECONDS
baseline=
low=
high=
rounds=0
echo "window soak: $seconds s on display :$display, warm-up $warm_up s"
while [ $((SECONDS - start)) -lt "$seconds" ]; do
    # Made in this shell, not a subshell, so the first round is made once.
    actions >"$work/round"
    # shellcheck disable=SC2046 # the actions are words for xdotool
    xdotool $(tr '\n' ' ' <"$work/round") 2>>"$work/xdotool.log"
    rounds=$((rounds + 1))
    # What the last rounds did and showed, for a failure to keep.
    mv "$work/round" "$work/seen/round-$rounds.txt"
    [ -n "$shots" ] && import -window root "$work/seen/after-round-$rounds.png" 2>/dev/null
    rm -f "$work/seen/round-$((rounds - kept_rounds)).txt" "$work/seen/after-round-$((rounds - kept_rounds)).png"
    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app"
        echo "FAIL: the program ended (status $?) after $((SECONDS - start)) s"
        grep -v ^ALSA "$work/err" | tail -n 20
        app=
        exit 1
    fi
    rss=$(rss_kib)
    if [ -z "$baseline" ] && [ $((SECONDS - start)) -ge "$warm_up" ]; then
        baseline=$rss low=$rss high=$rss
        echo "after warm-up: RSS $baseline KiB"
        next_note=$((SECONDS + 30))
    elif [ -n "$baseline" ]; then
        [ "$rss" -lt "$low" ] && low=$rss
        [ "$rss" -gt "$high" ] && high=$rss
        if [ $SECONDS -ge "$next_note" ]; then
            echo "at $((SECONDS - start)) s: RSS $rss KiB"
            next_note=$((SECONDS + 30))
        fi
    fi
done
# A termination signal ends the program with status 0 whatever question waits; a sanitizer
# build reports its leaks then.
end_rss=$(rss_kib)
kill -TERM "$app"
for _ in $(seq 400); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app" 2>/dev/null; then echo "FAIL: SIGTERM did not end the program"; exit 1; fi
wait "$app"
status=$?
app=
if [ $status != 0 ]; then
    echo "FAIL: the program ended with status $status"
    grep -v ^ALSA "$work/err" | tail -n 40
    exit 1
fi
saved=$(find "$work/files" -name '*.qpx' | wc -l)
echo "$rounds rounds of actions, $saved pictures saved; RSS after warm-up $baseline KiB, then $low..$high KiB, at the end $end_rss KiB"
if [ -z "$baseline" ]; then echo "FAIL: the run ended before the warm-up did"; exit 1; fi
if [ $((high - baseline)) -gt $limit_kib ]; then
    echo "FAIL: RSS grew by $((high - baseline)) KiB after the warm-up"
    exit 1
fi
echo "pass: RSS grew by $((high - baseline)) KiB at most"
