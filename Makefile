# One command each: `make run` starts the program, `make test` builds and tests everything.
SHELL := /bin/bash
# Emscripten's optimizer needs Debian's acorn; its prebuilt system-library cache is used as it is.
export NODE_PATH := /usr/share/nodejs
JOBS ?= $(shell nproc)

.PHONY: all setup wasm page native program build test run bench sanitize fuzz fuzz-build clean

all: build

setup:
	@bash scripts/setup

wasm: setup
	@cmake --preset wasm >/dev/null
	@cmake --build --preset wasm -j $(JOBS)

page: wasm
	@npm run --silent build

native: page
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS)

# Only what the desktop program needs: the page, its modules and the one executable.
program: page
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS) --target qarvo-converter

build: native

test: build
	@bash scripts/test

run: program
	@bash scripts/run

bench: build
	@bash scripts/bench

# The native suites built with AddressSanitizer and UndefinedBehaviorSanitizer (build/asan).
sanitize: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build/asan --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each; corpora are kept in build/fuzz/corpus.
FUZZ_SECONDS ?= 60
fuzz-build: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS) --target fuzz_all

fuzz: fuzz-build
	@bash tests/fuzz/run $(FUZZ_SECONDS)

# Line coverage of web/files and web/engine from replaying the fuzz corpora (after `make fuzz`).
.PHONY: fuzz-coverage
fuzz-coverage: setup
	@cmake --preset fuzz-coverage >/dev/null
	@cmake --build --preset fuzz-coverage -j $(JOBS) --target fuzz_all
	@bash tests/fuzz/coverage

clean:
	rm -rf build out
