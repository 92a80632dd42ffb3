# make run  - install what is missing, build, start the program
# make test - install what is missing, build, run every test
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 8
CLANG ?= $(shell command -v clang++-14 2>/dev/null || command -v clang++ 2>/dev/null)

# Let ccache share results between checkouts in different folders (CI clones afresh).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test fuzz sanitize clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-program $(BUILD_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz

# Builds the libFuzzer targets with clang and runs each briefly on its seed corpus; a crash,
# an AddressSanitizer or an UndefinedBehaviorSanitizer report fails it.
fuzz:
	@if [ -z "$(CLANG)" ]; then echo "fuzz: no clang on this machine, skipped"; exit 0; fi; \
	if [ ! -f $(FUZZ_DIR)/build.ninja ]; then \
	  cmake -S . -B $(FUZZ_DIR) -G Ninja -DFORMLOOM_FUZZ=ON -DCMAKE_CXX_COMPILER=$(CLANG) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1; \
	fi; \
	cmake --build $(FUZZ_DIR) -j $(JOBS) >/dev/null || exit 1; \
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

# Builds the tests under AddressSanitizer (with UndefinedBehaviorSanitizer) and under
# ThreadSanitizer in build-asan and build-tsan and runs the host map renderer's tests with
# them; too slow for `make test`.
sanitize:
	@scripts/run-sanitizers

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
