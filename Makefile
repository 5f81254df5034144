# Entry points: `make play`, `make test`, `make bench`. Each installs missing packages first.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: play test bench deps release debug asan format clean soak

deps:
	@bash scripts/install-deps.sh

release: deps
	cmake --preset release -DJM_BUILD_TESTS=OFF >/dev/null
	cmake --build --preset release -j $(JOBS) --target jellymould

play: release
	./build/release/app/jellymould $(ARGS)

test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The long random-drag soak of the puzzle (thousands of drags over every level).
soak: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS) --target test_game_level
	JM_LONG_SOAK=1 ./build/debug/tests/test_game_level --gtest_filter='ReachablePieces.RandomDrags*'

bench: deps
	cmake --preset release -DJM_BUILD_TESTS=OFF -DJM_BUILD_BENCH=ON >/dev/null
	cmake --build --preset release -j $(JOBS)
	bash bench/run.sh build/release/bench

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
