# SPDX-License-Identifier: MIT
# Front door: `make demo` builds the reminder and runs it on a sample
# database; `make test` builds everything and runs all tests. Both first run
# the setup (tools/ensure-test-deps.sh), which installs what is missing when
# run as root on Debian and names it otherwise.

BUILD_DIR ?= build/dev
PRESET ?= dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SETUP = bash tools/ensure-test-deps.sh
# Configures the build folder unless an earlier configure there succeeded.
CONFIGURE = $(MAKE) --no-print-directory $(BUILD_DIR)/.configured BUILD_DIR=$(BUILD_DIR) PRESET=$(PRESET)

.PHONY: all build demo test test-sanitize bench package setup clean

all: build

# The stamp is written only after a configure succeeded, so a failed one
# (a missing library, say) is done again, from a fresh cache, by the next
# make.
$(BUILD_DIR)/.configured:
	rm -f $(BUILD_DIR)/CMakeCache.txt
	cmake --preset $(PRESET)
	touch $@

build:
	@$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the two programs it runs.
demo:
	$(SETUP) build
	@$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zwrk-birthdays zwrk-sample-db
	rm -rf $(BUILD_DIR)/demo && mkdir -p $(BUILD_DIR)/demo
	$(BUILD_DIR)/tools/zwrk-sample-db $(BUILD_DIR)/demo/zwrk1_2.dat
	cd $(BUILD_DIR)/demo && ../zwrk-birthdays

test:
	$(SETUP)
	@$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure --no-tests=error -j $(JOBS)

test-sanitize:
	$(MAKE) test BUILD_DIR=build/asan-ubsan PRESET=asan-ubsan

bench:
	$(SETUP)
	$(MAKE) build BUILD_DIR=build/release PRESET=release

# The Debian package, optimised and hardened, without the tests:
# build/package/zwrk-birthdays_*.deb
package:
	$(SETUP) package
	$(MAKE) build BUILD_DIR=build/package PRESET=package
	cd build/package && cpack -G DEB

setup:
	$(SETUP)

clean:
	rm -rf build
