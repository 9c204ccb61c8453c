#!/usr/bin/env bash
# Installs what this project needs, where missing, with apt-get: `build` for building and running
# the editor, `test` for that and the test tools, `bench` for that and the benchmark tools, `fuzz`
# for that and the fuzzing compiler, `check` for the test tools and the second compiler and the
# formatter that the shape checks use, `web` for building and the page's compiler and browser.
# Runs as root, or through sudo; otherwise prints the command to run and fails.
set -euo pipefail

build_packages=(make g++ cmake pkg-config libsdl2-dev libpng-dev)
test_packages=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick libxtst-dev man-db)
bench_packages=(libbenchmark-dev xvfb xdotool libxtst-dev)
fuzz_packages=(clang libclang-rt-dev)
# By version: another clang-format lays the same code out differently.
check_packages=(clang-14 clang-format-14)
# Emscripten's JavaScript optimizer needs acorn; the page's tests drive chromium from Python.
web_packages=(emscripten node-acorn chromium python3-websocket)

case "${1:-build}" in
build) packages=("${build_packages[@]}") ;;
test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
bench) packages=("${build_packages[@]}" "${bench_packages[@]}") ;;
fuzz) packages=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
check) packages=("${build_packages[@]}" "${test_packages[@]}" "${check_packages[@]}") ;;
web) packages=("${build_packages[@]}" "${web_packages[@]}") ;;
*) echo "usage: $0 [build|test|bench|fuzz|check|web]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

command=(env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
    as_root=(sudo)
else
    install="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
    echo "Missing packages: ${missing[*]}. Install them as root with:" >&2
    if command -v sudo >/dev/null; then
        echo "  sudo sh -c '$install'" >&2
    else
        echo "  su -c '$install'" >&2
    fi
    exit 1
fi

echo "Installing: ${missing[*]}"
# A fresh system has no package lists yet: fetch them when a package cannot be found.
if ! "${as_root[@]}" "${command[@]}" </dev/null; then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
    "${as_root[@]}" "${command[@]}" </dev/null
fi
