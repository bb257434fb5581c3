#!/bin/sh
# Plays the engine against itself at a fixed number of nodes a move from
# random openings of the shared book, and writes the games as PGN with the
# moves in UCI notation, for the position extractor.
#   tools/datagen/datagen.sh ENGINE OUT.pgn [GAMES] [NODES] [SEED] [CONCURRENCY] [ENGINE OPTIONS...]
# ENGINE OPTIONS are passed to both players as fastchess engine options,
# e.g. option.Hash=16 option.Search=Modern.
set -eu
engine=$1
out=$2
games=${3:-6000}
nodes=${4:-5000}
seed=${5:-20261221}
concurrency=${6:-5}
[ $# -gt 6 ] && shift 6 || shift $#
here=$(cd "$(dirname "$0")/../.." && pwd)
shared=${VORN_SHARED:-$here/../shared}
fastchess=$shared/tools/fastchess
book=$shared/books/8moves_v3.pgn
# An existing file is replaced, never appended to: the same seed gives the same games.
rm -f "$out"
# fastchess saves its settings as config.json in the folder it runs in: the
# folder of the games, not the project's (paths made absolute first)
case $engine in /*) ;; */*) engine=$(pwd)/$engine ;; esac
out_dir=$(cd "$(dirname "$out")" && pwd)
out=$out_dir/$(basename "$out")
cd "$out_dir"
exec "$fastchess" \
  -engine cmd="$engine" name=white "$@" \
  -engine cmd="$engine" name=black "$@" \
  -each nodes="$nodes" tc=inf \
  -openings file="$book" format=pgn order=random \
  -srand "$seed" -rounds "$games" -games 1 -concurrency "$concurrency" \
  -draw movenumber=50 movecount=10 score=5 \
  -resign movecount=5 score=1500 \
  -maxmoves 250 \
  -pgnout file="$out" notation=uci append=false \
  -ratinginterval 0
