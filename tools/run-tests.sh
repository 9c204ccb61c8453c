#!/usr/bin/env bash
# Runs every test of a build directory: the unit tests, then the window tests, each once. A
# failing window test keeps its screenshots in BUILD_DIR/window-failures.
set -euo pipefail
cd "$1"
ctest --output-on-failure -j "$(nproc)" -E '^window[.]'
ctest --output-on-failure -j "$(nproc)" -R '^window[.]'
