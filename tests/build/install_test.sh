#!/bin/sh
# The installation as a user or a package build meets it.
#
#   install_test.sh install SOURCE_DIR BINARY
#     "make install" staged in a fresh DESTDIR with PREFIX=/usr (no root, the
#     real system untouched) puts exactly the expected files there; the
#     installed manual page renders without warnings; the links of the
#     installed README and pages lead to installed files; the installed binary,
#     started in an empty directory elsewhere, runs a bench and a short UCI
#     game; "make uninstall" with the same DESTDIR leaves no file behind.
#   install_test.sh manpage SOURCE_DIR BINARY
#     the manual page documents every option the engine announces after
#     "uci" and every console word of its "help".
set -u

mode=$1
src=$2
bin=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# a make run from a make (make test) must not take over its flags
unset MAKEFLAGS MFLAGS MAKELEVEL

stage=$(mktemp -d)
away=$(mktemp -d)
trap 'rm -rf "$stage" "$away"' EXIT

# Renders a manual page, failing on every warning of man or groff.
check_renders() {
    if command -v man >/dev/null 2>&1; then
        if ! MANWIDTH=80 man --warnings -l "$1" >"$stage/man.txt" 2>"$stage/man.err"; then
            fail "man -l $1 failed"
        fi
        [ -s "$stage/man.err" ] && fail "man -l $1 warns: $(cat "$stage/man.err")"
        grep -q "^NAME" "$stage/man.txt" || fail "man -l $1 shows no NAME section"
    else
        echo "man is not installed: rendering not checked with man"
    fi
    if command -v groff >/dev/null 2>&1; then
        gzip -dcf "$1" | groff -man -ww -z 2>"$stage/groff.err" || fail "groff fails on $1"
        [ -s "$stage/groff.err" ] && fail "groff warns on $1: $(cat "$stage/groff.err")"
    else
        echo "groff is not installed: rendering not checked with groff"
    fi
}

if [ "$mode" = manpage ]; then
    page="$src/doc/vorn.6"
    check_renders "$page"
    # the lines of one section of the page source
    section() { sed -n "/^\.SH $1\$/,/^\.SH /p" "$page"; }
    options=$(printf 'uci\nquit\n' | (cd "$away" && "$bin") | sed -n 's/^option name \(.*\) type .*/\1/p')
    [ -n "$options" ] || fail "the engine announced no option"
    echo "$options" | while IFS= read -r name; do
        section "UCI OPTIONS" | grep -qxF ".B $name" || { echo "FAIL: option \"$name\" is not in UCI OPTIONS"; exit 1; }
    done || failures=$((failures + 1))
    # the help lines read "word....text" or "word #....text"; moves are shown
    # by example (e2e4, e7e8Q) and have their own part of the page
    words=$(printf 'help\nquit\n' | (cd "$away" && "$bin") | sed -n 's/^\([a-z][a-z0-9]*\)[ #<>A-Z]*\.\..*/\1/p' |
            grep -v '^e[0-9]e[0-9]')
    [ -n "$words" ] || fail "help lists no word"
    echo "$words" | while IFS= read -r word; do
        section "CONSOLE WORDS" | grep -q "^\.B[IR]* \(.* \)\?$word\( \|\$\)" ||
            { echo "FAIL: console word \"$word\" is not in CONSOLE WORDS"; exit 1; }
    done || failures=$((failures + 1))
    [ "$failures" -eq 0 ] && echo "the page documents every option and console word"
    exit "$failures"
fi

# The files a staged install must put under DESTDIR, and nothing else.
expected="/usr/games/vorn
/usr/share/doc/vorn/README.md
/usr/share/doc/vorn/doc/console.md
/usr/share/doc/vorn/doc/endgame-tables.md
/usr/share/doc/vorn/doc/files.md
/usr/share/doc/vorn/doc/installing.md
/usr/share/doc/vorn/doc/layout.md
/usr/share/doc/vorn/doc/match/README.md
/usr/share/doc/vorn/doc/match/strength.svg
/usr/share/doc/vorn/doc/modern-eval.md
/usr/share/doc/vorn/doc/multipv.md
/usr/share/doc/vorn/doc/network-data.md
/usr/share/doc/vorn/doc/network-training.md
/usr/share/doc/vorn/doc/network.md
/usr/share/doc/vorn/doc/openbench.md
/usr/share/doc/vorn/doc/options.md
/usr/share/doc/vorn/doc/perft.md
/usr/share/doc/vorn/doc/speed.md
/usr/share/doc/vorn/doc/strength-limit.md
/usr/share/doc/vorn/doc/strength/README.md
/usr/share/doc/vorn/doc/tactics.md
/usr/share/doc/vorn/doc/threads.md
/usr/share/doc/vorn/doc/uci.md
/usr/share/doc/vorn/doc/wdl.md
/usr/share/doc/vorn/perftsuite.epd
/usr/share/doc/vorn/polyglot-vorn.ini
/usr/share/man/man6/vorn.6.gz"

