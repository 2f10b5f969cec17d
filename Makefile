# The user's verbs. Everything real happens in CMake; this file only names the build folders.
BUILD      ?= build/default
ASAN_BUILD ?= build/asan
FUZZ_BUILD ?= build/fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 20
FUZZ_JOBS  ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all deps build run test test-asan bench fuzz fuzz-long fuzz-figures format format-check clean install package

all: build

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/nj91

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same suite with AddressSanitizer and UndefinedBehaviorSanitizer (CI runs it after make test).
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DNJ91_SANITIZE=ON -DNJ91_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: build
	scripts/bench.sh $(BUILD)

# Builds every libFuzzer target with clang and runs each one briefly.
fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DNJ91_FUZZ=ON -DNJ91_TESTS=OFF -DNJ91_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every target for FUZZ_SECONDS in FUZZ_JOBS processes at once (the machine's cores unless told),
# growing a corpus kept in the build tree ($(FUZZ_BUILD)/fuzz/corpus-long); prints each target's
# executions, their rate and its coverage.
fuzz-long: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DNJ91_FUZZ=ON -DNJ91_TESTS=OFF -DNJ91_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# Every target alone on one core for FUZZ_SECONDS from a fresh copy of its seeds, FUZZ_PARALLEL
# targets at once (6 unless told): a Markdown table of each target's executions a second and in
# all, coverage and crashes (docs/fuzzing.md); runs and logs in $(FUZZ_BUILD)/fuzz/figures.
FUZZ_PARALLEL ?= 6
fuzz-figures: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DNJ91_FUZZ=ON -DNJ91_TESTS=OFF -DNJ91_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/fuzz_figures.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

# Installs into $(DESTDIR)$(PREFIX): bin/nj91, share/man/man1/nj91.1, share/doc/nj91/.
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package nj91_<version>_<arch>.deb in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
