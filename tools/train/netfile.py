#!/usr/bin/env python3
"""The evaluation network's file (doc/network.md): writing, reading and
checking it, and the feature index both the trainer and the engine use.

File, little-endian, no padding:

  magic "VORNNNUE", u32 version 1, u32 architecture (1, or 2 for output
  buckets), u32 inputs 768, u32 hidden H, i32 QA, i32 QB, i32 SCALE, u32
  payload size, u64 FNV-1a 64 of the payload; architecture 2 only: u32
  output buckets N (1 to 16); payload: W1 int16 [768][H] (feature-major),
  b1 int16 [H], W2 int16 [N][2H] (each bucket the side to move's half
  first), b2 int32 [N]. Architecture 1 is N = 1.

A position is scored by the output layer of its bucket, (pieces - 2) * N /
32 with pieces its number of pieces, kings included (output_bucket).

Needs numpy (the reference inference and the trainer work on arrays).
"""

import struct

import numpy as np

MAGIC = b"VORNNNUE"
VERSION = 1
ARCHITECTURE = 1
ARCHITECTURE_BUCKETS = 2
INPUTS = 768
QA = 255
QB = 64
SCALE = 400
# the hidden sizes and output buckets the engine reads
HIDDEN_MIN, HIDDEN_MAX, HIDDEN_STEP = 16, 2048, 16
BUCKETS_MAX = 16
MAX_PIECES = 32
HEADER = struct.Struct("<8sIIIIiiiIQ")
# what architecture 2 has after HEADER: the number of output buckets
BUCKETS_FIELD = struct.Struct("<I")
# the float weights are clamped to this before quantising, so that no
# accumulator of a legal position and no product clamp(x) * W2 overflows int16
WEIGHT_LIMIT = 1.98


def payload_size(hidden, buckets=1):
    return 2 * INPUTS * hidden + 2 * hidden + buckets * (2 * 2 * hidden + 4)


def hidden_allowed(hidden):
    return HIDDEN_MIN <= hidden <= HIDDEN_MAX and hidden % HIDDEN_STEP == 0


def output_bucket(pieces, buckets):
    """The output bucket of a position of `pieces` pieces, kings included
    (an int or an integer numpy array), for a net of `buckets` buckets:
    (pieces - 2) * buckets / 32 rounded down, inside 0 .. buckets - 1."""
    return np.clip((np.asarray(pieces, dtype=np.int64) - 2) * buckets // MAX_PIECES, 0, buckets - 1)


def fnv1a64(data):
    """FNV-1a 64 of the bytes: a chain, one byte after the other (about a
    tenth of a second for the payload of a 256 net)."""
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return h


class Net:
    """A quantised network: integer arrays as the file holds them. w2 is
    [N][2H] (a [2H] array is one bucket), b2 [N] (an int is one bucket)."""

    def __init__(self, w1, b1, w2, b2, qa=QA, qb=QB, scale=SCALE):
        self.w1 = np.asarray(w1, dtype=np.int16)  # [768][H]
        self.b1 = np.asarray(b1, dtype=np.int16)  # [H]
        self.hidden = self.b1.shape[0]
        self.w2 = np.asarray(w2, dtype=np.int16).reshape(-1, 2 * self.hidden)  # [N][2H]
        self.b2 = np.asarray(b2, dtype=np.int64).reshape(-1)  # [N]
        self.buckets = self.w2.shape[0]
        self.qa, self.qb, self.scale = int(qa), int(qb), int(scale)
        if self.w1.shape != (INPUTS, self.hidden) or self.b2.shape != (self.buckets,):
            raise ValueError("weight shapes do not match a hidden layer of %d" % self.hidden)
        if not 1 <= self.buckets <= BUCKETS_MAX:
            raise ValueError("%d output buckets, not 1 to %d" % (self.buckets, BUCKETS_MAX))

    def payload(self):
        return (self.w1.astype("<i2").tobytes() + self.b1.astype("<i2").tobytes() +
                self.w2.astype("<i2").tobytes() + self.b2.astype("<i4").tobytes())

    def to_bytes(self):
        """The file: architecture 1 for one output layer, 2 with the bucket
        count for more."""
        body = self.payload()
        arch = ARCHITECTURE if self.buckets == 1 else ARCHITECTURE_BUCKETS
        head = HEADER.pack(MAGIC, VERSION, arch, INPUTS, self.hidden, self.qa, self.qb, self.scale,
                           len(body), fnv1a64(body))
        if arch == ARCHITECTURE_BUCKETS:
            head += BUCKETS_FIELD.pack(self.buckets)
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
    if arch not in (ARCHITECTURE, ARCHITECTURE_BUCKETS):
        raise ValueError("architecture %d, not %d or %d" % (arch, ARCHITECTURE, ARCHITECTURE_BUCKETS))
    header = HEADER.size
    buckets = 1
    if arch == ARCHITECTURE_BUCKETS:
        header += BUCKETS_FIELD.size
        if len(data) < header:
            raise ValueError("file of %d bytes is shorter than the %d-byte header of architecture %d" %
                             (len(data), header, arch))
        buckets, = BUCKETS_FIELD.unpack_from(data, HEADER.size)
    if inputs != INPUTS:
        raise ValueError("%d inputs, not %d" % (inputs, INPUTS))
    if not hidden_allowed(hidden):
        raise ValueError("hidden layer of %d, not %d to %d in steps of %d" %
                         (hidden, HIDDEN_MIN, HIDDEN_MAX, HIDDEN_STEP))
    if not 1 <= buckets <= BUCKETS_MAX:
        raise ValueError("%d output buckets, not 1 to %d" % (buckets, BUCKETS_MAX))
    want = payload_size(hidden, buckets)
    if size != want:
        raise ValueError("payload size %d, not %d for a hidden layer of %d and %d output buckets" %
                         (size, want, hidden, buckets))
    if len(data) != header + size:
        raise ValueError("file of %d bytes, not %d" % (len(data), header + size))
    if qa <= 0 or qb <= 0 or scale <= 0:
        raise ValueError("QA %d, QB %d, SCALE %d: each must be positive" % (qa, qb, scale))
    body = data[header:]
    if fnv1a64(body) != checksum:
        raise ValueError("checksum does not match the payload")
    at = 0
    w1 = np.frombuffer(body, dtype="<i2", count=INPUTS * hidden, offset=at).reshape(INPUTS, hidden)
    at += 2 * INPUTS * hidden
    b1 = np.frombuffer(body, dtype="<i2", count=hidden, offset=at)
    at += 2 * hidden
    w2 = np.frombuffer(body, dtype="<i2", count=buckets * 2 * hidden, offset=at).reshape(buckets, 2 * hidden)
    at += buckets * 4 * hidden
    b2 = np.frombuffer(body, dtype="<i4", count=buckets, offset=at)
    return Net(w1, b1, w2, b2, qa, qb, scale)


def read(path):
    with open(path, "rb") as f:
        return parse(f.read())


def feature(perspective, colour, kind, sq):
    """The input of a piece (colour 0 White / 1 Black, kind 0..5 pawn to
    king, square 0 = a1 .. 63 = h8) in the half of perspective (0 White,
    1 Black): own pieces first, the board seen from the half's own side."""
    return (0 if colour == perspective else 384) + 64 * kind + (sq if perspective == 0 else sq ^ 56)
