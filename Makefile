# Entry points: `make play`, `make test`, `make bench`. Each installs missing packages first.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: play test test-native bench deps release debug asan format clean fuzz soak soak-drags web web-deps web-test web-bench autoplay

deps:
	@bash scripts/install-deps.sh

release: deps
	cmake --preset release -DJM_BUILD_TESTS=OFF >/dev/null
	cmake --build --preset release -j $(JOBS) --target jellymould

play: release
	./build/release/app/jellymould $(ARGS)

# Every test: the native ones, then the browser build's in headless Chromium.
test: test-native web-test

test-native: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The long random-drag soak of the puzzle (thousands of drags over every level).
soak-drags: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS) --target test_game_level
	JM_LONG_SOAK=1 ./build/debug/tests/test_game_level --gtest_filter='ReachablePieces.RandomDrags*'

# The scripted player on a level (LEVEL=Pear) or on every level (LEVEL=all), with its checks.
LEVEL ?= Pear
autoplay: release
	bash scripts/autoplay-check.sh $(LEVEL) build/release/app/jellymould

# libFuzzer targets with address and undefined-behaviour sanitizers (clang); FUZZ_SECONDS per target.
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_all
	bash fuzz/run.sh build/fuzz/fuzz

# Kills during saves, a corruption sweep of the store, memory over 100 scripted levels.
soak: deps
	cmake --preset release -DJM_BUILD_TESTS=OFF >/dev/null
	cmake --build --preset release -j $(JOBS) --target soak_saves jellymould
	bash soak/run.sh build/release

bench: deps
	cmake --preset release -DJM_BUILD_TESTS=OFF -DJM_BUILD_BENCH=ON >/dev/null
	cmake --build --preset release -j $(JOBS)
	bash bench/run.sh build/release/bench

# The browser build: build/web/site holds the page (index.html, .js, .wasm, .data) for any static
# file server. Its libraries are built once from Debian's source packages (scripts/web-deps.sh).
web-deps:
	@bash scripts/install-deps.sh
	@bash scripts/install-deps.sh apt-packages-web.txt
	@bash scripts/web-deps.sh

web: web-deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DJM_BUILD_TESTS=OFF -DJM_BUILD_BENCH=OFF -DCMAKE_EXE_LINKER_FLAGS= >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build build/web -j $(JOBS) --target jellymould
	@du -ch build/web/site/jellymould.* | tail -n 1 | sed 's/total/web: download size/'

# Serves the page on 127.0.0.1 and plays it in Debian's headless Chromium. The test driver
# (puppeteer-core, pinned in tests/web/package-lock.json) comes from the npm registry once.
tests/web/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --silent --no-audit --no-fund

web-test: web tests/web/node_modules/.package-lock.json
	mkdir -p build/web/test-out
	node tests/web/run.mjs build/web/site build/web/test-out

# The colouring frame in the browser against the native build's, both on this machine's software GL.
web-bench: web release tests/web/node_modules/.package-lock.json
	node tests/web/bench.mjs build/web/site build/release/app/jellymould

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
