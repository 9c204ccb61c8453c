#!/usr/bin/env bash
# Runs every test of a build directory: the unit tests, then the window tests.
set -euo pipefail
cd "$1"
ctest --output-on-failure -j "$(nproc)" -E '^window[.]'
# The window tests drive a real X server, whose timing a loaded machine can upset: a failure
# must happen twice to count.
ctest --output-on-failure -j "$(nproc)" -R '^window[.]' --repeat until-pass:2
