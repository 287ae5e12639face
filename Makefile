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

# The page is built again only when something it is made from changed: its sources and static
# files under web/, the two WebAssembly modules, the npm and bundler configuration. The check
# runs in a second make so that it sees the modules the wasm step has just written.
PAGE_STAMP := build/page.stamp
PAGE_INPUTS = $(shell find web/page web/host web/public -type f 2>/dev/null) \
  $(foreach m,qarvo_engine qarvo_files,build/wasm/$(m).mjs build/wasm/$(m).wasm) \
  package.json package-lock.json tsconfig.json vite.config.ts vite.prerender.config.ts

page: wasm
	@$(MAKE) --no-print-directory $(PAGE_STAMP)

$(PAGE_STAMP): $(PAGE_INPUTS)
	@npm run --silent build
	@touch $@

native: page
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS)

# Only what the desktop program needs: the page, its modules and the one executable.
program: page
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS) --target qarvo-converter

build: native

# Test-only packages (the read-back suite's office suite) are installed on this path alone.
test: export QARVO_SETUP_TESTS = 1
test: build
	@JOBS=$(JOBS) bash scripts/test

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

# Line coverage of each file of web/files and web/engine (after `make fuzz`): the fuzz corpora
# replayed and the unit tests of both folders run, all built with clang's coverage, in one report.
.PHONY: fuzz-coverage
fuzz-coverage: setup
	@cmake --preset fuzz-coverage >/dev/null
	@cmake --build --preset fuzz-coverage -j $(JOBS) --target coverage_all
	@bash tests/fuzz/coverage

# Keeps the Debian sources of zlib and Expat that scripts/setup fetched (build/third_party/src):
# nothing is downloaded at build time, so a clean tree builds again offline.
clean:
	rm -rf out
	find build -mindepth 1 -maxdepth 1 ! -name third_party -exec rm -rf {} + 2>/dev/null || true
	find build/third_party -mindepth 1 -maxdepth 1 ! -name src -exec rm -rf {} + 2>/dev/null || true
	@echo "clean: kept the fetched sources in build/third_party/src"
