#!/usr/bin/env bash
# Runs the real program in a private X server and checks what it shows and how it ends.
# usage: window_test.sh CASE PROGRAM SEND_CLOSE X_ERRORS SEND_DROP
# Exits 77 (skipped) only when no X server program is installed.
#
# Nothing here waits a fixed time: every step waits for what it checks (a pixel, a text cell,
# the program's end) for up to $patience seconds, so a loaded machine only makes a run slower.
# When a case fails, its last screenshot and the program's output are kept in
# $CELLPAINT_WINDOW_FAILURES/CASE (by default window-failures/ in the current folder).
set -uo pipefail

case_name=$1
program=$2
send_close=$3
x_errors=$4
send_drop=$5
skip=77
patience=20

command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit $skip; }
for tool in xdotool import convert od; do
    command -v $tool >/dev/null || { echo "$tool is missing"; exit 1; }
done

failure_dir="${CELLPAINT_WINDOW_FAILURES:-$PWD/window-failures}/$case_name"
rm -rf "$failure_dir"
work=$(mktemp -d)
# Pictures kept at an abrupt end go here, never into the user's own state directory, nor
# into the temporary directory where that cannot take them.
export XDG_STATE_HOME="$work/state" TMPDIR="$work"
server=
app=
failures=0
checks=0
cleanup() {
    local status=$?
    if [ "$status" != 0 ] && [ "$status" != $skip ]; then
        # What the screen showed last, and what the program said.
        [ -n "$server" ] && import -window root "$work/at-failure.png" 2>/dev/null
        mkdir -p "$failure_dir"
        cp "$work"/*.png "$work"/out "$work"/err "$work"/xvfb.log "$failure_dir"/ 2>/dev/null
        echo "kept the screenshots and output in $failure_dir"
    fi
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Checks retry until the deadline of the step they follow; once it has passed they look once.
deadline=0
step() { deadline=$((SECONDS + patience)); }
in_time() { [ $SECONDS -lt $deadline ]; }

start_server() { # WIDTHxHEIGHT
    Xvfb -displayfd 9 -screen 0 "$1x24" -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
    server=$!
    step
    until [ -s "$work/display" ] || ! in_time; do sleep 0.05; done
    [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
}

start_program() {
    "$program" "$@" >"$work/out" 2>"$work/err" &
    app=$!
    find_window
}

# Waits for the window of the program started last and sets its origin.
find_window() {
    window=$(timeout $patience xdotool search --sync --onlyvisible --name 'cellpaint$' | head -n1)
    [ -n "$window" ] || { echo "no window appeared"; cat "$work/err"; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$window")"
    origin_x=$X origin_y=$Y
    # Keys go to the window from the first on, wherever the pointer is.
    xdotool windowfocus --sync "$window"
}

# Waits for the program to end and sets status to its exit status, or to "timeout".
wait_for_end() {
    status=timeout
    step
    while in_time; do
        if ! kill -0 "$app" 2>/dev/null; then
            wait "$app"
            status=$?
            app=
            return
        fi
        sleep 0.05
    done
}

said() { grep -v ^ALSA "$work/err" | head -5; }

shoot() {
    import -window root "$work/shot.png" && convert "$work/shot.png" "$work/shot.rgb"
    shot_width=$(identify -format %w "$work/shot.png")
}

# Colour of screen pixel (x, y) at the window's scale, as "r g b".
pixel_at() {
    local wx=$((origin_x + $1 * scale)) wy=$((origin_y + $2 * scale))
    od -An -tu1 -j $(((wy * shot_width + wx) * 3)) -N3 "$work/shot.rgb" | xargs
}

# Default palette, packed 65536 x blue + 256 x green + red with 6-bit components.
palette=(0 2624005 340485 3289600 50 3276850 660510 3289650 1644825 3932160 15360 3947520 60 3276850 15420 4144959)
# The same 16 values as a picture file's last 64 bytes, for printf.
default_palette_bytes='\x00\x00\x00\x00\x14\x28\x20\x4A\xA0\x40\xA6\x48\x00\xC8\x48\x4A'
default_palette_bytes+='\x00\x00\x48\x42\xC8\x00\x48\x4A\xE0\x41\x21\x49\xC8\xC8\x48\x4A'
default_palette_bytes+='\xC8\xC8\xC8\x49\x00\x00\x70\x4A\x00\x00\x70\x46\x00\xF0\x70\x4A'
default_palette_bytes+='\x00\x00\x70\x42\xC8\x00\x48\x4A\x00\xF0\x70\x46\xFC\xFC\x7C\x4A'
widen() { echo $((($1 << 2) | ($1 >> 4))); }
rgb_of() {
    # The list of controls' background, which no palette entry has.
    [ "$1" = help ] && { echo "20 33 61"; return; }
    local v=${palette[$1]}
    echo "$(widen $((v & 255))) $(widen $(((v >> 8) & 255))) $(widen $((v >> 16)))"
}

# Checks a pixel of the last screenshot, shooting again until the step's deadline while the
# program may not have drawn yet.
expect() { # LABEL X Y COLOUR_INDEX
    checks=$((checks + 1))
    local got want
    want=$(rgb_of "$4")
    got=$(pixel_at "$2" "$3")
    while [ "$got" != "$want" ] && in_time; do
        sleep 0.05
        shoot
        got=$(pixel_at "$2" "$3")
    done
    [ "$got" = "$want" ] || fail "$1 at ($2,$3): got ($got), want colour $4 ($want)"
}

# A fresh screenshot once pixel (x, y) shows the colour, within the step's time.
await() { # LABEL X Y COLOUR_INDEX
    shoot
    expect "$@"
}

start_screen_checks() {
    local k
    for k in $(seq 0 20 400); do
        expect "vertical grid line" "$k" 10 15
        expect "horizontal grid line" 10 "$k" 15
    done
    expect "empty cell" 10 10 0
    expect "empty cell" 390 390 0
    for k in $(seq 0 15); do expect "colour bar cell $k" $((408 + 15 * k)) 7 "$k"; done
    for p in "409 21" "430 21" "409 42" "430 42" "420 21" "409 30" "430 30" "420 42"; do
        expect "preview frame" $p 15
    done
    expect "preview inside" 420 30 0
    expect "menu bar" 600 133 5
    expect "menu bar" 421 126 5
    for p in "445 350" "420 375" "470 425" "520 375" "570 425" "620 375" "495 400" "495 450"; do
        expect "tool panel" $p 15
    done
    for p in "425 360" "426 361" "427 362" "428 363" "429 363" "430 364"; do
        expect "diagonal icon" $p 15
    done
    expect "tool panel inside" 445 420 0
}

# Waits for the start screen: its top left grid line is drawn last but one.
settle() {
    step
    await "start screen" 0 10 15
}

# Whether text cell (ROW, COLUMN) of the last screenshot shows any lit pixel above its last two
# rows, where the edit cursor blinks, at scale 1.
cell_lit() { # ROW COLUMN
    local x=$((origin_x + ($2 - 1) * 8)) y=$((origin_y + ($1 - 1) * 16))
    [ "$(convert "$work/shot.png" -crop "8x14+$x+$y" +repage -format '%[max]' info:)" != 0 ]
}

# Waits until text cell (ROW, COLUMN) shows something.
await_text() { # LABEL ROW COLUMN
    checks=$((checks + 1))
    shoot
    until cell_lit "$2" "$3" || ! in_time; do
        sleep 0.05
        shoot
    done
    cell_lit "$2" "$3" || fail "$1 never showed in row $2, column $3"
}

# Waits until text cell (ROW, COLUMN) shows nothing: text put there before has been cleared.
await_blank() { # LABEL ROW COLUMN
    checks=$((checks + 1))
    shoot
    while cell_lit "$2" "$3" && in_time; do
        sleep 0.05
        shoot
    done
    if cell_lit "$2" "$3"; then fail "$1: row $2, column $3 was never cleared"; fi
}

# Processor time the program has used so far, user and system, in clock ticks.
cpu_ticks() {
    local fields
    read -ra fields <"/proc/$app/stat"
    # The command name in field 2 has no blanks here, so fields 14 and 15 keep their places.
    echo $((fields[13] + fields[14]))
}

# Waits until FILE holds the same bytes as EXPECTED.
await_file() { # LABEL FILE EXPECTED
    checks=$((checks + 1))
    until cmp -s "$2" "$3" || ! in_time; do sleep 0.05; done
    cmp -s "$2" "$3" || fail "$1: $2 holds $(od -An -tx1 "$2" 2>/dev/null | head -3)"
}

# Waits until the window's title is the text given.
await_title() { # TITLE
    checks=$((checks + 1))
    local got
    got=$(xdotool getwindowname "$window")
    while [ "$got" != "$1" ] && in_time; do
        sleep 0.05
        got=$(xdotool getwindowname "$window")
    done
    [ "$got" = "$1" ] || fail "the title is \"$got\", want \"$1\""
}

# Waits until the window's title matches the extended regular expression.
await_title_like() { # PATTERN
    checks=$((checks + 1))
    local got
    got=$(xdotool getwindowname "$window")
    until [[ $got =~ $1 ]] || ! in_time; do
        sleep 0.05
        got=$(xdotool getwindowname "$window")
    done
    [[ $got =~ $1 ]] || fail "the title is \"$got\", want one like /$1/"
}

# Answers Save File As's questions: yes, then NAME. The name question "What is filename :? "
# shows its colon where the yes/no question "Save File (Y/N) ? " has a blank.
answer_save_as() { # NAME
    await_text "save question" 28 1
    xdotool type y
    xdotool key Return
    step
    await_text "name question" 28 18
    xdotool type "$1"
    xdotool key Return
    step
}

ctrl_end() {
    xdotool key ctrl+End
    wait_for_end
}

point() { # X Y: the pointer onto a screen pixel
    xdotool mousemove $((origin_x + $1 * scale + scale / 2)) $((origin_y + $2 * scale + scale / 2))
}

# The program reads every change of the buttons, so a click needs no pause behind it; what
# follows waits for the click's effect.
click() { # X Y BUTTON
    point "$1" "$2"
    xdotool click "$3"
    step
}

# Starts the program, paints cell (1,1) in colour 4 and ends it with Ctrl+End, which must
# keep the picture in FOLDER and name the file kept on stderr; `file` is then that file.
keep_painted() { # FOLDER
    start_program
    settle
    click $((408 + 15 * 4)) 7 1 # colour 4
    click 30 30 1
    await_title "untitled* - cellpaint"
    ctrl_end
    checks=$((checks + 3))
    [ "$status" = 0 ] || fail "Ctrl+End on a changed picture ended with $status; it said: $(said)"
    file=$(ls "$1"/recovered-*.qpx 2>/dev/null | head -n1)
    [ -n "$file" ] || fail "no recovery file in $1"
    grep -qF "$file; \"cellpaint --recover\" opens it" "$work/err" ||
        fail "stderr does not name $file: $(said)"
}

# Starts with --recover, which must bring back the picture keep_painted kept, unsaved.
recover_painted() {
    start_program --recover
    settle
    expect "recovered cell" 30 30 4
    expect "its neighbour" 50 30 0
    await_title "untitled* - cellpaint"
    ctrl_end
}

scale=1
case $case_name in
start_screen)
    start_server 1024x768
    start_program
    [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window is ${WIDTH}x$HEIGHT, want 640x480"
    settle
    start_screen_checks
    ;;
scale_two)
    start_server 1600x1200
    start_program
    scale=2
    [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "window is ${WIDTH}x$HEIGHT, want 1280x960"
    settle
    start_screen_checks
    # Each screen pixel is a 2 x 2 square: the odd window pixels match too.
    origin_x=$((origin_x + 1)) origin_y=$((origin_y + 1))
    start_screen_checks
    ;;
scale_option)
    # A scale asked for holds where a larger one would fit; one larger than fits gives what fits.
    start_server 1600x1200
    start_program --scale 1
    [ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "--scale 1 gives ${WIDTH}x$HEIGHT, want 640x480"
    settle
    start_screen_checks
    kill -KILL "$app"
    wait "$app" 2>/dev/null
    app=
    start_program --scale 16
    checks=$((checks + 2))
    [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "--scale 16 gives ${WIDTH}x$HEIGHT, want 1280x960"
    ;;
ctrl_end)
    start_server 1024x768
    start_program
    settle
    point 300 300
    xdotool key ctrl+End
    wait_for_end
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "Ctrl+End ended with $status, want 0; it said: $(said)"
    ;;
close)
    # Closing a window whose picture has no unsaved changes ends the program at once.
    start_server 1024x768
    start_program
    settle
    "$send_close" "$window"
    wait_for_end
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "closing an unchanged picture ended with $status, want 0; it said: $(said)"
    # With a change it asks whether to save the picture first; only n ends the program.
    start_program
    settle
    point 465 5
    xdotool click 1
    point 50 50
    xdotool click 1
    step
    await "painted cell" 50 50 4
    "$send_close" "$window"
    step
    await_text "save question" 28 1
    xdotool key Return
    xdotool type n
    xdotool key Return
    wait_for_end
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "closing the window ended with $status, want 0; it said: $(said)"
    ;;
close_while_asking)
    start_server 1024x768
    start_program
    settle
    # Both buttons on the colour bar ask for a palette entry's components.
    point 500 7
    xdotool mousedown 3 mousedown 1 mouseup 1 mouseup 3
    step
    await "palette marker of entry 6" 498 7 14
    xdotool type 12
    "$send_close" "$window"
    # The request has reached the program once a key typed after it shows: the question
    # "How many blue  ? " takes columns 1..17, the answer "123" 18..20.
    xdotool type 3
    step
    await_text "a key typed after one close request" 26 20
    checks=$((checks + 1))
    kill -0 "$app" 2>/dev/null || fail "one close request cut the question off"
    "$send_close" "$window"
    wait_for_end
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "a second close request while asking ended with $status, want 0; it said: $(said)"
    ;;
no_display)
    # Without a display the program says so and what still works, which must then work; a
    # display that is named but cannot be reached gets the window system's own reason.
    checks=7
    no_display() { env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "$program" "$@" >"$work/out" 2>"$work/err"; }
    no_display
    status=$?
    [ "$status" = 1 ] || fail "without a display the status is $status, want 1"
    [ "$(cat "$work/err")" = "cellpaint: no display (DISPLAY and WAYLAND_DISPLAY are unset); --export-png and --import-png work without one" ] ||
        fail "without a display it said: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "nothing belongs on stdout, got: $(cat "$work/out")"
    icon=$(dirname "$0")/../../../data/cellpaint-icon.qpx
    no_display --export-png "$icon" "$work/icon.png" && no_display --import-png "$work/icon.png" "$work/icon.qpx" ||
        fail "the PNG exchange without a display ended with $?: $(cat "$work/err")"
    cmp -s "$icon" "$work/icon.qpx" || fail "the icon did not come back from its PNG as it was"
    env -u WAYLAND_DISPLAY DISPLAY=:nowhere SDL_VIDEODRIVER= "$program" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 1 ] || fail "with an unreachable display the status is $status, want 1"
    [[ $(cat "$work/err") =~ ^cellpaint:\ cannot\ open\ a\ window:\ .+$ ]] ||
        fail "with an unreachable display it said: $(cat "$work/err")"
    ;;
editing)
    start_server 1024x768
    start_program
    settle
    click $((408 + 15 * 4)) 7 1 # colour 4
    await "swatch" 10 410 4
    expect "swatch outline" 0 401 12
    click 30 30 1 # paint cell (1,1)
    await "painted cell" 30 30 4
    expect "painted preview pixel" 411 23 4
    expect "neighbour cell" 50 30 0
    click 100 450 1 # undo
    await "undone cell" 30 30 0
    expect "undone preview pixel" 411 23 0
    # Both buttons on a cell fill the region around it, whichever lands first; letting go of
    # one of them does nothing until both are up.
    point 110 110
    xdotool mousedown 3 mousedown 1 mouseup 3 mouseup 1
    step
    await "filled cell" 390 390 4
    expect "filled cell" 30 30 4
    expect "filled preview" 429 41 4
    expect "grid line after fill" 20 30 15
    ;;
fullscreen)
    # Without a window manager nobody carries a fullscreen switch out: the window keeps its size
    # and the image must stay whole and centred in it, clicks landing where they are shown.
    start_server 1600x1200
    start_program
    scale=2
    settle
    start_screen_checks
    click $((408 + 15 * 4)) 7 1 # colour 4
    await "swatch" 10 410 4
    cell=0
    for toggle in F11 alt+Return; do
        point 300 300
        xdotool key "$toggle"
        # Whatever size the window has now, the image is centred in it at its fitting scale.
        eval "$(xdotool getwindowgeometry --shell "$window")"
        scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
        origin_x=$((X + (WIDTH - 640 * scale) / 2)) origin_y=$((Y + (HEIGHT - 480 * scale) / 2))
        # The click comes after the switch, so once its cell shows, the switch has been made.
        cell=$((cell + 3))
        click $((cell * 20 + 10)) $((cell * 20 + 10)) 1
        await "cell clicked after $toggle" $((cell * 20 + 10)) $((cell * 20 + 10)) 4
        for k in $(seq 0 20 400); do
            expect "vertical grid line after $toggle" "$k" 10 15
            expect "horizontal grid line after $toggle" 10 "$k" 15
        done
        expect "colour bar's last cell after $toggle" 633 7 15
        expect "tool panel's bottom right after $toggle" 620 450 15
        expect "menu bar after $toggle" 600 133 5
        expect "its neighbour after $toggle" $((cell * 20 + 30)) $((cell * 20 + 10)) 0
        expect "its preview pixel after $toggle" $((410 + cell)) $((22 + cell)) 4
    done
    ;;
chord)
    # Left, then right 30 ms later, make one chord: the left press's paint is taken back, the
    # fill starts from the empty cell, and one undo brings the empty picture back.
    start_server 1024x768
    start_program
    settle
    click $((408 + 15 * 4)) 7 1 # colour 4
    await "swatch" 10 410 4
    point 110 110
    # The pauses are the chord's own timing, not waits for the program.
    xdotool mousedown 1 sleep 0.03 mousedown 3 sleep 0.1 mouseup 1 mouseup 3
    step
    await "filled picture" 10 10 4
    for p in "110 110" "390 10" "10 390" "390 390" "410 22" "429 41"; do
        expect "filled picture" $p 4
    done
    expect "grid line after fill" 20 30 15
    click 100 450 1 # undo
    await "empty picture after undo" 10 10 0
    for p in "110 110" "390 390" "410 22" "420 30" "429 41"; do
        expect "empty picture after undo" $p 0
    done
    expect "grid line after undo" 20 30 15
    ;;
tone)
    # The circle tool sounds a tone before it asks for the radius; on a machine without a sound
    # device the tone is silent, and nothing may reach stderr in the whole run.
    start_server 1024x768
    start_program
    settle
    click 500 400 1 # the tool panel
    # The tool takes no press during its short pause but reads the buttons once it is over:
    # a press held on the centre is taken whenever the pause ends.
    point 100 100
    xdotool mousedown 1
    step
    await_text "radius question" 28 1
    xdotool mouseup 1
    xdotool type 5
    xdotool key Return
    step
    await_text "centre and radius" 29 2
    xdotool key ctrl+End
    wait_for_end
    checks=$((checks + 2))
    [ "$status" = 0 ] || fail "Ctrl+End after the tone ended with $status, want 0"
    # The circle is an unsaved change, which Ctrl+End keeps and names; nothing else is said.
    grep -v "^cellpaint: the unsaved picture is kept in " "$work/err" >"$work/other" &&
        fail "want nothing else on stderr, got: $(head -5 "$work/other")"
    ;;
menu)
    start_server 1024x768
    start_program
    settle
    click 500 133 1 # the bar; the panel follows the opening pause
    await "menu panel" 600 150 7
    expect "Save Library background" 600 150 7
    expect "Copy part of picture background" 600 277 7
    expect "Exit background" 600 293 3
    for p in "500 141" "500 157" "500 285" "500 301" "420 200" "620 200"; do
        expect "item box line" $p 15
    done
    expect "stroke of the D of Dimmension" 424 245 15
    expect "inside the D" 426 245 7
    expect "stroke of the E of Exit" 424 295 15
    expect "inside the E" 426 292 3
    expect "menu bar" 600 133 5
    click 500 245 1 # Dimmension
    await_text "size question" 28 1
    xdotool type 10
    xdotool key Return
    step
    await "grid of size 10" 20 10 0
    xdotool key Escape
    step
    await "panel erased" 600 150 0
    for k in $(seq 0 40 400); do
        expect "vertical grid line" "$k" 10 15
        expect "horizontal grid line" 10 "$k" 15
    done
    for k in 20 60 380; do
        expect "inside a cell" "$k" 10 0
        expect "inside a cell" 10 "$k" 0
    done
    expect "the bar's bottom edge" 500 141 15
    expect "panel erased" 600 293 0
    expect "preview frame's top edge erased" 420 21 0
    expect "preview frame's left edge stays" 409 30 15
    ;;
menu_held_item)
    # Held on an item, the menu repeats its command at the host's pace and sleeps between
    # readings. A spinning program uses the whole processor; half of it is a bound that load
    # on the machine can only make easier to keep. The pauses are the measurement's own.
    start_server 1024x768
    start_program
    settle
    click 500 133 1
    await "menu panel" 600 150 7
    xdotool mousemove $((origin_x + 500)) $((origin_y + 150)) mousedown 1 # Save Library
    sleep 0.2
    ticks_per_second=$(getconf CLK_TCK)
    before=$(cpu_ticks)
    sleep 2
    used=$(($(cpu_ticks) - before))
    xdotool mouseup 1
    echo "processor time while held for 2 s: $used ticks of $ticks_per_second per second"
    checks=$((checks + 1))
    [ "$used" -lt "$ticks_per_second" ] || fail "held on Save Library the program used $used ticks in 2 s"
    ;;
files)
    # A picture named on the command line shows at start; Save File writes it back over the
    # same file and Save File As writes a copy, each byte for byte.
    start_server 1024x768
    mkdir "$work/pictures" && cd "$work/pictures" || exit 1
    # 10 x 10, cell (x, y) holding (x + y) mod 16, column by column, then the default palette.
    palette_bytes='\x00\x00\x00\x00\x14\x28\x20\x4A\xA0\x40\xA6\x48\x00\xC8\x48\x4A'
    palette_bytes+='\x00\x00\x48\x42\xC8\x00\x48\x4A\xE0\x41\x21\x49\xC8\xC8\x48\x4A'
    palette_bytes+='\xC8\xC8\xC8\x49\x00\x00\x70\x4A\x00\x00\x70\x46\x00\xF0\x70\x4A'
    palette_bytes+='\x00\x00\x70\x42\xC8\x00\x48\x4A\x00\xF0\x70\x46\xFC\xFC\x7C\x4A'
    write_picture() { # FILE [PAINTED_VALUE_OF_CELL_1_1]
        local x y v
        {
            printf '\x0a\x00'
            for x in $(seq 0 9); do
                for y in $(seq 0 9); do
                    v=$(((x + y) % 16))
                    [ "$x$y" = 11 ] && [ -n "${2:-}" ] && v=$2
                    printf "\\x$(printf %02x "$v")\\x00"
                done
            done
            printf "$palette_bytes"
        } >"$1"
    }
    write_picture cat.qpx
    write_picture painted.expected 4
    start_program cat.qpx
    settle
    for k in $(seq 0 40 400); do
        expect "vertical grid line of size 10" "$k" 10 15
        expect "horizontal grid line of size 10" 10 "$k" 15
    done
    for p in "0 0" "1 0" "0 1" "3 5" "9 9" "7 2"; do
        set -- $p
        expect "loaded cell ($1,$2)" $(($1 * 40 + 20)) $(($2 * 40 + 20)) $((($1 + $2) % 16))
    done
    expect "preview frame of size 10" 420 32 15
    expect "inside the preview frame" 419 31 0
    click $((408 + 15 * 4)) 7 1 # colour 4
    click 60 60 1               # cell (1,1)
    await "painted cell (1,1)" 60 60 4
    click 500 133 1 # the menu
    await "menu panel" 600 150 7
    click 500 165 1 # Save File: the picture has its name, so only the yes/no question comes
    await_text "save question" 28 1
    xdotool type y
    xdotool key Return
    step
    await_file "Save File" cat.qpx painted.expected
    click 500 181 1 # Save File As
    # Its question reads as Save File's did, which still shows with its answer y in column 19:
    # the question is new once that answer has gone.
    await_blank "Save File As's own save question" 28 19
    answer_save_as dog
    await_file "Save File As" dog.qpx painted.expected
    checks=$((checks + 1))
    [ "$(ls | sort | xargs)" = "cat.qpx dog.qpx painted.expected" ] ||
        fail "want only the two pictures, got: $(ls -a | xargs)"
    xdotool key Escape
    xdotool key ctrl+End
    wait_for_end
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "Ctrl+End ended with $status, want 0; it said: $(said)"
    ;;
x_errors)
    # A message that reaches a window after it closed is no reason to stop; other X errors
    # still end the program with Xlib's report.
    start_server 1024x768
    checks=2
    "$x_errors" late_message >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 0 ] || fail "a late message to a closed window ended with $status; it said: $(said)"
    "$x_errors" other_error >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 1 ] && grep -q BadWindow "$work/err" ||
        fail "another X error ended with $status, want 1 and Xlib's report; it said: $(said)"
    ;;
title)
    # The title names the picture and marks unsaved changes; saving under a name clears the mark.
    start_server 1024x768
    mkdir "$work/pictures" && cd "$work/pictures" || exit 1
    start_program
    settle
    await_title "untitled - cellpaint"
    click $((408 + 15 * 4)) 7 1 # colour 4
    click 30 30 1
    await_title "untitled* - cellpaint"
    click 100 450 1 # undo: the picture is as it was
    await_title "untitled - cellpaint"
    click 30 30 1
    await_title "untitled* - cellpaint"
    click 500 133 1
    await "menu panel" 600 150 7
    click 500 181 1 # Save File As
    answer_save_as dog
    await_title "dog.qpx - cellpaint"
    checks=$((checks + 1))
    [ -f dog.qpx ] || fail "no dog.qpx written: $(ls)"
    ;;
undo_history)
    # Three strokes and a fill, each a step: Ctrl+Z four times gives the empty picture back and
    # Ctrl+Y four times the painted one, the title telling each step and the "*" following.
    start_server 1024x768
    mkdir "$work/pictures" && cd "$work/pictures" || exit 1
    start_program
    settle
    click $((408 + 15 * 4)) 7 1 # colour 4
    for y in 30 70 110; do
        point 30 "$y"
        xdotool mousedown 1
        point 150 "$y"
        xdotool mouseup 1
    done
    step
    await "third stroke" 150 110 4
    click $((408 + 15 * 2)) 7 1 # colour 2
    # No cell has colour 2, the fill's border: it covers the whole picture, strokes and all.
    point 310 310
    xdotool keydown shift click 1 keyup shift
    step
    await "fill" 310 310 2
    await "filled stroke" 150 110 2
    await_title "untitled* - cellpaint"
    for label in fill stroke stroke stroke; do
        xdotool key ctrl+z
        step
        await_title "Undone: $label - cellpaint"
    done
    for p in "310 310" "30 30" "150 70" "150 110"; do await "undone" $p 0; done
    step
    await_title "untitled - cellpaint"
    for label in stroke stroke stroke; do
        xdotool key ctrl+y
        step
        await_title "Redone: $label - cellpaint"
    done
    await "redone stroke" 150 110 4
    expect "not filled yet" 310 310 0
    xdotool key ctrl+y
    step
    await_title "Redone: fill - cellpaint"
    await "redone fill" 310 310 2
    step
    await_title "untitled* - cellpaint"
    ;;
save_back)
    # A picture named by an absolute path is written back to that path, and a stroke that
    # leaves the grid between two readings still reaches its edge.
    start_server 1024x768
    mkdir -p "$work/art" "$work/here" && cd "$work/here" || exit 1
    # The empty 20 x 20 picture in the default palette.
    { printf '\x14\x00'; head -c 800 /dev/zero; printf "$default_palette_bytes"; } >"$work/art/cat.qpx"
    start_program "$work/art/cat.qpx"
    settle
    await_title "cat.qpx - cellpaint"
    click $((408 + 15 * 4)) 7 1 # colour 4
    point 315 110
    xdotool mousedown 1
    point 435 110
    xdotool mouseup 1
    step
    await "the stroke's last cell" 390 110 4
    click 500 133 1
    await "menu panel" 600 150 7
    click 500 165 1 # Save File
    await_text "save question" 28 1
    xdotool type y
    xdotool key Return
    step
    await_title "cat.qpx - cellpaint"
    checks=$((checks + 1))
    cell_19=$(od -An -tu1 -j $((2 + 2 * (19 * 20 + 5))) -N1 "$work/art/cat.qpx" | xargs)
    [ "$cell_19" = 4 ] || fail "cell (19, 5) of art/cat.qpx holds $cell_19, want 4"
    checks=$((checks + 1))
    [ -z "$(ls)" ] || fail "the save wrote into the working folder: $(ls)"
    ;;
shortcuts)
    # Ctrl+S saves a named picture byte for byte, without the menu; Esc on an empty answer
    # leaves Dimmension's question with nothing changed.
    start_server 1024x768
    mkdir "$work/pictures" && cd "$work/pictures" || exit 1
    { printf '\x14\x00'; head -c 800 /dev/zero; printf "$default_palette_bytes"; } >pic.qpx
    # What the picture is once cell (1, 1) holds colour 4: offset 2 + 2 x (1 x 20 + 1).
    cp pic.qpx "$work/want.qpx"
    printf '\x04' | dd of="$work/want.qpx" bs=1 seek=44 conv=notrunc 2>/dev/null
    start_program pic.qpx
    settle
    click $((408 + 15 * 4)) 7 1 # colour 4
    click 30 30 1
    await_title "pic.qpx* - cellpaint"
    xdotool key ctrl+s
    step
    await_text "save question" 28 1
    xdotool type y
    xdotool key Return
    step
    await_file "Ctrl+S" pic.qpx "$work/want.qpx"
    await_title "pic.qpx - cellpaint"
    click 500 133 1
    await "menu panel" 600 150 7
    click 500 245 1 # Dimmension
    await_text "size question" 28 1
    xdotool type 7
    xdotool key Escape
    xdotool key Escape
    step
    await_blank "the question left" 28 1
    expect "the grid as it was" 20 5 15
    expect "the menu still open" 600 150 7
    ;;
drop)
    # A picture dropped on the window from a file manager opens as Open opens it.
    start_server 1024x768
    mkdir "$work/pictures" && cd "$work/pictures" || exit 1
    start_program
    settle
    # A 10 x 10 picture whose cell (0, 0) holds colour 4, in the default palette.
    { printf '\x0a\x00\x04\x00'; head -c 198 /dev/zero; printf "$default_palette_bytes"; } >"$work/cat 1.qpx"
    "$send_drop" "$window" "$work/cat 1.qpx" || fail "the drop did not go through"
    step
    await_title "cat 1.qpx - cellpaint"
    await "cell (0, 0) of 10 x 10" 20 5 4
    await "grid line of 10 x 10" 40 5 15
    ;;
screenshot)
    # F12 writes the screen as a palette PNG of its own colours, never over an existing file,
    # and names it in the title for a while; the list of controls held up with F1 is not in it.
    start_server 1024x768
    mkdir "$work/shots" && cd "$work/shots" || exit 1
    start_program
    settle
    click $((408 + 15 * 9)) 7 1 # colour 9
    click 30 30 1
    click 500 400 1 # the circle tool shows its numbers at the bottom, in colour 15
    point 200 200   # its centre, held until it asks: a press in its pause is not taken
    xdotool mousedown 1
    await_text "radius question" 28 1
    xdotool mouseup 1
    xdotool type 7
    xdotool key Return
    step
    await_text "centre and radius" 29 2
    xdotool mousemove $((origin_x + 300)) $((origin_y + 300)) # the pointer over the picture
    xdotool keydown F1
    step
    await "list of controls" 570 100 help
    xdotool key F12 F12
    xdotool keyup F1
    step
    # The note lasts a few seconds from the moment a screenshot is written: look for it first.
    await_title_like '^Saved cellpaint-[0-9]{8}-[0-9]{6}(-2)?\.png - cellpaint$'
    # The list goes once the key is up, which the program meets after both screenshots, so
    # both files are whole by then.
    await "list of controls gone" 570 100 0
    checks=$((checks + 1))
    files=$(ls cellpaint-*.png 2>/dev/null | xargs)
    [ "$(echo "$files" | wc -w)" = 2 ] || fail "want two screenshots, got: $(ls)"
    shoot
    convert "$work/shot.png" -crop "640x480+$origin_x+$origin_y" +repage rgb:"$work/window.rgb"
    for f in $files; do
        checks=$((checks + 3))
        [[ $f =~ ^cellpaint-[0-9]{8}-[0-9]{6}(-2)?\.png$ ]] || fail "screenshot named $f"
        convert "$f" rgb:"$work/file.rgb"
        cmp -s "$work/file.rgb" "$work/window.rgb" || fail "$f differs from the window's colours"
        header=$(identify -verbose "$f" | grep -E 'png:IHDR.(bit_depth|color_type)' | awk '{print $2}' | xargs)
        [ "$header" = "4 3" ] || fail "$f is not a 4-bit palette PNG: $header"
    done
    step
    await_title "untitled* - cellpaint"
    ;;
shift_fill)
    # A left press with Shift held is both buttons: on the empty grid it fills every cell.
    start_server 1024x768
    start_program
    settle
    click $((408 + 15 * 4)) 7 1 # colour 4
    xdotool mousemove $((origin_x + 110)) $((origin_y + 110))
    xdotool keydown shift mousedown 1 mouseup 1 keyup shift
    step
    await "filled picture" 390 390 4
    for p in "10 10" "110 110" "410 22" "429 41"; do
        expect "filled picture" $p 4
    done
    expect "grid line after fill" 20 30 15
    ;;
recovery)
    # Ctrl+End keeps a changed picture in the state directory and an unchanged one nowhere;
    # --recover starts with the one kept, as a picture without a name.
    start_server 1024x768
    kept="$work/state/cellpaint"
    start_program
    settle
    ctrl_end
    checks=$((checks + 2))
    [ "$status" = 0 ] || fail "Ctrl+End on the untouched picture ended with $status; it said: $(grep -v ^ALSA "$work/err" | head -5)"
    [ -e "$kept" ] && fail "an untouched picture was kept: $(ls -R "$work/state")"
    keep_painted "$kept"
    recover_painted
    ;;
closed_streams)
    # Started with its standard streams closed, the program must not take the next file it
    # opens (the display connection, the signal pipe) for one: a termination signal still ends
    # it with status 0 and the unsaved picture kept, and the error of a screenshot that cannot
    # be written does not read as a termination signal.
    start_server 1024x768
    "$program" <&- >&- 2>&- &
    app=$!
    find_window
    settle
    click $((408 + 15 * 4)) 7 1 # colour 4
    click 30 30 1
    await_title "untitled* - cellpaint"
    kill -TERM "$app"
    wait_for_end
    checks=$((checks + 2))
    [ "$status" = 0 ] || fail "SIGTERM with every stream closed ended with $status"
    ls "$work/state/cellpaint"/recovered-*.qpx >/dev/null 2>&1 ||
        fail "SIGTERM with every stream closed kept no recovery file"
    [ -n "$app" ] && kill -KILL "$app" && app=
    # A working folder that is gone cannot take a screenshot.
    mkdir "$work/gone" && cd "$work/gone" || exit 1
    "$program" >&- 2>&- &
    app=$!
    find_window
    settle
    cd "$work" && rmdir "$work/gone" || exit 1
    xdotool key F12
    step
    await_title_like '^No screenshot'
    click $((408 + 15 * 4)) 7 1
    click 30 30 1
    await "a cell painted after the screenshot failed" 30 30 4
    ctrl_end
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "Ctrl+End after the failed screenshot ended with $status"
    ;;
recovery_fallback)
    # With a state home that is a file, the picture goes to the private folder in the temporary
    # directory, stderr says why, and --recover finds it there.
    start_server 1024x768
    : >"$work/state"
    keep_painted "$work/cellpaint-$(id -u)"
    checks=$((checks + 1))
    grep -qxF "cellpaint: cannot keep the unsaved picture in $work/state/cellpaint: $work/state is not a directory" "$work/err" ||
        fail "stderr does not give the reason: $(said)"
    recover_painted
    ;;
terminate)
    # A termination signal ends the program at once with status 0, a waiting question or not,
    # after keeping the unsaved picture.
    start_server 1024x768
    for signal in TERM HUP; do
        rm -rf "$work/state"
        start_program
        settle
        click $((408 + 15 * 4)) 7 1 # colour 4
        click 30 30 1
        click 500 133 1
        await "menu panel" 600 150 7
        click 500 293 1 # Exit: the save question waits
        await_text "save question" 28 1
        kill -s $signal "$app"
        wait_for_end
        checks=$((checks + 2))
        [ "$status" = 0 ] || fail "SIG$signal while the question waits ended with $status"
        ls "$work/state/cellpaint"/recovered-*.qpx >/dev/null 2>&1 ||
            fail "SIG$signal kept no recovery file"
    done
    ;;
*)
    echo "unknown case $case_name"
    exit 1
    ;;
esac

echo "$case_name: $((checks - failures)) passed, $failures failed"
[ "$failures" = 0 ]
