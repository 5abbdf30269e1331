# The two commands of the README: `make run` and `make test`. Everything else is a helper.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE    := cmake
GENERATE := $(CMAKE) -S . -B $(BUILD) -G Ninja
# Files to open with `make run`: make run FILES="a.mkv b.mp4"  (or ARGS=...)
FILES    ?= $(ARGS)

.PHONY: all deps configure build run test asan-test tsan-test fuzz bench bench-fixtures fixtures format clean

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
	@cd build-asan && ctest --output-on-failure -j $(JOBS) $(if $(ASAN_EXCLUDE),-E '$(ASAN_EXCLUDE)')

tsan-test: deps
	@$(CMAKE) -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTO_SANITIZE=thread >/dev/null
	@$(CMAKE) --build build-tsan -j $(JOBS)
	@cd build-tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" ctest --output-on-failure -j $(JOBS) -R '$(or $(TSAN_TESTS),.)'

# libFuzzer targets (clang-14 with ASan + UBSan), seeded from the fixtures, each run for
# FUZZ_SECONDS. New corpus entries stay in build-fuzz/corpus; a finding lands in
# build-fuzz/findings/TARGET/ and stops the run (it then belongs in fuzz/regressions/TARGET/).
FUZZ_SECONDS ?= 300
FUZZ_TARGETS := media-file subtitle-file library-document
fuzz: deps
	@CC=clang-14 CXX=clang++-14 $(CMAKE) -S . -B build-fuzz -G Ninja -DORVANTO_FUZZ=ON \
		-DORVANTO_BUILD_APP=OFF >/dev/null
	@$(CMAKE) --build build-fuzz -j $(JOBS) --target $(addprefix fuzz-,$(FUZZ_TARGETS))
	@bash tests/fixtures/make-fixtures.sh $(BUILD)/fixtures
	@bash fuzz/make-seeds.sh $(BUILD)/fixtures build-fuzz/seeds
	@for target in $(FUZZ_TARGETS); do \
		mkdir -p build-fuzz/corpus/$$target build-fuzz/findings/$$target && \
		build-fuzz/bin/fuzz-$$target -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
			-rss_limit_mb=4096 -artifact_prefix=build-fuzz/findings/$$target/ \
			build-fuzz/corpus/$$target build-fuzz/seeds/$$target || exit 1; \
	done

fixtures: build
	@bash tests/fixtures/make-fixtures.sh $(BUILD)/fixtures

bench-fixtures: deps
	@bash bench/make-bench-fixtures.sh $(BUILD)/bench-fixtures

bench: build bench-fixtures
	@bash bench/run-all.sh $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i

clean:
	@rm -rf $(BUILD) build-asan build-tsan build-fuzz
