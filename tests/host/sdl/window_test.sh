#!/usr/bin/env bash
# Runs the real program in a private X server and checks what it shows and how it ends.
# usage: window_test.sh CASE PROGRAM SEND_CLOSE
# Exits 77 (skipped) only when no X server program is installed.
set -uo pipefail

case_name=$1
program=$2
send_close=$3
skip=77

command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit $skip; }
for tool in xdotool import convert od; do
    command -v $tool >/dev/null || { echo "$tool is missing"; exit 1; }
done

work=$(mktemp -d)
# Pictures kept at an abrupt end go here, never into the user's own state directory.
export XDG_STATE_HOME="$work/state"
server=
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
checks=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

start_server() { # WIDTHxHEIGHT
    Xvfb -displayfd 9 -screen 0 "$1x24" -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
    server=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
}

start_program() {
    "$program" "$@" >"$work/out" 2>"$work/err" &
    app=$!
    window=$(timeout 10 xdotool search --sync --name 'cellpaint$' | head -n1)
    [ -n "$window" ] || { echo "no window appeared"; cat "$work/err"; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$window")"
    origin_x=$X origin_y=$Y
}

# Waits for the program to end and sets status to its exit status, or to "timeout".
wait_for_end() { # [SECONDS]
    status=timeout
    for _ in $(seq $((${1:-5} * 20))); do
        if ! kill -0 "$app" 2>/dev/null; then
            wait "$app"
            status=$?
            app=
            return
        fi
        sleep 0.05
    done
}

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
widen() { echo $((($1 << 2) | ($1 >> 4))); }
rgb_of() {
    # The list of controls' background, which no palette entry has.
    [ "$1" = help ] && { echo "20 33 61"; return; }
    local v=${palette[$1]}
    echo "$(widen $((v & 255))) $(widen $(((v >> 8) & 255))) $(widen $((v >> 16)))"
}

# Checks a pixel of the last screenshot; on a mismatch it looks again for up to two seconds,
# since a loaded machine may not have drawn yet.
expect() { # LABEL X Y COLOUR_INDEX
    checks=$((checks + 1))
    local got want tries=20
    want=$(rgb_of "$4")
    got=$(pixel_at "$2" "$3")
    while [ "$got" != "$want" ] && [ $tries -gt 0 ]; do
        sleep 0.1
        shoot
        got=$(pixel_at "$2" "$3")
        tries=$((tries - 1))
    done
    [ "$got" = "$want" ] || fail "$1 at ($2,$3): got ($got), want colour $4 ($want)"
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

# Retries the screenshot while the first frame may still be on its way.
settle() {
    for _ in $(seq 40); do
        shoot
        [ "$(pixel_at 0 10)" = "$(rgb_of 15)" ] && return
        sleep 0.1
    done
}

# Waits until screen pixel (x, y) shows a colour index, for a program busy under load.
await() { # LABEL X Y COLOUR_INDEX
    for _ in $(seq 50); do
        shoot
        [ "$(pixel_at "$2" "$3")" = "$(rgb_of "$4")" ] && return
        sleep 0.1
    done
    fail "$1 never showed at ($2,$3)"
}

# Whether text cell (ROW, COLUMN) of the last screenshot shows any lit pixel, at scale 1.
cell_lit() { # ROW COLUMN
    local x=$((origin_x + ($2 - 1) * 8)) y=$((origin_y + ($1 - 1) * 16))
    [ "$(convert "$work/shot.png" -crop "8x16+$x+$y" +repage -format '%[max]' info:)" != 0 ]
}

# Waits until text cell (ROW, COLUMN) shows something, for a program busy under load.
await_text() { # LABEL ROW COLUMN
    for _ in $(seq 50); do
        shoot
        cell_lit "$2" "$3" && return
        sleep 0.1
    done
    fail "$1 never showed in row $2, column $3"
}

# Processor time the program has used so far, user and system, in clock ticks.
cpu_ticks() {
    local fields
    read -ra fields <"/proc/$app/stat"
    # The command name in field 2 has no blanks here, so fields 14 and 15 keep their places.
    echo $((fields[13] + fields[14]))
}

# Waits until the window's title is the text given.
await_title() { # TITLE
    checks=$((checks + 1))
    local got
    for _ in $(seq 50); do
        got=$(xdotool getwindowname "$window")
        [ "$got" = "$1" ] && return
        sleep 0.1
    done
    fail "the title is \"$got\", want \"$1\""
}

ctrl_end() {
    for _ in 1 2 3; do
        xdotool key ctrl+End
        wait_for_end 2
        [ "$status" != timeout ] && break
    done
}

click() { # X Y BUTTON: a click on a screen pixel
    xdotool mousemove $((origin_x + $1 * scale + scale / 2)) $((origin_y + $2 * scale + scale / 2))
    xdotool click "$3"
    sleep 0.3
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
    xdotool mousemove $((origin_x + 300)) $((origin_y + 300))
    # On a loaded machine the first key may reach the window before it has the keyboard.
    for _ in 1 2 3; do
        xdotool key ctrl+End
        wait_for_end 2
        [ "$status" != timeout ] && break
    done
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "Ctrl+End ended with $status, want 0; it said: $(grep -v ^ALSA "$work/err" | head -5)"
    ;;
close)
    # Closing asks whether to save the picture first; n ends the program.
    start_server 1024x768
    start_program
    settle
    "$send_close" "$window"
    await_text "save question" 28 1
    xdotool type n
    xdotool key Return
    wait_for_end
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "closing the window ended with $status, want 0; it said: $(grep -v ^ALSA "$work/err" | head -5)"
    ;;
close_while_asking)
    start_server 1024x768
    start_program
    settle
    # Both buttons on the colour bar ask for a palette entry's components.
    xdotool mousemove $((origin_x + 500)) $((origin_y + 7))
    xdotool mousedown 3 mousedown 1 mouseup 1 mouseup 3
    await "palette marker of entry 6" 498 7 14
    xdotool type 12
    "$send_close" "$window"
    sleep 0.5
    checks=$((checks + 1))
    kill -0 "$app" 2>/dev/null || fail "one close request cut the question off"
    "$send_close" "$window"
    wait_for_end
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "a second close request while asking ended with $status, want 0; it said: $(grep -v ^ALSA "$work/err" | head -5)"
    ;;
no_display)
    checks=1
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "$program" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 1 ] || fail "without a display the status is $status, want 1"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "want one line on stderr, got: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "nothing belongs on stdout, got: $(cat "$work/out")"
    ;;
