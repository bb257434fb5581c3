#!/bin/sh
# The builds other people's tools make of the engine.
#
#   build_exe_test.sh exe SOURCE_DIR COMPILER
#     "make EXE=<path> CXX=<compiler>" run in the source folder with no other
#     argument, as distributed testing frameworks run it, with the path both
#     absolute (in a temporary folder) and relative to the source folder:
#     make returns without starting the console and leaves a working program
#     at the path, built for this machine's processor; its "bench" ends with
#     "<nodes> nodes <nps> nps", the nodes being the search's signature, as
#     such a framework reads the last line; it announces Threads and Hash,
#     which every test there sets. A second run of the same command only
#     copies the program again.
#   build_exe_test.sh install SOURCE_DIR BUILD_FOLDER
#     "make install PGO=0" staged in a temporary DESTDIR, the way a package
#     is built (PGO=0: g++ alone, so that no other compiler is needed here):
#     the installed program is built without -march or -mpopcnt, is
#     position-independent, has no popcnt, BMI2 or AVX instruction (on x86-64,
#     where objdump can tell), and runs the bench with the signature.
#     BUILD_FOLDER is where it is built (INSTALL_BUILD).
set -u

mode=$1
src=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# a make run from a make (make test) must not take over its flags
unset MAKEFLAGS MFLAGS MAKELEVEL
# compile jobs: the caller's JOBS, or two beside the other tests
JOBS=${JOBS:-2}
export JOBS

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

signature=$(sed -n 's/.*expected_total = \([0-9]*\);.*/\1/p' "$src/search/signature.h")
[ -n "$signature" ] || { echo "FAIL: no signature in $src/search/signature.h"; exit 1; }

# check_bench PROGRAM: the last line of "PROGRAM bench", run from an empty
# folder, is "<signature> nodes <nps> nps".
check_bench() {
    mkdir -p "$tmp/away"
    out=$(cd "$tmp/away" && "$1" bench </dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "$1 bench ended with status $status: $out"
    last=$(printf '%s\n' "$out" | tail -n 1)
    printf '%s\n' "$last" | grep -qE "^$signature nodes [1-9][0-9]* nps\$" ||
        fail "$1 bench: the last line is \"$last\", not \"$signature nodes <nps> nps\""
}

if [ "$mode" = exe ]; then
    cxx=$3
    if "$cxx" --version 2>/dev/null | grep -qi clang; then kind=clang; else kind=gcc; fi
    folder="$src/build-exe-$kind"
    # absolute, then relative to the source folder (a framework gives a bare
    # name there); both in folders make has to create
    for exe in "$tmp/bin/vorn-ob" "build-exe-$kind/relative/vorn-ob"; do
        case $exe in /*) path=$exe ;; *) path="$src/$exe" ;; esac
        rm -f "$path"
        (cd "$src" && timeout 1200 make EXE="$exe" CXX="$cxx" </dev/null >"$tmp/make.log" 2>&1)
        status=$?
        [ "$status" -eq 0 ] || { tail -n 40 "$tmp/make.log"; fail "make EXE=$exe CXX=$cxx ended with status $status"; continue; }
        # the console's prompt and banner would show it had been started
        grep -q '^vorn: \|Vorn.cfg' "$tmp/make.log" && fail "make EXE=$exe CXX=$cxx started the console"
        [ -x "$path" ] || { fail "make EXE=$exe CXX=$cxx left no program at $path"; continue; }
        check_bench "$path"
        uci=$(printf 'uci\nquit\n' | (cd "$tmp/away" && "$path"))
        for option in Threads Hash; do
            printf '%s\n' "$uci" | grep -q "^option name $option type spin " || fail "$path does not announce $option"
        done
        printf '%s\n' "$uci" | grep -qx uciok || fail "$path did not answer uciok"
    done
    # built for this machine, position-dependent, with full link-time
    # optimisation where the compiler has a choice
    flags="$folder/CMakeFiles/vorncore.dir/flags.make"
    for flag in -march=native -fno-pie; do
        grep -q -- "$flag" "$flags" 2>/dev/null || fail "the $kind build is not made with $flag"
    done
    if [ "$kind" = clang ]; then
        grep -q -- -flto=full "$flags" || fail "the clang build is not optimised as one module at the link"
        if grep -q 'profile-guided' "$tmp/make.log"; then
            grep -q -- -fprofile-use "$flags" || fail "the profile-guided build is not made with the profile"
            echo "$cxx: profile-guided build"
        else
            echo "$cxx: built without a profile: $(grep 'no llvm-profdata' "$tmp/make.log")"
        fi
    fi
    # the same command again: nothing to build, the same program copied
    cp "$tmp/bin/vorn-ob" "$tmp/first"
    (cd "$src" && make EXE="$tmp/bin/vorn-ob" CXX="$cxx" </dev/null >"$tmp/make.log" 2>&1) ||
        { tail -n 40 "$tmp/make.log"; fail "the second make EXE=... CXX=$cxx failed"; }
    cmp -s "$tmp/first" "$tmp/bin/vorn-ob" || fail "the second make EXE=... CXX=$cxx made another program"
    rm -rf "$src/build-exe-$kind/relative"
    [ "$failures" -eq 0 ] && echo "make EXE=... CXX=$cxx: all checks passed"
    exit "$failures"
fi

if [ "$mode" = install ]; then
    folder=$3
    (cd "$src" && timeout 1200 make install PGO=0 INSTALL_BUILD="$folder" DESTDIR="$tmp/root" PREFIX=/usr \
        </dev/null >"$tmp/make.log" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || { tail -n 40 "$tmp/make.log"; echo "FAIL: make install PGO=0 ended with status $status"; exit 1; }
    vorn="$tmp/root/usr/games/vorn"
    [ -x "$vorn" ] || { echo "FAIL: make install installed no program"; exit 1; }
    flags="$folder/CMakeFiles/vorncore.dir/flags.make"
    [ -f "$flags" ] || fail "no compile flags at $flags"
    grep -q -- '-march=\|-mpopcnt\|-fno-pie' "$flags" &&
        fail "the installed program is built for this machine: $(grep CXX_FLAGS "$flags")"
    if command -v readelf >/dev/null 2>&1; then
        readelf -h "$vorn" | grep -q 'Type:.*DYN' || fail "the installed program is not position-independent"
    fi
    if [ "$(uname -m)" = x86_64 ] && command -v objdump >/dev/null 2>&1; then
        objdump -d --no-show-raw-insn "$vorn" >"$tmp/disassembly"
        # popcnt: the bit count of a build machine that has it; pext and shlx:
        # BMI2; ymm: AVX. (tzcnt is no sign: it is the encoding of "rep bsf",
        # which older processors run as bsf.)
        for insn in popcnt pext shlx ymm; do
            grep -qw "$insn" "$tmp/disassembly" && fail "the installed program uses $insn"
        done
    else
        echo "the instructions are not checked on $(uname -m)"
    fi
    check_bench "$vorn"
    [ "$failures" -eq 0 ] && echo "make install PGO=0: a portable program, all checks passed"
    exit "$failures"
fi

echo "usage: build_exe_test.sh exe SOURCE_DIR COMPILER | install SOURCE_DIR BUILD_FOLDER"
exit 2
