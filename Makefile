# make demo   install what is missing, build, run the main job (its pictures
#             in build/demo, untracked)
# make pictures  the demo again, its pictures into docs/ (the README's)
# make test   install what is missing, build, run every test, the peer tests
#             (each skips when its program is missing), then the tests again
#             under AddressSanitizer and UBSan; every stage runs, and the exit
#             code is that of the first stage that failed; each stage prints
#             its wall time, and a table of them ends the run
# make build  configure and build only
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all deps build build-asan test test-fast test-asan test-peers demo pictures bench clean fuzz-smoke

all: build

deps:
	@bash tools/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCV_WERROR=ON

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCV_SANITIZE=ON -DCV_BENCHMARKS=OFF -DCV_WERROR=ON

# Each build prints its wall time when it ends ("== build: 6m40s").
build: deps $(BUILD)/build.ninja
	@bash tools/timed.sh "build" cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	@bash tools/timed.sh "sanitizer build" cmake --build $(ASAN_BUILD) -j $(JOBS)

test-fast: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure -LE peer

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest -j $(JOBS) --output-on-failure -LE peer

# The peer tests judge our files with programs nobody here wrote (tools/deps.sh
# --peers installs them); each one skips, naming what is missing, when its
# program or filter is not installed.
test-peers: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure -L peer

# Every stage runs, also after an earlier one failed; the run ends with the
# exit code of the first stage that failed (tools/run_tests.sh).
test: build deps $(ASAN_BUILD)/build.ninja
	@bash tools/run_tests.sh $(BUILD) $(ASAN_BUILD) $(JOBS)

# Every fuzz target on a bounded number of inputs under ASan/UBSan, then
# cvhost on every corpus and fixture file (docs/fuzzing.md).
fuzz-smoke: build-asan
	bash tools/fuzz_smoke.sh $(ASAN_BUILD) 1000

# The demo keeps its pictures of windows in $(BUILD)/demo (CV_DOCS_DIR), a
# folder git does not track, so that a demo leaves the tree clean; `make
# pictures` runs the same demo with the pictures going to docs/, the ones
# the README shows (made only on request).
demo: build
	mkdir -p $(abspath $(BUILD))/demo
	CV_DOCS_DIR=$(abspath $(BUILD))/demo $(BUILD)/bin/cvhost demo

pictures: build
	CV_DOCS_DIR=$(CURDIR)/docs $(BUILD)/bin/cvhost demo

bench: build
	@ls $(BUILD)/bin/bench_* >/dev/null 2>&1 && for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done || echo "no benchmarks built"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