editing)
    start_server 1024x768
    start_program
    settle
    click $((408 + 15 * 4)) 7 1 # colour 4
    shoot
    expect "swatch" 10 410 4
    expect "swatch outline" 0 401 12
    click 30 30 1 # paint cell (1,1)
    shoot
    expect "painted cell" 30 30 4
    expect "painted preview pixel" 411 23 4
    expect "neighbour cell" 50 30 0
    click 100 450 1 # undo
    shoot
    expect "undone cell" 30 30 0
    expect "undone preview pixel" 411 23 0
    # Both buttons on a cell fill the region around it, whichever lands first; letting go of
    # one of them does nothing until both are up.
    xdotool mousemove $((origin_x + 110)) $((origin_y + 110))
    xdotool mousedown 3 mousedown 1 mouseup 3 mouseup 1
    sleep 0.3
    shoot
    expect "filled cell" 30 30 4
    expect "filled cell" 390 390 4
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
    cell=0
    for toggle in F11 alt+Return; do
        xdotool mousemove $((origin_x + 300 * scale)) $((origin_y + 300 * scale))
        xdotool key "$toggle"
        sleep 0.5
        # Whatever size the window has now, the image is centred in it at its fitting scale.
        eval "$(xdotool getwindowgeometry --shell "$window")"
        scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
        origin_x=$((X + (WIDTH - 640 * scale) / 2)) origin_y=$((Y + (HEIGHT - 480 * scale) / 2))
        settle
        for k in $(seq 0 20 400); do
            expect "vertical grid line after $toggle" "$k" 10 15
            expect "horizontal grid line after $toggle" 10 "$k" 15
        done
        expect "colour bar's last cell after $toggle" 633 7 15
        expect "tool panel's bottom right after $toggle" 620 450 15
        expect "menu bar after $toggle" 600 133 5
        cell=$((cell + 3))
        click $((cell * 20 + 10)) $((cell * 20 + 10)) 1
        shoot
        expect "cell clicked after $toggle" $((cell * 20 + 10)) $((cell * 20 + 10)) 4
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
    xdotool mousemove $((origin_x + 110)) $((origin_y + 110))
    xdotool mousedown 1 sleep 0.03 mousedown 3 sleep 0.1 mouseup 1 mouseup 3
    sleep 0.3
    shoot
    for p in "10 10" "110 110" "390 10" "10 390" "390 390" "410 22" "429 41"; do
        expect "filled picture" $p 4
    done
    expect "grid line after fill" 20 30 15
    click 100 450 1 # undo
    shoot
    for p in "10 10" "110 110" "390 390" "410 22" "420 30" "429 41"; do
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
    # A click during the tool's short pause is not taken: click the centre until it asks.
    for _ in 1 2 3 4 5; do
        click 100 100 1
        shoot
        cell_lit 28 1 && break
    done
    await_text "radius question" 28 1
    xdotool type 5
    xdotool key Return
    await_text "centre and radius" 29 2
    for _ in 1 2 3; do
        xdotool key ctrl+End
        wait_for_end 2
        [ "$status" != timeout ] && break
    done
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
    await "grid of size 10" 20 10 0
    xdotool key Escape
    await "panel erased" 600 150 0
    shoot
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
    # on the machine can only make easier to keep.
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
    click 500 133 1             # the menu
    await "menu panel" 600 150 7
    click 500 165 1 # Save File: the picture has its name, so only the yes/no question comes
    await_text "save question" 28 1
    xdotool type y
    xdotool key Return
    checks=$((checks + 1))
    for _ in $(seq 50); do
        cmp -s cat.qpx painted.expected && break
        sleep 0.1
    done
    cmp -s cat.qpx painted.expected || fail "Save File wrote $(od -An -tx1 cat.qpx | head -3)"
    click 500 181 1 # Save File As
    await_text "save question" 28 1
    xdotool type y
    xdotool key Return
    sleep 0.3
    xdotool type dog
    xdotool key Return
    checks=$((checks + 1))
    for _ in $(seq 50); do
        cmp -s dog.qpx painted.expected && break
        sleep 0.1
    done
    cmp -s dog.qpx painted.expected || fail "Save File As wrote no copy: $(ls)"
    checks=$((checks + 1))
    [ "$(ls | sort | xargs)" = "cat.qpx dog.qpx painted.expected" ] ||
        fail "want only the two pictures, got: $(ls -a | xargs)"
    xdotool key Escape
    for _ in 1 2 3; do
        xdotool key ctrl+End
        wait_for_end 2
        [ "$status" != timeout ] && break
    done
    checks=$((checks + 1))
    [ "$status" = 0 ] || fail "Ctrl+End ended with $status, want 0"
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
    await_text "save question" 28 1
    xdotool type y
    xdotool key Return
    sleep 0.3
    xdotool type dog
    xdotool key Return
    await_title "dog.qpx - cellpaint"
    checks=$((checks + 1))
    [ -f dog.qpx ] || fail "no dog.qpx written: $(ls)"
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
    click 200 200 1
    await_text "radius question" 28 1
    xdotool type 7
    xdotool key Return
    await_text "centre and radius" 29 2
    xdotool mousemove $((origin_x + 300)) $((origin_y + 300)) # the pointer over the picture
    xdotool keydown F1
    await "list of controls" 570 100 help
    xdotool key F12 F12
    xdotool keyup F1
    await "list of controls gone" 570 100 0
    for _ in $(seq 50); do
        [ "$(ls cellpaint-*.png 2>/dev/null | wc -l)" = 2 ] && break
        sleep 0.1
    done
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
    title=$(xdotool getwindowname "$window")
    checks=$((checks + 1))
    [[ $title =~ ^Saved\ cellpaint-[0-9]{8}-[0-9]{6}(-2)?\.png\ -\ cellpaint$ ]] ||
        fail "the title after F12 is \"$title\""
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
    shoot
    for p in "10 10" "110 110" "390 390" "410 22" "429 41"; do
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
    start_program
    settle
    click $((408 + 15 * 4)) 7 1 # colour 4
    click 30 30 1
    await_title "untitled* - cellpaint"
    ctrl_end
    checks=$((checks + 3))
    [ "$status" = 0 ] || fail "Ctrl+End on a changed picture ended with $status"
    file=$(ls "$kept"/recovered-*.qpx 2>/dev/null | head -n1)
    [ -n "$file" ] || fail "no recovery file in $kept"
    grep -qF "$file; \"cellpaint --recover\" opens it" "$work/err" ||
        fail "stderr does not name $file: $(cat "$work/err")"
    start_program --recover
    settle
    expect "recovered cell" 30 30 4
    expect "its neighbour" 50 30 0
    await_title "untitled* - cellpaint"
    ctrl_end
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
        wait_for_end 2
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
