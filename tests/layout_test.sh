#!/bin/sh
# The folders of the search keep to doc/layout.md: a file of the shared
# search folder (search/*.h, search/*.cpp) includes no header of an engine's
# folder (search/<engine>/), and an engine's folder includes no header of
# another engine's. Prints every include that breaks this and fails then.
#
#   layout_test.sh <source folder>         checks the source tree
#   layout_test.sh --selftest <folder>     makes a tree that breaks both rules
#                                          in <folder> and checks that the
#                                          check finds both
set -u

check() {
    root=$1
    bad=0
    for f in "$root"/search/*.h "$root"/search/*.cpp; do
        [ -f "$f" ] || continue
        hits=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"search/[^"/]*/' "$f")
        if [ -n "$hits" ]; then
            echo "$f includes an engine's header:"
            echo "$hits"
            bad=1
        fi
    done
    for dir in "$root"/search/*/; do
        [ -d "$dir" ] || continue
        engine=$(basename "$dir")
        for f in "$dir"*.h "$dir"*.cpp; do
            [ -f "$f" ] || continue
            hits=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"search/[^"/]*/' "$f" |
                   grep -v "\"search/$engine/")
            if [ -n "$hits" ]; then
                echo "$f includes another engine's header:"
                echo "$hits"
                bad=1
            fi
        done
    done
    return $bad
}

if [ "${1:-}" = "--selftest" ]; then
    t=$2
    rm -rf "$t"
    mkdir -p "$t/search/one" "$t/search/two"
    printf '#include "search/context.h"\n' > "$t/search/fine.cpp"
    printf '#include "search/one/a.h"\n' > "$t/search/shared.cpp"
    printf '#include "search/one/a.h"\n#include "search/context.h"\n' > "$t/search/one/a.cpp"
    printf '  #  include "search/one/a.h"\n' > "$t/search/two/b.cpp"
    out=$(check "$t")
    status=$?
    rm -rf "$t"
    if [ $status -eq 0 ]; then
        echo "selftest: the check passed a tree that breaks the layout"
        exit 1
    fi
    for want in "search/shared.cpp includes an engine's header" "search/two/b.cpp includes another engine's header"; do
        case "$out" in
            *"$want"*) ;;
            *) echo "selftest: not reported: $want"; echo "$out"; exit 1 ;;
        esac
    done
    case "$out" in
        *fine.cpp* | *one/a.cpp*) echo "selftest: a file that keeps the layout was reported"; echo "$out"; exit 1 ;;
    esac
    echo "selftest: both faults found"
    exit 0
fi

check "${1:?source folder}" || exit 1
echo "the shared search includes no engine's header, and no engine another's"
