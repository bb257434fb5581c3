#!/bin/sh
# The speed of several builds of vorn_bench side by side: each build runs the
# whole bench in turn, round after round, so that a change of load on the
# machine falls on all of them alike. Prints for each build the perft leaves
# per second and the search's nodes per second (the totals of the bench's
# two sections) as min, median and max over the rounds, and the median of
# each round's ratio to the first build (the ratio of two runs a few seconds
# apart is steadier on a busy machine than either figure); and checks that
# every build searched the signature's node total.
#
#   bench/build_compare.sh [-n rounds] label=path/to/vorn_bench ...
set -eu

rounds=7
if [ "${1:-}" = "-n" ]; then
    rounds=$2
    shift 2
fi
if [ $# -eq 0 ]; then
    echo "usage: $0 [-n rounds] label=vorn_bench ..." >&2
    exit 2
fi
for b in "$@"; do
    path=${b#*=}
    [ -x "$path" ] || { echo "$0: no program $path" >&2; exit 2; }
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

r=1
while [ "$r" -le "$rounds" ]; do
    for b in "$@"; do
        label=${b%%=*}
        path=${b#*=}
        "$path" > "$out/run.txt"
        # the first total line is perft's, the second the search's
        awk '/^total/ { n++; for (i = 1; i <= NF; i++) if ($i == "M") rate = $(i - 1);
                        print (n == 1 ? "perft" : "search"), rate }' "$out/run.txt" |
            while read -r section rate; do echo "$rate" >> "$out/$label.$section"; done
        grep -q "^node total .* equals the signature" "$out/run.txt" ||
            { echo "$label: the search's node total differs from the signature's" >&2; exit 1; }
    done
    echo "round $r of $rounds done" >&2
    r=$((r + 1))
done

# min, median and max of a file of numbers, one a line
median='m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2'
stats() {
    sort -n "$1" | awk "{ v[NR] = \$1 } END { $median; printf \"%8.2f %8.2f %8.2f\", v[1], m, v[NR] }"
}
# the median of the round by round ratios of file $1 to file $2
ratio() {
    paste "$1" "$2" | awk '{ print $1 / $2 }' | sort -n |
        awk "{ v[NR] = \$1 } END { $median; printf \"%6.3f\", m }"
}

first=${1%%=*}
printf '%-14s %-36s %-36s\n' "" "perft M leaves/s" "search M nodes/s"
printf '%-14s %8s %8s %8s %7s   %8s %8s %8s %7s\n' build min median max ratio min median max ratio
for b in "$@"; do
    label=${b%%=*}
    printf '%-14s %s  %s   %s  %s\n' "$label" "$(stats "$out/$label.perft")" "$(ratio "$out/$label.perft" "$out/$first.perft")" \
        "$(stats "$out/$label.search")" "$(ratio "$out/$label.search" "$out/$first.search")"
done
echo "(ratio: the median of each round's figure over $first's)"
echo "($rounds rounds, the builds interleaved; every run searched the signature's node total)"
