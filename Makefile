# Two commands for a newcomer:
#   make run   builds a Release binary if needed and starts vorn
#   make test  installs what the tests need, builds, and runs every test
#
# The program that make build and make run make, in $(BUILD): with PGO=1 (the
# default) clang++, optimised by a profile of a training run and at the link
# as one module (full link-time optimisation, not ThinLTO), tuned for this
# machine's processor and linked position-dependent, in $(PGO_BUILD); with
# PGO=0 g++ -O3 with link-time optimisation, in $(PLAIN_BUILD), which is also
# the build the tests use. doc/speed.md says why the first is the default.
PGO          ?= 1
PLAIN_BUILD  ?= build-plain
PGO_BUILD    ?= build
ifeq ($(PGO),0)
BUILD        := $(PLAIN_BUILD)
else
BUILD        := $(PGO_BUILD)
endif
SAN_BUILD    ?= build-sanitize
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES     := cmake g++ make libgtest-dev stockfish polyglot gnuchess-book python3 python3-torch strace man-db groff-base

.PHONY: all exe run build-deps build plain-build pgo-build pgo-check bench-builds test test-slow test-sanitize deps bench \
        bench-peers perf-compare clean match match-selftest calibrate fuzz-deps fuzz-build fuzz fuzz-ci datagen datagen-net tune \
        train train-deps

# Plain "make" builds the program "make build" builds and says where it is,
# but does not start it: make is what scripts, package tools and testing
# frameworks run to build, and they wait for it to return. "make run" is the
# command that builds and starts the console; a GUI is pointed at the built
# program. With EXE=<path>, plain "make" is the build that testing frameworks
# run (the exe target below).
EXE ?=
ifeq ($(strip $(EXE)),)
.DEFAULT_GOAL := all
else
.DEFAULT_GOAL := exe
endif

# Each target's steps depend on the ones before (the packages before the
# build, the profile before the optimised build), so this make runs them one
# after the other even under make -j; the compilers still run in parallel,
# JOBS at a time, under cmake --build.
.NOTPARALLEL:

all: build
	@echo "built $(BUILD)/vorn (make run builds and starts it)"

run: build
	./$(BUILD)/vorn

# Installs the compiler and cmake when they are missing, so that a new user's
# first command works on a bare machine: g++ always (the tests use it), and
# for the profile-guided build clang, llvm-profdata (package llvm) and the
# profile runtime.
build-deps:
	@missing=""; \
	command -v cmake >/dev/null 2>&1 || missing="$$missing cmake"; \
	command -v g++ >/dev/null 2>&1 || missing="$$missing g++"; \
	if [ "$(PGO)" != 0 ]; then \
	  command -v clang++ >/dev/null 2>&1 || missing="$$missing clang"; \
	  command -v $(PROFDATA) >/dev/null 2>&1 || missing="$$missing llvm"; \
	  command -v clang++ >/dev/null 2>&1 && test -f "$$(clang++ -print-file-name=libclang_rt.profile-$$(uname -m).a)" \
	    || missing="$$missing libclang-rt-dev"; \
	fi; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && apt-get install -y --no-install-recommends $$missing; \
	  else echo "run as root, or install:$$missing"; exit 1; fi; \
	fi

ifeq ($(PGO),0)
build: build-deps plain-build
else
build: build-deps pgo-build
endif

# configure_build(folder, cmake options): configures the folder unless its
# cache was made with the same options; a cache made with others (another
# compiler, or a folder from before the two builds) is started afresh.
configure_build = \
	if [ "$$(cat $(1)/.vorn-options 2>/dev/null)" != "$(2)" ]; then \
	  if [ -f $(1)/CMakeCache.txt ]; then echo "$(1): new build options, configuring afresh"; fi; \
	  rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; \
	  cmake -S . -B $(1) $(2) && echo "$(2)" > $(1)/.vorn-options; \
	fi

# The plain build is also the one the tests use; it leaves them out only
# while GoogleTest is not installed (make test installs it), so that make
# build PGO=0 works on a bare machine. Read when a recipe runs, after deps.
PLAIN_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=$(shell test -f /usr/include/gtest/gtest.h && echo ON || echo OFF)

plain-build:
	@$(call configure_build,$(PLAIN_BUILD),$(PLAIN_OPTIONS))
	cmake --build $(PLAIN_BUILD) -j $(JOBS) --target vorn

