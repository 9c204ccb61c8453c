# Developer front over CMake, once the build dependencies are installed (./test.sh does that).
BUILD ?= build
JOBS ?= $(shell nproc)
CELLPAINT_WERROR ?= OFF
FUZZ_SECONDS ?= 60
SOAK_PASSES ?= 1000000
SOAK_SEED ?= 1
PREFIX ?= /usr/local

WEB_BUILD ?= build-web
WEB_PORT ?= 8000
# Where Debian's node-acorn puts acorn, which Emscripten's JavaScript optimizer needs.
WEB_NODE_PATH ?= /usr/share/nodejs

.PHONY: all test test-asan check-format check-clang fuzz soak window-soak bench bench-web web \
	serve-web test-web run install clean
all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# The same as ./test.sh: every test, the window tests included.
test:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCELLPAINT_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	JOBS=$(JOBS) tools/run-tests.sh $(BUILD)

# Every test, the window tests included, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCELLPAINT_TESTS=ON \
	    -DCELLPAINT_SANITIZE=ON -DCELLPAINT_WERROR=$(CELLPAINT_WERROR)
	cmake --build $(BUILD)-asan -j $(JOBS)
	JOBS=$(JOBS) tools/run-tests.sh $(BUILD)-asan

# Fails when clang-format would change a tracked C++ source, and names the places.
check-format:
	tools/install-deps.sh check
	git ls-files -z -- '*.h' '*.cpp' | xargs -0 clang-format-14 --dry-run --Werror

# Every target, tests and benchmarks included, built with clang as well, warnings as errors.
check-clang:
	tools/install-deps.sh check
	cmake -S . -B $(BUILD)-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 \
	    -DCELLPAINT_TESTS=ON -DCELLPAINT_BENCH=ON -DCELLPAINT_WERROR=ON
	cmake --build $(BUILD)-clang -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, built with clang and libFuzzer.
fuzz:
	tools/install-deps.sh fuzz
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DCELLPAINT_FUZZ=ON -DCELLPAINT_TESTS=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	tools/run-fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# A random session of SOAK_PASSES passes over every command, menu included, in the sanitizer build.
soak:
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCELLPAINT_TESTS=ON \
	    -DCELLPAINT_SANITIZE=ON -DCELLPAINT_WERROR=$(CELLPAINT_WERROR)
	cmake --build $(BUILD)-asan -j $(JOBS) --target cellpaint_soak
	$(BUILD)-asan/tests/cellpaint_soak --passes $(SOAK_PASSES) --seed $(SOAK_SEED)

# The real window under random input for WINDOW_SOAK_SECONDS (300), its memory watched; a
# failing run keeps its output and last screenshots in $(BUILD)/window-soak-failure.
WINDOW_SOAK_SECONDS ?= 300
window-soak: all
	tools/window-soak.sh $(BUILD)/cellpaint $(WINDOW_SOAK_SECONDS)

# The micro benchmarks against their targets, then the whole program beside a bare SDL2 window
# and other editors.
bench:
	tools/install-deps.sh bench
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DCELLPAINT_BENCH=ON -DCELLPAINT_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	$(BUILD)-bench/bench/cellpaint_bench --benchmark_out=$(BUILD)-bench/micro.txt \
		--benchmark_out_format=console
	bench/micro_targets.sh $(BUILD)-bench/micro.txt
	bench/compare.sh $(BUILD)-bench
	$(MAKE) bench-web

# The page (WEB_BUILD: index.html, cellpaint-page.js, cellpaint.js, cellpaint.wasm), the same
# program libraries built with Debian's emscripten under the web host.
web:
	tools/install-deps.sh web
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DCELLPAINT_WERROR=$(CELLPAINT_WERROR) >/dev/null
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_BUILD) -j $(JOBS)

# The page on http://127.0.0.1:WEB_PORT/ until interrupted.
serve-web: web
	@echo "cellpaint: http://127.0.0.1:$(WEB_PORT)/"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)

# The page in Debian's chromium, headless, against the scripted host's screens.
test-web: web
	tools/install-deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCELLPAINT_TESTS=ON \
	    -DCELLPAINT_WERROR=$(CELLPAINT_WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target scripted_frame
	/usr/bin/python3 tests/web/page_test.py $(WEB_BUILD) $(BUILD)/tests/scripted_frame

# The page's figures: load to first frame, press to frame, idle CPU, the script's and module's
# sizes.
bench-web: web
	tools/install-deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCELLPAINT_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target scripted_frame
	bench/web_figures.sh $(WEB_BUILD) $(BUILD)/tests/scripted_frame

# The program with its manual page, desktop entry, MIME type and icon under PREFIX; DESTDIR,
# when set, is put in front of every path (for packaging).
install:
	cmake -S . -B $(BUILD)-install -DCMAKE_BUILD_TYPE=Release -DCELLPAINT_TESTS=OFF \
	    -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD)-install -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)-install

run: all
	$(BUILD)/cellpaint

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-clang $(BUILD)-fuzz $(BUILD)-install \
	    $(WEB_BUILD)