make -s -C "$src" install DESTDIR="$stage/root" PREFIX=/usr VORN="$bin" >"$stage/make.log" 2>&1 ||
    { cat "$stage/make.log"; fail "make install"; exit 1; }
installed=$(cd "$stage/root" && find . ! -type d | sed 's/^\.//' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files:
$installed
expected:
$expected"
[ -x "$stage/root/usr/games/vorn" ] || fail "the installed binary is not executable"
cmp -s "$stage/root/usr/games/vorn" "$bin" || fail "the installed binary differs from the built one"

# Every relative link of the installed pages (a Markdown link or image,
# without its #anchor) leads to an installed file.
docs="$stage/root/usr/share/doc/vorn"
for page in $(cd "$docs" && find . -name '*.md' | LC_ALL=C sort); do
    dir=$(dirname "$page")
    for target in $(grep -o '](\([^)#:]*\)[)#]' "$docs/$page" | sed 's/^](//; s/[)#]$//' | sort -u); do
        [ -n "$target" ] && [ ! -f "$docs/$dir/$target" ] && fail "$page links to $target, which is not installed"
    done
done

check_renders "$stage/root/usr/share/man/man6/vorn.6.gz"

# The installed engine in an empty directory elsewhere: it needs nothing
# there. The bench ends with its line and writes nothing.
vorn="$stage/root/usr/games/vorn"
out=$(cd "$away" && "$vorn" bench 2 </dev/null)
status=$?
[ "$status" -eq 0 ] || fail "vorn bench 2 ended with status $status"
echo "$out" | tail -n 1 | grep -qE '^[0-9]+ nodes [0-9]+ nps$' || fail "vorn bench 2 printed: $out"
[ -z "$(ls -A "$away")" ] || fail "vorn bench wrote files: $(ls -A "$away")"

# A short UCI game, each line sent when the one before is answered (a
# "quit" that arrives during the search would end it before its answer);
# the engine writes its log there and nothing else.
mkfifo "$stage/in"
(cd "$away" && exec "$vorn" <"$stage/in" >"$stage/uci.out") &
pid=$!
exec 3>"$stage/in"
printf 'uci\nisready\nposition startpos moves e2e4\ngo depth 3\n' >&3
waited=0
until grep -q '^bestmove' "$stage/uci.out" || [ "$waited" -ge 600 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
printf 'quit\n' >&3
exec 3>&-
wait "$pid"
status=$?
uci=$(cat "$stage/uci.out")
[ "$status" -eq 0 ] || fail "the UCI session ended with status $status"
for line in uciok readyok; do
    echo "$uci" | grep -qx "$line" || fail "the UCI session did not answer $line: $uci"
done
echo "$uci" | grep -q '^info depth 3 ' || fail "the UCI session printed no depth 3: $uci"
echo "$uci" | grep -qE '^bestmove [a-h][1-8][a-h][1-8]' || fail "the UCI session did not answer bestmove: $uci"
[ "$(ls -A "$away")" = "Vorn.log" ] || fail "the engine left in its directory: $(ls -A "$away")"

make -s -C "$src" uninstall DESTDIR="$stage/root" PREFIX=/usr >"$stage/make.log" 2>&1 ||
    { cat "$stage/make.log"; fail "make uninstall"; }
left=$(cd "$stage/root" && find . ! -type d)
[ -z "$left" ] || fail "make uninstall left: $left"
[ -e "$stage/root/usr/share/doc/vorn" ] && fail "make uninstall left the documentation folder"

[ "$failures" -eq 0 ] && echo "staged install, run and uninstall: all checks passed"
exit "$failures"
