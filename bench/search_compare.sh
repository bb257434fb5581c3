#!/usr/bin/env bash
# Search speed of vorn beside two other engines, Debian's toga2 and glaurung:
# each engine searches every signature position for the same time, one thread,
# one process per engine for all the positions, one engine after the other.
# Prints each engine's nodes per second per position as the engine itself
# reports it, and the averages. The engines count nodes each their own way, so
# the figures say how fast each runs its own search, not who searches more.
#
#   bench/search_compare.sh [vorn_bench binary]   (default build/bench/vorn_bench)
#   MOVETIME=500 bench/search_compare.sh          (milliseconds per position, default 1000)
#   TOGA2=/path GLAURUNG=/path bench/search_compare.sh
set -euo pipefail

vorn_bench=${1:-build/bench/vorn_bench}
movetime=${MOVETIME:-1000}
toga2=${TOGA2:-/usr/games/toga2}
glaurung=${GLAURUNG:-/usr/games/glaurung}

if ! [[ "$movetime" =~ ^[1-9][0-9]*$ ]]; then
    echo "MOVETIME must be a positive number of milliseconds, not: $movetime" >&2
    exit 1
fi
for program in "$vorn_bench" "$toga2" "$glaurung"; do
    if [[ ! -x "$program" ]]; then
        echo "not found or not executable: $program (toga2 and glaurung: apt-get install toga2 glaurung)" >&2
        exit 1
    fi
done
vorn_bench=$(cd "$(dirname "$vorn_bench")" && pwd)/$(basename "$vorn_bench")

# The engines may read or write files in the current directory (a log, a
# book): run them in a scratch directory.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The signature positions, one per line: name, 1 for Chess960 or 0, FEN.
positions=$work/positions
"$vorn_bench" --positions >"$positions"

# Every engine function prints one line per position, in the order of the
# positions file: "name nodes time_ms nps", or "name - - -" when the engine
# did not search that position.

# vorn through its bench program: the search driver on each position as
# "go movetime" would run it.
bench_nps() {
    "$1" --movetime "$movetime" | awk '{ print $1, $3, $5, $7 }'
}

# Any UCI engine: the options are "Name=value" words, set once after "uci".
# A Chess960 position goes only to an engine with the UCI_Chess960 option.
# The figures come from the last info line with a node count before
# bestmove; its own nps when it gives one above 0, else nodes over time.
uci_nps() {
    local program=$1
    shift
    local line name flag fen has960=0 opt value reply_wait=$((movetime / 1000 + 30))
    coproc UCI { exec "$program" 2>/dev/null; }
    local to=${UCI[1]} from=${UCI[0]} pid=$UCI_PID

    say() { printf '%s\n' "$*" >&"$to"; }
    # Reads engine lines until one that starts with $1; fails on a timeout.
    await() {
        while IFS= read -r -t "$reply_wait" line <&"$from"; do
            line=${line%$'\r'}
            [[ "$line" == "$1"* ]] && return 0
            [[ "$line" == "option name UCI_Chess960 "* ]] && has960=1
        done
        echo "$(basename "$program"): no \"$1\" within $reply_wait s" >&2
        return 1
    }

    say uci
    await uciok
    for opt in "$@"; do say "setoption name ${opt%%=*} value ${opt#*=}"; done
    say isready
    await readyok

    while IFS=$'\t' read -r name flag fen; do
        if [[ "$flag" == 1 && "$has960" == 0 ]]; then
            echo "$name - - -"
            continue
        fi
        if [[ "$has960" == 1 ]]; then
            [[ "$flag" == 1 ]] && value=true || value=false
            say "setoption name UCI_Chess960 value $value"
        fi
        say ucinewgame
        say "position fen $fen"
        say isready
        await readyok
        say "go movetime $movetime"
        local nodes=- time=- nps=- words i
        while IFS= read -r -t "$reply_wait" line <&"$from"; do
            line=${line%$'\r'}
            [[ "$line" == bestmove* ]] && break
            [[ "$line" == info* && " $line " == *" nodes "* ]] || continue
            read -ra words <<<"$line"
            local n=- t=- s=-
            for ((i = 1; i + 1 < ${#words[@]}; ++i)); do
                case ${words[i]} in
                    nodes) n=${words[i + 1]} ;;
                    time) t=${words[i + 1]} ;;
                    nps) s=${words[i + 1]} ;;
                    pv) break ;;
                esac
            done
            nodes=$n time=$t nps=$s
        done
        if [[ "$line" != bestmove* ]]; then
            echo "$(basename "$program"): no bestmove for $name within $reply_wait s" >&2
            kill "$pid" 2>/dev/null || true
            return 1
        fi
        if [[ "$nps" == - || "$nps" == 0 ]] && [[ "$nodes" != - && "$time" != - && "$time" != 0 ]]; then
            nps=$((nodes * 1000 / time))
        fi
        echo "$name $nodes $time $nps"
    done <"$positions"
    say quit
    wait "$pid" 2>/dev/null || true
}

# One function per engine. Once vorn speaks UCI, its line becomes
#   run_vorn() { uci_nps /path/to/vorn; }
run_vorn() { bench_nps "$vorn_bench"; }
run_toga2() { uci_nps "$toga2" "Number of Threads=1" "OwnBook=false" "Ponder=false" "Hash=32"; }
run_glaurung() { uci_nps "$glaurung" "Threads=1" "OwnBook=false" "Ponder=false" "Hash=32"; }

echo "search speed, go movetime $movetime per position, one thread, one process per engine"
echo "vorn:     $vorn_bench --movetime $movetime"
echo "toga2:    $toga2"
echo "glaurung: $glaurung"
echo "processors: $(nproc); load average at start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
run_vorn >"$work/vorn"
run_toga2 >"$work/toga2"
run_glaurung >"$work/glaurung"
echo "load average at end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo

# The table: M nodes/s per position, then the mean over the positions each
# engine searched and the mean over those all three searched.
awk '
    FNR == 1 { file++ }
    { nps[file, FNR] = $4; name[FNR] = $1; rows = FNR }
    END {
        printf "%-18s %10s %10s %10s\n", "position", "vorn", "toga2", "glaurung"
        printf "%-18s %10s %10s %10s\n", "", "M nodes/s", "M nodes/s", "M nodes/s"
        for (r = 1; r <= rows; r++) {
            common = 1
            line = sprintf("%-18s", name[r])
            for (f = 1; f <= 3; f++) {
                v = nps[f, r]
                if (v == "-") { line = line sprintf(" %10s", "-"); common = 0; continue }
                line = line sprintf(" %10.2f", v / 1e6)
                sum[f] += v; count[f]++
            }
            print line
            if (common) { for (f = 1; f <= 3; f++) csum[f] += nps[f, r]; ccount++ }
        }
        line = sprintf("%-18s", "average")
        for (f = 1; f <= 3; f++) line = line (count[f] ? sprintf(" %10.2f", sum[f] / count[f] / 1e6) : sprintf(" %10s", "-"))
        print line
        line = sprintf("%-18s", "average, common")
        for (f = 1; f <= 3; f++) line = line (ccount ? sprintf(" %10.2f", csum[f] / ccount / 1e6) : sprintf(" %10s", "-"))
        print line
        printf "(average: over the positions each engine searched; common: over the %d all three searched)\n", ccount
    }
' "$work/vorn" "$work/toga2" "$work/glaurung"
