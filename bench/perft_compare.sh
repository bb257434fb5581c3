#!/usr/bin/env bash
# Times vorn and Stockfish on the same perft runs, each as a whole process fed
# its commands on standard input: alternating runs, the median wall time of
# each program, and the ratio vorn / stockfish.
#
#   bench/perft_compare.sh [vorn binary]     (default build/vorn)
#   RUNS=9 bench/perft_compare.sh            (runs per program, default 5)
#   STOCKFISH=/path/to/stockfish bench/perft_compare.sh
set -euo pipefail

vorn=${1:-build/vorn}
runs=${RUNS:-5}

if [[ ! -x "$vorn" ]]; then
    echo "vorn binary not found or not executable: $vorn" >&2
    exit 1
fi
vorn=$(cd "$(dirname "$vorn")" && pwd)/$(basename "$vorn")

stockfish=${STOCKFISH:-}
if [[ -z "$stockfish" ]]; then
    if [[ -x /usr/games/stockfish ]]; then
        stockfish=/usr/games/stockfish
    else
        stockfish=$(command -v stockfish || true)
    fi
fi
if [[ -z "$stockfish" || ! -x "$stockfish" ]]; then
    echo "stockfish not found at /usr/games/stockfish or on PATH (set STOCKFISH=...)" >&2
    exit 1
fi

if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "RUNS must be a positive number, not: $runs" >&2
    exit 1
fi

# vorn reads its configuration and writes its log in the current directory:
# run both programs in a scratch directory.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Runs a program on the given input once; prints the elapsed nanoseconds.
# Fails when the output lacks the expected leaf count.
time_run() {
    local program=$1 input=$2 expected=$3 start end output
    start=$(date +%s%N)
    output=$(printf '%s' "$input" | "$program" 2>&1)
    end=$(date +%s%N)
    if ! grep -Eq "(: |Nodes searched: )$expected( |,|$)" <<<"$output"; then
        echo "$(basename "$program") did not report $expected leaves:" >&2
        tail -n 5 <<<"$output" >&2
        return 1
    fi
    echo $((end - start))
}

# The median of the numbers on standard input, one per line.
median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# Times one perft on both programs, alternating, and prints the medians.
compare() {
    local title=$1 vorn_input=$2 sf_input=$3 expected=$4
    local vorn_times=() sf_times=() i vorn_median sf_median
    for ((i = 0; i < runs; ++i)); do
        vorn_times+=("$(time_run "$vorn" "$vorn_input" "$expected")")
        sf_times+=("$(time_run "$stockfish" "$sf_input" "$expected")")
    done
    vorn_median=$(printf '%s\n' "${vorn_times[@]}" | median)
    sf_median=$(printf '%s\n' "${sf_times[@]}" | median)
    echo "$title ($expected leaves)"
    awk -v v="$vorn_median" -v s="$sf_median" 'BEGIN {
        printf "  vorn       %8.3f s\n", v / 1e9
        printf "  stockfish  %8.3f s\n", s / 1e9
        printf "  ratio vorn/stockfish  %.2f\n", v / s
    }'
}

kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

echo "perft, whole processes, median of $runs alternating runs each"
echo "vorn:      $vorn"
echo "stockfish: $stockfish"
compare "start position, depth 6" \
    $'perft 6\nquit\n' \
    $'position startpos\ngo perft 6\nquit\n' \
    119060324
compare "kiwipete, depth 5" \
    "setboard $kiwipete"$'\nperft 5\nquit\n' \
    "position fen $kiwipete"$'\ngo perft 5\nquit\n' \
    193690690
