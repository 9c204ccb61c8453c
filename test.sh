#!/usr/bin/env bash
# Builds everything (Release, into build/) and runs every test, the window tests included.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)"
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" -E '^window[.]'
# The window tests drive a real X server, whose timing a loaded machine can upset: a failure
# must happen twice to count.
ctest --output-on-failure -j "$(nproc)" -R '^window[.]' --repeat until-pass:2