# The profile-guided build, in three steps:
# 1. $(PGO_GEN) is the same sources built with clang++ and instrumented;
# 2. its vorn_bench --train searches and counts perft on positions of
#    bench/training.h, none of them a position the bench measures, and
#    llvm-profdata merges what it recorded into $(PROFILE). This happens
#    whenever the instrumented program was rebuilt, that is whenever a source
#    changed, so that the profile always belongs to the sources (the whole
#    training takes a few seconds);
# 3. $(PGO_BUILD) is built by clang++ optimised by the profile, with
#    $(FAST_OPTIONS); a new profile recompiles all of it.
# A profile that does not fit the sources (a build run by hand with cmake
# --build after an edit) is no error: clang warns of each function that
# changed and optimises it without the profile.
PGO_GEN      ?= build-pgo-train
PROFILE      := $(abspath $(PGO_GEN))/vorn.profdata
PROFDATA     ?= llvm-profdata
# the compiler of the profile-guided build (make EXE=... CXX=... sets it)
PGO_CXX      ?= clang++
CLANG_OPTIONS   := -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(PGO_CXX) -DVORN_TESTS=OFF
# The speed build is also tuned for this machine's processor, linked
# position-dependent and optimised as one module at the link: together about
# 10% more search nodes and 20% more perft leaves a second than the profile
# alone. A program so built may not run on an older processor; the plain
# build runs anywhere.
FAST_OPTIONS    := -DVORN_NATIVE=ON -DVORN_NO_PIE=ON -DVORN_FULL_LTO=ON
PGO_GEN_OPTIONS := $(CLANG_OPTIONS) $(FAST_OPTIONS) -DVORN_PROFILE_GENERATE=$(abspath $(PGO_GEN))/raw
PGO_OPTIONS     := $(CLANG_OPTIONS) $(FAST_OPTIONS) -DVORN_PROFILE_USE=$(PROFILE)

