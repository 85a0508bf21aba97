# The two commands a newcomer needs: `make demo` and `make test`.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all setup configure build test demo docs bench bench-console install package test-asan test-tsan fuzz format check-format clean

all: build

setup:
	@SETUP_LOG=$(BUILD)/setup.log bash scripts/setup.sh

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

$(BUILD)/build.ninja: | setup
	$(CONFIGURE)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# --progress: on a terminal, one line that the next test replaces; failures are printed whole.
test: build
	ctest --test-dir $(BUILD) --output-on-failure --progress -j $(JOBS)

# Only what the demo needs (the command line, the device's files, the product's package), the
# build's output kept in $(BUILD)/demo-build.log; the pictures replace those of the last run in
# $(BUILD)/demo/.
demo: setup
	@bash scripts/quiet-build.sh $(BUILD) $(BUILD)/demo-build.log "$(CONFIGURE)" demo_parts
	@$(BUILD)/tools/duskveil demo --out "$(abspath $(BUILD))/demo"

# The README's table of commands, written again from the commands' help texts (the man page
# is made of the same texts); a test fails while the two differ.
docs: configure
	cmake --build $(BUILD) -j $(JOBS) --target docs

bench: build
	$(BUILD)/bench/duskveil_bench

# The command line, its libraries, the device's files and the product's package, the man page
# and the bash and zsh completion, under $(DESTDIR)$(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The tweak as it ships: a .deb built with dpkg-deb, copied to packages/.
package: build
	mkdir -p packages
	cp $(BUILD)/lib/duskveil/packages/*.deb packages/
	@ls -1 packages/*.deb

# The console's speed: its HTTP serving (requests per second, p50/p99, new against kept-alive
# connections, 1/4/16 clients, with 200 streams open), then in a real browser: click to last
# picture changed, and idle CPU.
bench-console: build
	$(BUILD)/bench/duskveil_bench --benchmark_filter=Console
	DUSKVEIL_BINARY=$(BUILD)/tools/duskveil node bench/console_speed.mjs

# Sanitizer builds live in their own folders so they never mix with the normal build.
test-asan: setup
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUSKVEIL_SANITIZE=address
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

test-tsan: setup
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUSKVEIL_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L concurrency

# Fuzzing needs clang; every target runs for FUZZ_SECONDS (default 60), all at once.
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUSKVEIL_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	bash scripts/run-fuzzers.sh build-fuzz

# Layout as .clang-format says: `make format` rewrites, `make check-format` only reports.
format: setup
	bash scripts/check-format.sh --fix

check-format: setup
	bash scripts/check-format.sh

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz packages
