#!/bin/sh
# Strength matches by hand, for "make sprt" and "make gauntlet": plays with
# the shared match runner, keeps the PGN and the runner's log in the runs
# folder, and appends one summary line per match to its summary.txt.
#
#   strength.sh sprt NAME NEW BASE   new build against base build, with SPRT
#   strength.sh match NAME NEW OPP   one engine against an opponent command, no SPRT
#
# Settings come from the environment (the Makefile passes its variables):
# TC, ROUNDS, CONCURRENCY, HASH, ELO0, ELO1, ALPHA, BETA, SEED, BOOK,
# BOOK_FORMAT, VARIANT, NEW_OPTIONS, BASE_OPTIONS (runner options such as
# "option.Search=Modern"), RUNS (the folder), FASTCHESS.
set -eu
# the shared tools and books sit beside the project
shared=$(cd "$(dirname "$0")/../../../shared" 2>/dev/null && pwd || echo ../shared)
kind=$1 name=$2 new=$3 base=$4
: "${TC:=8+0.08}" "${ROUNDS:=1000}" "${CONCURRENCY:=5}" "${HASH:=16}" "${ELO0:=0}" "${ELO1:=5}"
: "${ALPHA:=0.05}" "${BETA:=0.05}" "${SEED:=20261221}" "${BOOK:=$shared/books/8moves_v3.pgn}"
: "${BOOK_FORMAT:=pgn}" "${VARIANT:=standard}" "${NEW_OPTIONS:=}" "${BASE_OPTIONS:=}" "${RUNS:=strength-runs}"
: "${FASTCHESS:=$shared/tools/fastchess}"
mkdir -p "$RUNS"
runs=$(cd "$RUNS" && pwd)
stamp=$(date -u +%Y%m%d-%H%M%S)
pgn="$runs/$name-$stamp.pgn"
log="$runs/$name-$stamp.log"
abs() { case $1 in /*) echo "$1" ;; *) echo "$(pwd)/$1" ;; esac; }
new_cmd=$(abs "$new")
case $kind in
  sprt) base_cmd=$(abs "$base"); base_name=base ;;
  match) base_cmd=$base; base_name=$(basename "$base") ;;
  *) echo "strength.sh: sprt or match" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086
set -- -engine cmd="$new_cmd" name=new $NEW_OPTIONS -engine cmd="$base_cmd" name="$base_name" $BASE_OPTIONS \
  -each tc="$TC" proto=uci option.Hash="$HASH" option.Threads=1 \
  -openings file="$BOOK" format="$BOOK_FORMAT" order=random -srand "$SEED" -variant "$VARIANT" \
  -rounds "$ROUNDS" -repeat -concurrency "$CONCURRENCY" -recover -pgnout file="$pgn"
if [ "$kind" = sprt ]; then set -- "$@" -sprt elo0="$ELO0" elo1="$ELO1" alpha="$ALPHA" beta="$BETA"; fi
# the engines write their logs where they run: in the runs folder
(cd "$runs" && "$FASTCHESS" "$@") > "$log" 2>&1 || true
games=$(grep -E '^Games:' "$log" | tail -n 1)
elo=$(grep -E '^Elo:' "$log" | tail -n 1 | cut -d, -f1)
llr=$(grep -E '^LLR:' "$log" | tail -n 1)
faults=$(grep -ciE 'illegal move|loses on time|timeout|disconnect' "$log" || true)
line="$stamp $name tc=$TC | $games | $elo | ${llr:-no SPRT} | faults:$faults | $(basename "$pgn")"
echo "$line" >> "$runs/summary.txt"
echo "$line"
