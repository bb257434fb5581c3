#!/usr/bin/env python3
"""The evaluation network's file (doc/network.md): writing, reading and
checking it, and the feature index both the trainer and the engine use.

File, little-endian, no padding:

  magic "VORNNNUE", u32 version 1, u32 architecture 1, u32 inputs 768,
  u32 hidden H, i32 QA, i32 QB, i32 SCALE, u32 payload size, u64 FNV-1a 64
  of the payload; payload: W1 int16 [768][H] (feature-major), b1 int16 [H],
  W2 int16 [2H] (the side to move's half first), b2 int32.

Needs numpy (the reference inference and the trainer work on arrays).
"""

import struct

import numpy as np

MAGIC = b"VORNNNUE"
VERSION = 1
ARCHITECTURE = 1
INPUTS = 768
QA = 255
QB = 64
SCALE = 400
HIDDEN_MIN, HIDDEN_MAX = 256, 1024
HEADER = struct.Struct("<8sIIIIiiiIQ")
# the float weights are clamped to this before quantising, so that no
# accumulator of a legal position and no product clamp(x) * W2 overflows int16
WEIGHT_LIMIT = 1.98


def payload_size(hidden):
    return 2 * INPUTS * hidden + 2 * hidden + 2 * 2 * hidden + 4


def fnv1a64(data):
    """FNV-1a 64 of the bytes: a chain, one byte after the other (about a
    tenth of a second for the payload of a 256 net)."""
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return h


class Net:
    """A quantised network: integer arrays as the file holds them."""

    def __init__(self, w1, b1, w2, b2, qa=QA, qb=QB, scale=SCALE):
        self.w1 = np.asarray(w1, dtype=np.int16)  # [768][H]
        self.b1 = np.asarray(b1, dtype=np.int16)  # [H]
        self.w2 = np.asarray(w2, dtype=np.int16)  # [2H]
        self.b2 = int(b2)
        self.qa, self.qb, self.scale = int(qa), int(qb), int(scale)
        self.hidden = self.b1.shape[0]
        if self.w1.shape != (INPUTS, self.hidden) or self.w2.shape != (2 * self.hidden,):
            raise ValueError("weight shapes do not match a hidden layer of %d" % self.hidden)

    def payload(self):
        return (self.w1.astype("<i2").tobytes() + self.b1.astype("<i2").tobytes() +
                self.w2.astype("<i2").tobytes() + struct.pack("<i", self.b2))

    def to_bytes(self):
        body = self.payload()
        head = HEADER.pack(MAGIC, VERSION, ARCHITECTURE, INPUTS, self.hidden, self.qa, self.qb, self.scale,
                           len(body), fnv1a64(body))
        return head + body

    def write(self, path):
        data = self.to_bytes()
        with open(path, "wb") as f:
            f.write(data)
        return len(data)


def parse(data):
    """A Net from a file's bytes; ValueError naming the first field that
    does not match."""
    if len(data) < HEADER.size:
        raise ValueError("file of %d bytes is shorter than the %d-byte header" % (len(data), HEADER.size))
    magic, version, arch, inputs, hidden, qa, qb, scale, size, checksum = HEADER.unpack_from(data, 0)
    if magic != MAGIC:
        raise ValueError("not a network file (magic %r)" % magic)
    if version != VERSION:
        raise ValueError("version %d, not %d" % (version, VERSION))
    if arch != ARCHITECTURE:
        raise ValueError("architecture %d, not %d" % (arch, ARCHITECTURE))
    if inputs != INPUTS:
        raise ValueError("%d inputs, not %d" % (inputs, INPUTS))
    if not HIDDEN_MIN <= hidden <= HIDDEN_MAX:
        raise ValueError("hidden layer of %d, not %d to %d" % (hidden, HIDDEN_MIN, HIDDEN_MAX))
    if size != payload_size(hidden):
        raise ValueError("payload size %d, not %d for a hidden layer of %d" % (size, payload_size(hidden), hidden))
    if len(data) != HEADER.size + size:
        raise ValueError("file of %d bytes, not %d" % (len(data), HEADER.size + size))
    if qa <= 0 or qb <= 0 or scale <= 0:
        raise ValueError("QA %d, QB %d, SCALE %d: each must be positive" % (qa, qb, scale))
    body = data[HEADER.size:]
    if fnv1a64(body) != checksum:
        raise ValueError("checksum does not match the payload")
    at = 0
    w1 = np.frombuffer(body, dtype="<i2", count=INPUTS * hidden, offset=at).reshape(INPUTS, hidden)
    at += 2 * INPUTS * hidden
    b1 = np.frombuffer(body, dtype="<i2", count=hidden, offset=at)
    at += 2 * hidden
    w2 = np.frombuffer(body, dtype="<i2", count=2 * hidden, offset=at)
    at += 4 * hidden
    b2, = struct.unpack_from("<i", body, at)
    return Net(w1, b1, w2, b2, qa, qb, scale)


def read(path):
    with open(path, "rb") as f:
        return parse(f.read())


def feature(perspective, colour, kind, sq):
    """The input of a piece (colour 0 White / 1 Black, kind 0..5 pawn to
    king, square 0 = a1 .. 63 = h8) in the half of perspective (0 White,
    1 Black): own pieces first, the board seen from the half's own side."""
    return (0 if colour == perspective else 384) + 64 * kind + (sq if perspective == 0 else sq ^ 56)
