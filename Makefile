# One command each: `make run` starts the program, `make test` builds and tests everything.
SHELL := /bin/bash
# Emscripten's optimizer needs Debian's acorn; its prebuilt system-library cache is used as it is.
export NODE_PATH := /usr/share/nodejs
JOBS ?= $(shell nproc)

.PHONY: all setup wasm page native program build test run bench clean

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

clean:
	rm -rf build out
