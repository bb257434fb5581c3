# Two commands for a newcomer:
#   make run   builds a Release binary if needed and starts vorn
#   make test  installs what the tests need, builds, and runs every test
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES   := cmake g++ make libgtest-dev stockfish polyglot gnuchess-book python3

.PHONY: run build-deps build test test-sanitize deps bench bench-peers perf-compare clean match match-selftest \
        fuzz-deps fuzz-build fuzz fuzz-ci

run: build-deps build
	./$(BUILD)/vorn

# Installs the compiler and cmake when they are missing, so that a new user's
# first command works on a bare machine.
build-deps:
	@missing=""; \
	command -v cmake >/dev/null 2>&1 || missing="$$missing cmake"; \
	command -v g++ >/dev/null 2>&1 || missing="$$missing g++"; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && apt-get install -y --no-install-recommends $$missing; \
	  else echo "run as root, or install:$$missing"; exit 1; fi; \
	fi

build:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target vorn

# Installs the packages the tests need when one of them is missing.
deps:
	@missing=""; \
	command -v cmake >/dev/null 2>&1 || missing="$$missing cmake"; \
	command -v g++ >/dev/null 2>&1 || missing="$$missing g++"; \
	test -f /usr/include/gtest/gtest.h || missing="$$missing libgtest-dev"; \
	test -x /usr/games/stockfish || command -v stockfish >/dev/null 2>&1 || missing="$$missing stockfish"; \
	test -x /usr/games/polyglot || command -v polyglot >/dev/null 2>&1 || missing="$$missing polyglot"; \
	test -f /usr/share/games/gnuchess/book.bin || missing="$$missing gnuchess-book"; \
	command -v python3 >/dev/null 2>&1 || missing="$$missing python3"; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && apt-get install -y --no-install-recommends $$missing; \
	  else echo "run as root, or install:$$missing"; exit 1; fi; \
	fi

test: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@test -f $(SAN_BUILD)/CMakeCache.txt || cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && VORN_SANITIZED=1 ctest --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target vorn_bench
	./$(BUILD)/bench/vorn_bench

# Search speed beside Debian's toga2 and glaurung, equal time per position;
# installs the two engines when they are missing.
PEER_PACKAGES := toga2 glaurung
bench-peers: build
	@missing=""; \
	for p in $(PEER_PACKAGES); do test -x /usr/games/$$p || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && apt-get install -y --no-install-recommends $$missing; \
	  else echo "run as root, or install:$$missing"; exit 1; fi; \
	fi
	cmake --build $(BUILD) -j $(JOBS) --target vorn_bench
	bench/search_compare.sh ./$(BUILD)/bench/vorn_bench

perf-compare: build
	bench/perft_compare.sh ./$(BUILD)/vorn

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)

# Fuzzing with libFuzzer: one harness for each way text gets into the engine
# (FEN, console, UCI, Vorn.cfg and the perft suite), built with clang++ and the
# address and undefined-behaviour checks in $(FUZZ_BUILD). The seeds in
# fuzz/corpus/<harness> are copied into the build folder and fuzzed there, so
# that what the fuzzer finds never lands in the source tree; crash inputs go
# to $(FUZZ_BUILD)/artifacts.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS      := fen_fuzz console_fuzz uci_fuzz config_fuzz
FUZZ_DIR     := $(abspath $(FUZZ_BUILD))
# a single input running this long counts as a hang
FUZZ_FLAGS   := -timeout=30 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/artifacts/

# Installs clang++ and libFuzzer's runtime when they are missing.
fuzz-deps:
	@missing=""; \
	command -v cmake >/dev/null 2>&1 || missing="$$missing cmake"; \
	command -v clang++ >/dev/null 2>&1 || missing="$$missing clang"; \
	ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || missing="$$missing libclang-rt-14-dev"; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && apt-get install -y --no-install-recommends $$missing; \
	  else echo "run as root, or install:$$missing"; exit 1; fi; \
	fi

fuzz-build: fuzz-deps
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZERS)
	@mkdir -p $(FUZZ_DIR)/artifacts
	@for f in $(FUZZERS); do mkdir -p $(FUZZ_DIR)/corpus/$$f && cp -R fuzz/corpus/$$f/. $(FUZZ_DIR)/corpus/$$f/; done

# One harness fuzzed for a number of seconds in the build folder's corpus; the
# full output goes to $(FUZZ_DIR)/<harness>.log; the screen gets the coverage
# reached and the figures, or the end of the report when the fuzzer failed.
fuzz_one = echo "== $(1): $(2) s"; \
	  if $(FUZZ_DIR)/fuzz/$(1) $(FUZZ_FLAGS) -max_total_time=$(2) $(FUZZ_DIR)/corpus/$(1) > $(FUZZ_DIR)/$(1).log 2>&1; \
	  then grep -E '^\#[0-9]+[[:space:]]+DONE|^stat::' $(FUZZ_DIR)/$(1).log; \
	  else tail -n 60 $(FUZZ_DIR)/$(1).log; exit 1; fi

# Fuzzes each harness for FUZZ_SECONDS seconds, one after the other.
fuzz: fuzz-build
	@for f in $(FUZZERS); do $(call fuzz_one,$$f,$(FUZZ_SECONDS)); done

# CI: every committed seed once through its harness (given as files, which
# libFuzzer runs and never writes to), then a minute of fuzzing each.
fuzz-ci: fuzz-build
	@for f in $(FUZZERS); do \
	  echo "== $$f: the seeds"; \
	  $(FUZZ_DIR)/fuzz/$$f $(FUZZ_FLAGS) fuzz/corpus/$$f/* > $(FUZZ_DIR)/$$f-seeds.log 2>&1 \
	    || { tail -n 60 $(FUZZ_DIR)/$$f-seeds.log; exit 1; }; \
	done
	@for f in $(FUZZERS); do $(call fuzz_one,$$f,60); done

# A long match by hand: vorn against Debian's Stockfish with its strength limited
# (UCI_Elo 1320, or the lowest the installed build accepts), judged by a
# Stockfish referee; prints the score, depth, time per move and every fault.
MATCH_GAMES       ?= 100
MATCH_TC          ?= 2+0.02
MATCH_CONCURRENCY ?= 1
MATCH_PGN         ?= match.pgn
# four random opening plies, so that the games differ
MATCH_OPTIONS     ?= --random-plies 4
match: build
	python3 tests/match/match.py --engine ./$(BUILD)/vorn --games $(MATCH_GAMES) --tc $(MATCH_TC) \
	  --concurrency $(MATCH_CONCURRENCY) --pgn $(MATCH_PGN) $(MATCH_OPTIONS)

# Checks the match harness against Stockfish and the fake engines in tests/match/fakes.
match-selftest: deps
	python3 tests/match/selftest.py
