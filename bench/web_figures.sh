#!/usr/bin/env bash
# The page's figures beside their targets: the size of the script and module as served and
# compressed, then, from a run of the page's tests in headless chromium, the page load to its
# first frame from the local server, a press to the frame that shows it, and the idle page's CPU
# (the browser's processes).
#
# usage: bench/web_figures.sh BUILD_WEB SCRIPTED_FRAME
set -euo pipefail

web=${1:?usage: web_figures.sh BUILD_WEB SCRIPTED_FRAME}
frame=${2:?usage: web_figures.sh BUILD_WEB SCRIPTED_FRAME}
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT

/usr/bin/python3 "$(dirname "$0")/../tests/web/page_test.py" "$web" "$frame" --figures "$figures" \
    >/dev/null

size=$(cat "$web/cellpaint.js" "$web/cellpaint.wasm" | wc -c)
compressed=$(( $(gzip -9 -c "$web/cellpaint.js" | wc -c) + $(gzip -9 -c "$web/cellpaint.wasm" | wc -c) ))
page=$(cat "$web/index.html" "$web/cellpaint-page.js" | wc -c)

figure() { /usr/bin/python3 -c "import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$figures" "$1"; }
met() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? "yes" : "NO" }'; }

echo
echo "The web page, against the targets"
printf '%-36s %12s %14s  %s\n' figure value target met
row() { printf '%-36s %12s %14s  %s\n' "$1" "$2" "$3" "$4"; }
row "script + module" "$((size / 1024)) KiB" "< 600 KB" "$(met "$size" 600000)"
row "script + module, gzip -9" "$((compressed / 1024)) KiB" "< 250 KB" "$(met "$compressed" 250000)"
row "page and its script" "$((page / 1024)) KiB" "-" "-"
load=$(figure load_to_first_frame_ms)
row "load to first frame" "$load ms" "< 1000 ms" "$(met "$load" 1000)"
press=$(figure press_to_frame_ms)
row "press to changed canvas" "$press ms" "< 16.7 ms" "$(met "$press" 16.7)"
idle=$(figure idle_cpu_percent)
row "idle page, browser's processes" "$idle %" "< 1 %" "$(met "$idle" 1)"
