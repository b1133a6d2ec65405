# Thin wrapper over CMake. `make run` builds the program alone and counts the
# example data; `make test` builds and runs every test. Build output goes to
# a log beside each build folder and is shown only when a step fails.
BUILD ?= build
FUZZ_SECONDS ?= 60
MINGW ?= x86_64-w64-mingw32

# $(call quiet,log,command): runs command with its output in log, shown on failure.
quiet = $(2) >$(1) 2>&1 || { cat $(1); echo "failed: see $(1)"; exit 1; }

.PHONY: all build run install package test test-sanitize test-libcxx test-windows fuzz clean

all: build

build:
	@mkdir -p $(BUILD)
	@$(call quiet,$(BUILD)/build.log,cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
	@$(call quiet,$(BUILD)/build.log,cmake --build $(BUILD) --parallel --target jaratok)

run: build
	@cd examples && ../$(BUILD)/jaratok

# PREFIX=/usr/local by default.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

package: build
	cd $(BUILD) && cpack

test:
	@mkdir -p build-test
	@$(call quiet,build-test/build.log,cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release)
	@$(call quiet,build-test/build.log,cmake --build build-test --parallel)
	ctest --test-dir build-test --output-on-failure --parallel 2

# The program and every test under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	@mkdir -p build-sanitize
	@$(call quiet,build-sanitize/build.log,cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJARATOK_SANITIZE=ON)
	@$(call quiet,build-sanitize/build.log,cmake --build build-sanitize --parallel)
	ctest --test-dir build-sanitize --output-on-failure --parallel 2

# The program and every test with clang++ and libc++, the library of macOS;
# GoogleTest is built from source for it.
test-libcxx:
	@mkdir -p build-libcxx
	@$(call quiet,build-libcxx/build.log,cmake -S . -B build-libcxx -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++)
	@$(call quiet,build-libcxx/build.log,cmake --build build-libcxx --parallel)
	ctest --test-dir build-libcxx --output-on-failure --parallel 2

# The program and every test cross-built for Windows with MinGW-w64, linked
# statically, and run under wine in a prefix of the build folder's own. The
# test binary starts once: each start under wine costs seconds.
test-windows:
	@mkdir -p build-windows
	@$(call quiet,build-windows/build.log,cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$(MINGW)-gcc-posix -DCMAKE_CXX_COMPILER=$(MINGW)-g++-posix \
	  -DCMAKE_EXE_LINKER_FLAGS=-static -DCMAKE_CROSSCOMPILING_EMULATOR=wine)
	@$(call quiet,build-windows/build.log,cmake --build build-windows --parallel)
	WINEPREFIX=$(CURDIR)/build-windows/wineprefix WINEDEBUG=-all \
	  ctest --test-dir build-windows --output-on-failure

# Runs fuzz_record from the committed seeds for FUZZ_SECONDS; new inputs it
# finds go to build-fuzz/corpus, a finding to build-fuzz/.
fuzz:
	@mkdir -p build-fuzz
	@$(call quiet,build-fuzz/build.log,cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJARATOK_FUZZ=ON -DBUILD_TESTING=OFF)
	@$(call quiet,build-fuzz/build.log,cmake --build build-fuzz --parallel)
	mkdir -p build-fuzz/corpus
	build-fuzz/fuzz/fuzz_record -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus

clean:
	rm -rf $(BUILD) build-test build-sanitize build-libcxx build-windows build-fuzz build-bench
