# The two commands of the README: `make run` and `make test`. Everything else is a helper.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE    := cmake
GENERATE := $(CMAKE) -S . -B $(BUILD) -G Ninja
# Files to open with `make run`: make run FILES="a.mkv b.mp4"  (or ARGS=...)
FILES    ?= $(ARGS)

.PHONY: all deps configure build run test asan-test tsan-test bench bench-fixtures fixtures format clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	@$(GENERATE) >/dev/null

configure: deps $(BUILD)/build.ninja

build: configure
	@$(CMAKE) --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD) $(FILES)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer + UndefinedBehaviorSanitizer, and under ThreadSanitizer.
asan-test: deps
	@$(CMAKE) -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTO_SANITIZE=address,undefined >/dev/null
	@$(CMAKE) --build build-asan -j $(JOBS)
	@cd build-asan && ctest --output-on-failure -j $(JOBS)

tsan-test: deps
	@$(CMAKE) -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTO_SANITIZE=thread >/dev/null
	@$(CMAKE) --build build-tsan -j $(JOBS)
	@cd build-tsan && ctest --output-on-failure -j $(JOBS) -R '$(or $(TSAN_TESTS),.)'

fixtures: build
	@bash tests/fixtures/make-fixtures.sh $(BUILD)/fixtures

bench-fixtures: deps
	@bash bench/make-bench-fixtures.sh $(BUILD)/bench-fixtures

bench: build bench-fixtures
	@bash bench/run-all.sh $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i

clean:
	@rm -rf $(BUILD) build-asan build-tsan