pgo-build:
	@$(call configure_build,$(PGO_GEN),$(PGO_GEN_OPTIONS))
	cmake --build $(PGO_GEN) -j $(JOBS) --target vorn_bench
	@if [ ! -f $(PROFILE) ] || [ $(PGO_GEN)/bench/vorn_bench -nt $(PROFILE) ]; then \
	  echo "training the profile: $(PGO_GEN)/bench/vorn_bench --train"; \
	  rm -rf $(PGO_GEN)/raw; \
	  (cd $(PGO_GEN) && ./bench/vorn_bench --train > train.log) || { cat $(PGO_GEN)/train.log; exit 1; }; \
	  $(PROFDATA) merge -o $(PROFILE).new $(PGO_GEN)/raw/*.profraw && mv $(PROFILE).new $(PROFILE); \
	fi
	@$(call configure_build,$(PGO_BUILD),$(PGO_OPTIONS))
	cmake --build $(PGO_BUILD) -j $(JOBS) --target vorn

# The build testing frameworks make: "make EXE=<path> CXX=<compiler>" in this
# folder, with no other argument, builds the fastest program that compiler
# makes and copies it to <path> (relative to this folder, or absolute),
# installing nothing and starting nothing. Such a framework builds on the
# machine that plays, from a fresh copy of the sources, so the program is
# tuned for this machine's processor and linked position-dependent
# ($(FAST_OPTIONS)) whatever the compiler:
# - clang++ (any name or path whose --version says clang): the profile-guided
#   build of make build, made by that compiler, when the llvm-profdata of its
#   own version (beside the compiler's real path, or llvm-profdata-<major>)
#   and its profile runtime are there; otherwise the same build without the
#   profile;
# - another compiler (g++): -O3 with link-time optimisation. g++'s own
#   profile-guided optimisation measured nothing (doc/speed.md).
# The folders are $(EXE_BUILD) and, for the profile, $(EXE_BUILD)-train;
# a second build of the same sources only copies. Without CXX, EXE gets a
# copy of the program make build makes.
EXE_CXX      := $(if $(filter default,$(origin CXX)),,$(CXX))
ifneq ($(EXE_CXX),)
EXE_KIND     := $(if $(shell $(EXE_CXX) --version 2>/dev/null | grep -i clang),clang,gcc)
EXE_BUILD    ?= build-exe-$(EXE_KIND)
endif
EXE_OPTIONS  := -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(EXE_CXX) -DVORN_TESTS=OFF -DVORN_BENCH=OFF \
                $(FAST_OPTIONS)
# Prints the llvm-profdata of the compiler's own version, or nothing: a
# profile written by another version may not be one the compiler reads.
exe_profdata = real=$$(readlink -f "$$(command -v $(EXE_CXX))") && \
	major=$$($(EXE_CXX) -dumpversion | cut -d. -f1) && \
	for p in "$$(dirname "$$real")/llvm-profdata" "$$(command -v llvm-profdata-$$major)"; do \
	  if [ -n "$$p" ] && [ -x "$$p" ]; then echo "$$p"; break; fi; \
	done
# Whether the compiler links an instrumented program (its profile runtime is
# installed).
exe_profile_runtime = mkdir -p $(EXE_BUILD) && printf 'int main() { return 0; }\n' > $(EXE_BUILD)/runtime-check.cpp && \
	$(EXE_CXX) -fprofile-generate $(EXE_BUILD)/runtime-check.cpp -o $(EXE_BUILD)/runtime-check >/dev/null 2>&1
# Copies a program to EXE through a temporary file, so that a copy of EXE
# still running (a match in progress) is never written into.
copy_exe = mkdir -p "$(dir $(EXE))" && cp -f $(1) "$(EXE).part" && mv -f "$(EXE).part" "$(EXE)" && \
	echo "$(EXE): a copy of $(1)"

exe:
	@test -n "$(strip $(EXE))" || { echo "make exe needs EXE=<path of the program to make>"; exit 2; }
ifeq ($(EXE_CXX),)
	$(MAKE) --no-print-directory build
	@$(call copy_exe,$(BUILD)/vorn)
else ifeq ($(EXE_KIND),clang)
	@profdata=$$($(exe_profdata)); \
	if [ -n "$$profdata" ] && $(exe_profile_runtime); then \
	  echo "$(EXE_CXX): profile-guided, with $$profdata"; \
	  $(MAKE) --no-print-directory pgo-build PGO_CXX=$(EXE_CXX) PROFDATA=$$profdata \
	    PGO_GEN=$(EXE_BUILD)-train PGO_BUILD=$(EXE_BUILD) || exit 1; \
	else \
	  echo "$(EXE_CXX): no llvm-profdata of its version or no profile runtime; building without a profile"; \
	  $(call configure_build,$(EXE_BUILD),$(EXE_OPTIONS)) && \
	  cmake --build $(EXE_BUILD) -j $(JOBS) --target vorn || exit 1; \
	fi
	@$(call copy_exe,$(EXE_BUILD)/vorn)
else
	@$(call configure_build,$(EXE_BUILD),$(EXE_OPTIONS))
	cmake --build $(EXE_BUILD) -j $(JOBS) --target vorn
	@$(call copy_exe,$(EXE_BUILD)/vorn)
endif

# CI: the profile-guided build's vorn_bench searches the signature and counts
# the bench's perft positions, and both must equal the committed figures.
pgo-check:
	$(MAKE) --no-print-directory build PGO=1
	cmake --build $(PGO_BUILD) -j $(JOBS) --target vorn_bench
	./$(PGO_BUILD)/bench/vorn_bench --check

# The speed figures of doc/speed.md: the g++ build, clang++ with ThinLTO and the
# profile-guided build, each running the whole bench in turn, BENCH_ROUNDS
# rounds.
CLANG_BUILD  ?= build-clang
BENCH_ROUNDS ?= 7
bench-builds:
	$(MAKE) --no-print-directory build PGO=0
	$(MAKE) --no-print-directory build PGO=1
	@$(call configure_build,$(CLANG_BUILD),$(CLANG_OPTIONS))
	cmake --build $(PLAIN_BUILD) -j $(JOBS) --target vorn_bench
	cmake --build $(CLANG_BUILD) -j $(JOBS) --target vorn_bench
	cmake --build $(PGO_BUILD) -j $(JOBS) --target vorn_bench
	bench/build_compare.sh -n $(BENCH_ROUNDS) g++=$(PLAIN_BUILD)/bench/vorn_bench \
	  clang-thinlto=$(CLANG_BUILD)/bench/vorn_bench clang-pgo=$(PGO_BUILD)/bench/vorn_bench

# The network's trainer and its tests run on PyTorch (Debian's
# python3-torch), which Debian installs for its own /usr/bin/python3: a
# python3 earlier on the PATH may not see it.
TORCH_CHECK := { python3 -c 'import torch' >/dev/null 2>&1 || /usr/bin/python3 -c 'import torch' >/dev/null 2>&1; }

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
	$(TORCH_CHECK) || missing="$$missing python3-torch"; \
	command -v strace >/dev/null 2>&1 || missing="$$missing strace"; \
	command -v man >/dev/null 2>&1 || missing="$$missing man-db"; \
	command -v groff >/dev/null 2>&1 || missing="$$missing groff-base"; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && apt-get install -y --no-install-recommends $$missing; \
	  else echo "run as root, or install:$$missing"; exit 1; fi; \
	fi

# make test runs every test but those labelled slow (tests/CMakeLists.txt):
# the rebuilds of the whole program, the matches and the harness's
# self-check, which make test-slow runs in the same build (CI runs both).
test: deps
	@$(call configure_build,$(PLAIN_BUILD),$(PLAIN_OPTIONS))
	cmake --build $(PLAIN_BUILD) -j $(JOBS)
	cd $(PLAIN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

test-slow: deps
	@$(call configure_build,$(PLAIN_BUILD),$(PLAIN_OPTIONS))
	cmake --build $(PLAIN_BUILD) -j $(JOBS)
	cd $(PLAIN_BUILD) && ctest --output-on-failure -j $(JOBS) -L slow

# The tests in a build with AddressSanitizer and UndefinedBehaviorSanitizer:
# those of make test and the matches of make test-slow, not the ones that
# run no program of the build folder (labelled own-build: the rebuilds, the
# harness's self-check), which would only run again what make test-slow ran.
test-sanitize: deps
	@test -f $(SAN_BUILD)/CMakeCache.txt || cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && VORN_SANITIZED=1 ctest --output-on-failure -j $(JOBS) -LE own-build

# The tests of the search in several threads, of the table the threads
# share, of the lines a GUI sends during a search or a go perft (which the
# input's reader thread takes while they run), and of the scores and lines a
# stopped search of several threads ends with, in a build with
# ThreadSanitizer: every data race, in the program the tests drive and in the
# tests' own process, fails them.
TSAN_BUILD  ?= build-tsan
TSAN_TESTS  := *ThreadsSearch*:Threads*:TranspositionTable*:UciBot.LichessBotThreadsAreTaken:ProtocolDuringSearch.*:UciGo.*:UciLog.*:UciScores.*:UciPerft.*:UciNetwork.Threads*
.PHONY: test-thread
test-thread: deps
	@test -f $(TSAN_BUILD)/CMakeCache.txt || cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_THREAD_SANITIZE=ON -DVORN_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target vorn_tests
	cd $(TSAN_BUILD) && VORN_SANITIZED=1 TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./tests/vorn_tests --gtest_filter='$(TSAN_TESTS)'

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
	rm -rf $(PGO_BUILD) $(PGO_GEN) $(PLAIN_BUILD) $(CLANG_BUILD) $(SAN_BUILD) $(FUZZ_BUILD) \
	  build-exe-gcc build-exe-clang build-exe-clang-train $(INSTALL_BUILD) $(INSTALL_BUILD)-train $(TSAN_BUILD)

# Fuzzing with libFuzzer: one harness for each way text gets into the engine
# (FEN, console, UCI, Vorn.cfg and the perft suite) and one for endgame-table
# files, built with clang++ and the address and undefined-behaviour checks in
# $(FUZZ_BUILD). The seeds in
# fuzz/corpus/<harness> are copied into the build folder and fuzzed there, so
# that what the fuzzer finds never lands in the source tree; crash inputs go
# to $(FUZZ_BUILD)/artifacts. The table harness's seeds are made there from
# the real tables in $(SYZYGY_TABLES) (fuzz/syzygy_seeds.py), which the
# project does not copy.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS      := fen_fuzz console_fuzz uci_fuzz config_fuzz syzygy_fuzz
FUZZ_DIR     := $(abspath $(FUZZ_BUILD))
SYZYGY_TABLES ?= ../shared/syzygy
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
	@for f in $(FUZZERS); do mkdir -p $(FUZZ_DIR)/corpus/$$f && \
	  if [ -d fuzz/corpus/$$f ]; then cp -R fuzz/corpus/$$f/. $(FUZZ_DIR)/corpus/$$f/; fi; done
	@python3 fuzz/syzygy_seeds.py $(SYZYGY_TABLES) $(FUZZ_DIR)/seeds/syzygy_fuzz
	@cp $(FUZZ_DIR)/seeds/syzygy_fuzz/* $(FUZZ_DIR)/corpus/syzygy_fuzz/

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

# CI: every seed once through its harness (given as files, which libFuzzer
# runs and never writes to), then a minute of fuzzing each.
fuzz-ci: fuzz-build
	@for f in $(FUZZERS); do \
	  echo "== $$f: the seeds"; \
	  seeds=$$(if [ -d fuzz/corpus/$$f ]; then echo fuzz/corpus/$$f/*; else echo $(FUZZ_DIR)/seeds/$$f/*; fi); \
	  $(FUZZ_DIR)/fuzz/$$f $(FUZZ_FLAGS) $$seeds > $(FUZZ_DIR)/$$f-seeds.log 2>&1 \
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

# The strength scale by hand: for each UCI_Elo setting, a match of the engine
# at that setting against Stockfish at the same UCI_Elo (its lowest level for
# settings below it), and "full" against Stockfish at CAL_FULL_OPPONENT. Prints
# the table and writes the chart; logs and gzipped PGNs go to CAL_OUT, and a
# setting whose log is there already is not played again.
CAL_SETTINGS      ?= 1350,1450,1550,1650,full
CAL_GAMES         ?= 200
CAL_TC            ?= 10+0.1
CAL_CONCURRENCY   ?= 6
CAL_FULL_OPPONENT ?= 1800
CAL_OUT           ?= calibration
CAL_SVG           ?= doc/match/strength.svg
# where "full" sits in the chart: Classic's full strength (the search the
# calibration plays unless CAL_OPTIONS chooses another)
CAL_FULL_ELO      ?= $(shell grep -o 'ELO_CLASSIC_FULL = [0-9]*' search/strength.h | grep -o '[0-9]*$$')
# Stockfish keeps 30 ms a move in hand: without it, it lost games on time at
# the faster clocks.
CAL_OPTIONS       ?= --opponent-option "Move Overhead=30"
calibrate: build
	python3 tests/match/calibrate.py --engine ./$(BUILD)/vorn --settings $(CAL_SETTINGS) --games $(CAL_GAMES) \
	  --tc $(CAL_TC) --concurrency $(CAL_CONCURRENCY) --full-opponent $(CAL_FULL_OPPONENT) \
	  --full-elo $(CAL_FULL_ELO) \
	  --out $(CAL_OUT) --svg $(CAL_SVG) $(CAL_OPTIONS)

# The modern evaluation's training data and weights, by hand (doc/modern-eval.md,
# "Tuning the evaluation"). make datagen plays DATAGEN_GAMES games of DATAGEN_ENGINE
# (a copy of the plain build unless given) against itself at DATAGEN_NODES
# nodes a move from random openings of the shared book (seed DATAGEN_SEED),
# DATAGEN_OPTIONS given to both sides as fastchess engine options, extracts
# the quiet positions labelled with the results into $(DATA)/positions.txt,
# labels every LABEL_EVERY-th of them again with Stockfish's view at
# LABEL_NODES nodes blended with the results (LABEL_WEIGHT the results'
# share) into $(DATA)/positions-labelled.txt, and blends those again with
# TUNE_WEIGHT the results' share (no new search) into
# $(DATA)/positions-tune.txt. make tune fits the weights to the
# positions-tune.txt of the folders TUNE_SETS together (or to the file
# TUNE_DATA) and writes eval/weights_tuned.cpp. The defaults are the
# settings of the committed weights.
DATA                ?= data
DATAGEN_GAMES       ?= 6000
DATAGEN_NODES       ?= 20000
DATAGEN_SEED        ?= 20261221
DATAGEN_CONCURRENCY ?= 5
DATAGEN_OPTIONS     ?=
DATAGEN_ENGINE      ?=
LABEL_NODES         ?= 3000
LABEL_WEIGHT        ?= 0.5
LABEL_EVERY         ?= 2
LABEL_PROCESSES     ?= 3
TUNE_WEIGHT         ?= 0
TUNE_SETS           ?= $(DATA)
TUNE_DATA           ?=
TUNE_EPOCHS         ?= 2000
TUNE_RATE           ?= 2
TUNE_THREADS        ?= 2
datagen: plain-build
	cmake --build $(PLAIN_BUILD) -j $(JOBS) --target vorn_extract
	@mkdir -p $(DATA)
	cp $(or $(DATAGEN_ENGINE),$(PLAIN_BUILD)/vorn) $(DATA)/vorn-datagen
	tools/datagen/datagen.sh $(abspath $(DATA))/vorn-datagen $(abspath $(DATA))/games.pgn $(DATAGEN_GAMES) \
	  $(DATAGEN_NODES) $(DATAGEN_SEED) $(DATAGEN_CONCURRENCY) $(DATAGEN_OPTIONS) > $(DATA)/datagen.log
	./$(PLAIN_BUILD)/tools/tune/vorn_extract $(DATA)/positions.txt $(DATA)/games.pgn
	python3 tools/datagen/label.py $(DATA)/positions.txt $(DATA)/positions-labelled.txt \
	  --nodes $(LABEL_NODES) --weight $(LABEL_WEIGHT) --every $(LABEL_EVERY) --processes $(LABEL_PROCESSES)
	python3 tools/datagen/reblend.py $(DATA)/positions.txt $(DATA)/positions-labelled.txt \
	  $(DATA)/positions-tune.txt --from $(LABEL_WEIGHT) --to $(TUNE_WEIGHT) --every $(LABEL_EVERY)

# the sets, one after the other, as the file the tuner reads
TUNE_SET_FILES := $(addsuffix /positions-tune.txt,$(TUNE_SETS))
TUNE_INPUT     := $(or $(TUNE_DATA),$(if $(filter 1,$(words $(TUNE_SETS))),$(TUNE_SET_FILES),$(DATA)/tune-set.txt))
tune:
	@$(call configure_build,$(PLAIN_BUILD),$(PLAIN_OPTIONS))
	cmake --build $(PLAIN_BUILD) -j $(JOBS) --target vorn_tune
	@for f in $(or $(TUNE_DATA),$(TUNE_SET_FILES)); do test -f $$f || { echo "no $$f: run make datagen first"; exit 1; }; done
	$(if $(TUNE_DATA),,$(if $(filter 1,$(words $(TUNE_SETS))),,cat $(TUNE_SET_FILES) > $(DATA)/tune-set.txt))
	./$(PLAIN_BUILD)/tools/tune/vorn_tune --data $(TUNE_INPUT) --out eval/weights_tuned.cpp \
	  --epochs $(TUNE_EPOCHS) --rate $(TUNE_RATE) --threads $(TUNE_THREADS)

# The network's training data, by hand (doc/network-data.md): make
# datagen-net starts DATAGEN_NET_JOBS processes of vorn_netgen at once, each
# playing the Modern search against itself at DATAGEN_NET_NODES nodes a move
# from openings of DATAGEN_NET_BOOK, one game at a time, until it has kept
# DATAGEN_NET_POSITIONS positions or, when DATAGEN_NET_SECONDS is given,
# finished the game that runs past that many seconds; process i has the seed of
# DATAGEN_NET_SEED and i, and writes $(DATAGEN_NET_DIR)/worker-<i>.bin
# (32-byte records) and worker-<i>.log. The program runs from a copy in
# DATAGEN_NET_DIR, so that a build meanwhile changes no running game, and
# DATAGEN_NET_DIR/command.txt keeps what was run.
DATAGEN_NET_JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
DATAGEN_NET_SEED      ?= 20261221
DATAGEN_NET_NODES     ?= 5000
DATAGEN_NET_POSITIONS ?= 1000000
DATAGEN_NET_DIR       ?= $(DATA)/net
DATAGEN_NET_BOOK      ?= $(firstword $(wildcard $(abspath ../shared/books/8moves_v3.pgn) \
                           $(abspath ../../shared/books/8moves_v3.pgn)) ../shared/books/8moves_v3.pgn)
DATAGEN_NET_SECONDS   ?=
DATAGEN_NET_OPTIONS   ?=
.PHONY: datagen-net
datagen-net:
	@$(call configure_build,$(PLAIN_BUILD),$(PLAIN_OPTIONS))
	cmake --build $(PLAIN_BUILD) -j $(JOBS) --target vorn_netgen
	@test -f "$(DATAGEN_NET_BOOK)" || { echo "no book at $(DATAGEN_NET_BOOK): give DATAGEN_NET_BOOK"; exit 1; }
	@mkdir -p $(DATAGEN_NET_DIR)
	cp -f $(PLAIN_BUILD)/tools/netgen/vorn_netgen $(DATAGEN_NET_DIR)/vorn_netgen.part
	mv -f $(DATAGEN_NET_DIR)/vorn_netgen.part $(DATAGEN_NET_DIR)/vorn_netgen
	@echo "$(DATAGEN_NET_JOBS) x vorn_netgen play --book $(DATAGEN_NET_BOOK) --seed $(DATAGEN_NET_SEED)" \
	  "--worker <i> --nodes $(DATAGEN_NET_NODES) --positions $(DATAGEN_NET_POSITIONS)" \
	  "$(if $(DATAGEN_NET_SECONDS),--seconds $(DATAGEN_NET_SECONDS)) $(DATAGEN_NET_OPTIONS)" \
	  "(commit $$(git rev-parse --short HEAD 2>/dev/null))" > $(DATAGEN_NET_DIR)/command.txt
	@cat $(DATAGEN_NET_DIR)/command.txt
	@pids=""; i=0; while [ $$i -lt $(DATAGEN_NET_JOBS) ]; do \
	  $(DATAGEN_NET_DIR)/vorn_netgen play --out $(DATAGEN_NET_DIR)/worker-$$i.bin --book $(DATAGEN_NET_BOOK) \
	    --seed $(DATAGEN_NET_SEED) --worker $$i --nodes $(DATAGEN_NET_NODES) \
	    --positions $(DATAGEN_NET_POSITIONS) $(if $(DATAGEN_NET_SECONDS),--seconds $(DATAGEN_NET_SECONDS)) \
	    $(DATAGEN_NET_OPTIONS) 2> $(DATAGEN_NET_DIR)/worker-$$i.log & \
	  pids="$$pids $$!"; i=$$((i + 1)); \
	done; \
	failed=0; for p in $$pids; do wait $$p || failed=1; done; \
	grep -h '^done:' $(DATAGEN_NET_DIR)/worker-*.log; \
	echo "positions: $$(( $$(cat $(DATAGEN_NET_DIR)/worker-*.bin | wc -c) / 32 ))"; \
	exit $$failed

# The evaluation network from the records of make datagen-net
# (doc/network-training.md): tools/train/train.py reads the whole records of
# the files TRAIN_DATA's globs match, trains TRAIN_EPOCHS epochs of a net with
# TRAIN_HIDDEN neurons and TRAIN_BUCKETS output buckets (1: one output layer,
# the built-in net's kind) on the target TRAIN_LAMBDA * search score + (1 -
# TRAIN_LAMBDA) * result, from seed TRAIN_SEED on TRAIN_THREADS threads, and
# writes the network file TRAIN_OUT and its log TRAIN_OUT.log. The same data
# and settings give the same file.
TRAIN_DATA    ?= $(DATAGEN_NET_DIR)/worker-*.bin
TRAIN_OUT     ?= $(DATA)/net/vorn.nnue
TRAIN_EPOCHS  ?= 30
TRAIN_HIDDEN  ?= 256
TRAIN_BUCKETS ?= 1
TRAIN_LAMBDA  ?= 1.0
TRAIN_SEED    ?= 1
TRAIN_THREADS ?= 1
TRAIN_OPTIONS ?=
# the first python3 that has PyTorch; read when the recipe runs, after train-deps
TRAIN_PYTHON  ?= $(shell for p in python3 /usr/bin/python3; do $$p -c 'import torch' >/dev/null 2>&1 && { echo $$p; break; }; done)
train-deps:
	@if ! $(TORCH_CHECK); then \
	  echo "installing: python3-torch"; \
	  if [ "$$(id -u)" = 0 ]; then apt-get update -qq && apt-get install -y --no-install-recommends python3-torch; \
	  else echo "run as root, or install: python3-torch"; exit 1; fi; \
	fi

train: train-deps
	$(TRAIN_PYTHON) tools/train/train.py $(foreach g,$(TRAIN_DATA),--data '$(g)') --out $(TRAIN_OUT) \
	  --epochs $(TRAIN_EPOCHS) --hidden $(TRAIN_HIDDEN) --output-buckets $(TRAIN_BUCKETS) \
	  --lambda $(TRAIN_LAMBDA) --seed $(TRAIN_SEED) \
	  --threads $(TRAIN_THREADS) --log $(TRAIN_OUT).log $(TRAIN_OPTIONS)

# The tactics suite by hand (doc/tactics.md): VORN (the plain build unless
# given) with the setoption pairs of OPTIONS (Name=Value) on each position of
# TACTICS_EPD for MOVETIME milliseconds; prints the positions not solved and
# "solved N of M".
TACTICS_EPD     ?= tools/tactics/vorn-tactics.epd
OPTIONS         ?= Search=Modern Evaluation=Network Threads=1 Hash=64
MOVETIME        ?= 1000
.PHONY: tactics
tactics:
	@$(if $(VORN),test -x "$(VORN)" || { echo "no program at VORN=$(VORN)"; exit 2; },$(MAKE) --no-print-directory plain-build)
	python3 tools/tactics/run_suite.py --engine $(or $(VORN),$(PLAIN_BUILD)/vorn) --epd $(TACTICS_EPD) \
	  --options "$(OPTIONS)" --movetime $(MOVETIME)

# Checks the match harness against Stockfish and the fake engines in tests/match/fakes.
match-selftest: deps
	python3 tests/match/selftest.py

# Installing like other engines. "make install" builds the Release binary and
# copies it, its manual page and its documentation under PREFIX, or under
# DESTDIR/PREFIX when DESTDIR is set (staged installs for packages and the
# tests); "make uninstall" removes exactly those files again, and the
# documentation folder, which is the engine's own. The binary goes to
# $(PREFIX)/games, where Debian keeps games and chess engines (as in
# /usr/games/stockfish), the manual page to section 6, games, gzipped as
# Debian ships its manual pages. VORN=path installs that binary as it is,
# without building.
#
# The installed program runs on the machines a package goes to, not only on
# the one that built it: the build of make build (PGO=1: clang++ with the
# profile; PGO=0: g++), but for the processors ARCH names and
# position-independent, as distributions build their programs, in
# $(INSTALL_BUILD). ARCH, given on make's command line:
#   portable   (the default) the compiler's own default target, that is every
#              processor the distribution's packages run on; no instruction
#              the build machine happens to have
#   x86-64-v2, x86-64-v3, ... any -march value of the compiler
#   native     this machine only: installs the speed build of make build itself
# Only the command line sets ARCH: in the environment the name often holds a
# kernel's architecture (x86_64) for other builds.
ifneq ($(origin ARCH),command line)
ARCH            := portable
endif
INSTALL_BUILD   ?= build-install
INSTALL_FAST_OPTIONS := -DVORN_ARCH=$(ARCH) -DVORN_FULL_LTO=ON
INSTALL_PLAIN_OPTIONS := -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=OFF -DVORN_ARCH=$(ARCH)
INSTALL_PROGRAM := $(if $(filter native,$(ARCH)),$(BUILD)/vorn,$(INSTALL_BUILD)/vorn)
PREFIX          ?= /usr/local
DESTDIR         ?=
VORN            ?=
games_dir       := $(PREFIX)/games
man6_dir        := $(PREFIX)/share/man/man6
vorn_doc_dir    := $(PREFIX)/share/doc/vorn
# the sample polyglot file, and the perft suite that testmovegen reads from
# the current directory, for the user to copy there
VORN_DOC_FILES  := README.md doc/polyglot-vorn.ini perftsuite.epd
# the pages the README links to, kept in doc/ beside it so that the links of
# the installed README lead to them
VORN_DOC_PAGES  := $(sort $(wildcard doc/*.md)) doc/strength/README.md doc/match/README.md doc/match/strength.svg
VORN_DOC_DIRS   := $(vorn_doc_dir)/doc/strength $(vorn_doc_dir)/doc/match $(vorn_doc_dir)/doc
VORN_INSTALLED  := $(games_dir)/vorn $(man6_dir)/vorn.6.gz $(addprefix $(vorn_doc_dir)/,$(notdir $(VORN_DOC_FILES)) $(VORN_DOC_PAGES))

.PHONY: install install-build uninstall

install-build:
ifeq ($(ARCH),native)
	$(MAKE) --no-print-directory build
else ifeq ($(PGO),0)
	$(MAKE) --no-print-directory build-deps
	@$(call configure_build,$(INSTALL_BUILD),$(INSTALL_PLAIN_OPTIONS))
	cmake --build $(INSTALL_BUILD) -j $(JOBS) --target vorn
else
	$(MAKE) --no-print-directory build-deps
	$(MAKE) --no-print-directory pgo-build PGO_GEN=$(INSTALL_BUILD)-train PGO_BUILD=$(INSTALL_BUILD) \
	  'FAST_OPTIONS=$(INSTALL_FAST_OPTIONS)'
endif

install: $(if $(VORN),,install-build)
	install -d $(DESTDIR)$(games_dir) $(DESTDIR)$(man6_dir) $(DESTDIR)$(vorn_doc_dir)
	install -m 755 $(or $(VORN),$(INSTALL_PROGRAM)) $(DESTDIR)$(games_dir)/vorn
	gzip -9 -n -c doc/vorn.6 > $(DESTDIR)$(man6_dir)/vorn.6.gz
	chmod 644 $(DESTDIR)$(man6_dir)/vorn.6.gz
	install -m 644 $(VORN_DOC_FILES) $(DESTDIR)$(vorn_doc_dir)/
	install -d $(addprefix $(DESTDIR),$(VORN_DOC_DIRS))
	for page in $(VORN_DOC_PAGES); do install -m 644 "$$page" "$(DESTDIR)$(vorn_doc_dir)/$$page" || exit 1; done

uninstall:
	rm -f $(addprefix $(DESTDIR),$(VORN_INSTALLED))
	-rmdir $(addprefix $(DESTDIR),$(VORN_DOC_DIRS)) $(DESTDIR)$(vorn_doc_dir) 2>/dev/null

# Strength work by hand, never by make test: the shared match runner plays
# a build against another, from the shared openings in random order with a
# fixed seed, each opening with both colours; PGNs, the runner's log and one
# summary line per match (summary.txt) go to $(RUNS), which git ignores.
#   make sprt BASE=/tmp/base/vorn [NEW=...] [TC=4+0.04 ELO1=15 ...]
#             NEW_OPTIONS="option.Search=Modern" BASE_OPTIONS="option.Search=Modern"
#   make gauntlet [NEW=...] [GAUNTLET_ROUNDS=100 TC=10+0.1]
# BASE is a vorn binary built from the commit before (for example
# git archive <commit> | tar -x -C /tmp/base-src, then cmake and a build
# there); NEW defaults to the plain build of this tree.
RUNS            ?= strength-runs
NEW             ?= $(PLAIN_BUILD)/vorn
BASE            ?=
TC              ?= 8+0.08
ELO0            ?= 0
ELO1            ?= 5
ALPHA           ?= 0.05
BETA            ?= 0.05
ROUNDS          ?= 5000
CONCURRENCY     ?= 5
HASH            ?= 16
SEED            ?= 20261221
BOOK            ?= $(abspath ../shared/books/8moves_v3.pgn)
BOOK_FORMAT     ?= pgn
VARIANT         ?= standard
NEW_OPTIONS     ?= option.Search=Modern
BASE_OPTIONS    ?= option.Search=Modern
SPRT_NAME       ?= sprt
STRENGTH_ENV     = TC=$(TC) ELO0=$(ELO0) ELO1=$(ELO1) ALPHA=$(ALPHA) BETA=$(BETA) CONCURRENCY=$(CONCURRENCY) \
                   HASH=$(HASH) SEED=$(SEED) BOOK=$(BOOK) BOOK_FORMAT=$(BOOK_FORMAT) VARIANT=$(VARIANT) RUNS=$(RUNS)

.PHONY: sprt gauntlet
sprt:
	@test -n "$(BASE)" || { echo "make sprt needs BASE=<vorn binary of the build before>"; exit 2; }
	@test -x "$(NEW)" || $(MAKE) --no-print-directory plain-build
	$(STRENGTH_ENV) ROUNDS=$(ROUNDS) NEW_OPTIONS="$(NEW_OPTIONS)" BASE_OPTIONS="$(BASE_OPTIONS)" \
	  tests/match/strength.sh sprt $(SPRT_NAME) $(NEW) $(BASE)

# The gauntlet: NEW against Debian's Stockfish at each UCI_Elo of
# GAUNTLET_ELOS and the engines of GAUNTLET_OPPONENTS (Debian's programs in
# /usr/games), GAUNTLET_ROUNDS rounds (two games a round) each, every engine
# with Hash $(HASH) and one thread.
GAUNTLET_ROUNDS    ?= 100
GAUNTLET_ELOS      ?= 2600 2850
GAUNTLET_OPPONENTS ?= ethereal-chess toga2 glaurung
gauntlet:
	@test -x "$(NEW)" || $(MAKE) --no-print-directory plain-build
	@for elo in $(GAUNTLET_ELOS); do \
	  $(STRENGTH_ENV) ROUNDS=$(GAUNTLET_ROUNDS) NEW_OPTIONS="$(NEW_OPTIONS)" \
	    BASE_OPTIONS="option.UCI_LimitStrength=true option.UCI_Elo=$$elo" \
	    tests/match/strength.sh match gauntlet-stockfish$$elo $(NEW) /usr/games/stockfish || exit 1; \
	done
	@for opp in $(GAUNTLET_OPPONENTS); do \
	  $(STRENGTH_ENV) ROUNDS=$(GAUNTLET_ROUNDS) NEW_OPTIONS="$(NEW_OPTIONS)" BASE_OPTIONS="" \
	    tests/match/strength.sh match gauntlet-$$opp $(NEW) /usr/games/$$opp || exit 1; \
	done
