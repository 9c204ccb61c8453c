#!/usr/bin/env bash
# Runs every test of a build directory: the unit tests, then the window tests, each once. A
# failing window test keeps its screenshots in BUILD_DIR/window-failures.
set -euo pipefail
cd "$1"
jobs=${JOBS:-$(nproc)}
ctest --output-on-failure -j "$jobs" -E '^window[.]'
ctest --output-on-failure -j "$jobs" -R '^window[.]'
