# Short commands; see README.md.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
RELEASE := build/release
SANITIZE := build/sanitize

.PHONY: all setup configure build test sanitize run bench fuzz format lint layers clean xcheck

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(RELEASE) -j $(JOBS)

test: build
	@ctest --test-dir $(RELEASE) -j $(JOBS) --output-on-failure --timeout 600

sanitize: setup
	@cmake -S . -B $(SANITIZE) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTABULORIX_SANITIZE=ON \
	  -DTABULORIX_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE) -j $(JOBS) --output-on-failure --timeout 900

# make run FILE=path or SAMPLE=budget|sales|grades opens it as start-up does and prints its sheets,
# notices and first sheet as CSV; without either, the tool's version.
run: build
ifneq ($(FILE),)
	@$(RELEASE)/bin/tabulorix-dev run --file '$(FILE)'
else ifneq ($(SAMPLE),)
	@$(RELEASE)/bin/tabulorix-dev run --sample '$(SAMPLE)'
else
	@$(RELEASE)/bin/tabulorix-dev --version
endif

bench: build
	@for b in $(RELEASE)/bin/bench_*; do echo "== $$b"; $$b; done

# The worksheet-function case files computed by Gnumeric and LibreOffice and compared with the
# expected values and our --batch output (not part of CI; needs apt-get install gnumeric
# libreoffice-calc-nogui). XCHECK_FILES narrows the case files (a glob), e.g.
# make xcheck XCHECK_FILES='stat*.cases'; XCHECK_FLAGS=--verbose lists the allowed ones too.
XCHECK_FILES ?= *.cases
XCHECK_FLAGS ?=
xcheck: build
	@/usr/bin/python3 tools/xcheck/xcheck.py --files '$(XCHECK_FILES)' $(XCHECK_FLAGS)

# Builds every libFuzzer target and runs each for FUZZ_SECONDS (default 60) on its corpus folder.
FUZZ_SECONDS ?= 60
fuzz: setup
	@scripts/setup-fuzz
	@CC=clang-19 CXX=clang++-19 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTABULORIX_FUZZ=ON -DTABULORIX_BENCH=OFF >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@for f in build/fuzz/bin/fuzz_*; do n=$$(basename $$f); mkdir -p fuzz/corpus/$$n; \
	  echo "== $$n"; $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 fuzz/corpus/$$n 2>&1 | tail -3; done

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

lint: layers
	@git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror && echo "format: OK" || echo "format: FAIL"

# No library includes a header of one after it in the order of src/README.md.
layers:
	@python3 scripts/check-layers

clean:
	rm -rf build
