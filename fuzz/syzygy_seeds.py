#!/usr/bin/env python3
"""Seeds for the endgame-table harness (fuzz/syzygy_fuzz.cpp), made from real
table files at fuzzing time, so that no table is kept in the project.

    fuzz/syzygy_seeds.py TABLE_FOLDER OUT_FOLDER

A seed is the harness's input: one byte naming the table (its index in the
harness's list; +128 for the fifty-move rule), the length of the win/draw/loss
file in two bytes (little-endian), that file, then the distance file. Each
table gives three seeds: the whole files, the same with the fifty-move rule,
and the win/draw/loss file cut to 40 bytes.
"""
import os
import sys

# The harness's list of tables, in its order.
NAMES = ["KBvK", "KNvK", "KQvK", "KRvK", "KPvK", "KBvKB", "KNvKN", "KNNvK",
         "KBNvK", "KQvKR", "KPPvK", "KPvKP", "KRvKP", "KQQvK", "KBvKP", "KRvKR"]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tables, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    made = 0
    for i, name in enumerate(NAMES):
        try:
            with open(os.path.join(tables, name + ".rtbw"), "rb") as f:
                wdl = f.read()
            with open(os.path.join(tables, name + ".rtbz"), "rb") as f:
                dtz = f.read()
        except OSError:
            continue
        if len(wdl) > 0xFFFF:
            continue
        head = len(wdl).to_bytes(2, "little")
        seeds = {name: bytes([i]) + head + wdl + dtz,
                 name + "_rule50": bytes([i | 128]) + head + wdl + dtz,
                 name + "_cut": bytes([i]) + (40).to_bytes(2, "little") + wdl[:40]}
        for seed, data in seeds.items():
            with open(os.path.join(out, seed), "wb") as f:
                f.write(data)
            made += 1
    print(f"{made} endgame-table seeds written to {out}")


if __name__ == "__main__":
    main()
