# Thin wrapper over CMake: `make run` counts the example data, `make test`
# builds and runs every test.
BUILD ?= build
FUZZ_SECONDS ?= 60

.PHONY: all build run test test-sanitize fuzz clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --parallel

run: build
	cd examples && ../$(BUILD)/jaratok

test: build
	ctest --test-dir $(BUILD) --output-on-failure

# The program and every test under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJARATOK_SANITIZE=ON
	cmake --build build-sanitize --parallel
	ctest --test-dir build-sanitize --output-on-failure

# Runs fuzz_record from the committed seeds for FUZZ_SECONDS; new inputs it
# finds go to build-fuzz/corpus, a finding to build-fuzz/.
fuzz:
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJARATOK_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build build-fuzz --parallel
	mkdir -p build-fuzz/corpus
	build-fuzz/fuzz/fuzz_record -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
