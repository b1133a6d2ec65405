# Thin wrapper over CMake: `make run` counts the example data, `make test`
# builds and runs every test.
BUILD ?= build

.PHONY: all build run test clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --parallel

run: build
	cd examples && ../$(BUILD)/jaratok

test: build
	ctest --test-dir $(BUILD) --output-on-failure

clean:
	rm -rf $(BUILD)
