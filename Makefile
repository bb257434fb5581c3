# Two commands for a newcomer:
#   make run   builds a Release binary if needed and starts vorn
#   make test  installs what the tests need, builds, and runs every test
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES   := cmake g++ make libgtest-dev stockfish polyglot python3

.PHONY: run build-deps build test test-sanitize deps bench bench-peers perf-compare clean match match-selftest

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
	rm -rf $(BUILD) $(SAN_BUILD)

# A long match by hand: vorn against Debian's Stockfish with its strength limited
# (UCI_Elo 1320, or the lowest the installed build accepts), judged by a
# Stockfish referee; prints the score, depth, time per move and every fault.
MATCH_GAMES       ?= 100
MATCH_TC          ?= 2+0.02
MATCH_CONCURRENCY ?= 1
MATCH_PGN         ?= match.pgn
match: build
	python3 tests/match/match.py --engine ./$(BUILD)/vorn --games $(MATCH_GAMES) --tc $(MATCH_TC) \
	  --concurrency $(MATCH_CONCURRENCY) --pgn $(MATCH_PGN)

# Checks the match harness against Stockfish and the fake engines in tests/match/fakes.
match-selftest: deps
	python3 tests/match/selftest.py
