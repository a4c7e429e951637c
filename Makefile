# Front door: `make demo` builds the reminder and runs it on a sample
# database; `make test` builds everything and runs all tests.

BUILD_DIR ?= build/dev
PRESET ?= dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test test-sanitize bench package clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake --preset $(PRESET)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	rm -rf $(BUILD_DIR)/demo && mkdir -p $(BUILD_DIR)/demo
	$(BUILD_DIR)/tools/zwrk-sample-db $(BUILD_DIR)/demo/zwrk1_2.dat
	cd $(BUILD_DIR)/demo && ../zwrk-birthdays

test: build
	bash tools/ensure-test-deps.sh
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-sanitize:
	$(MAKE) test BUILD_DIR=build/asan-ubsan PRESET=asan-ubsan

bench:
	$(MAKE) build BUILD_DIR=build/release PRESET=release

# The Debian package, from the release build: build/release/zwrk-birthdays_*.deb
package:
	$(MAKE) build BUILD_DIR=build/release PRESET=release
	cd build/release && cpack -G DEB

clean:
	rm -rf build
