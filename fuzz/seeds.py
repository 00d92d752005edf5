#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets to fuzz/corpus/<target>/.

Each seed is encoded for the decoding of fuzz_util.h: a double as byte 0xff
and its eight bytes big-endian (taken raw), a path as its contour count,
style 2 (hostile doubles) and per contour: 0xff (a new contour), point count
- 1, the start code (0 MOVETO, 200 MOVETO_OPEN), the points, for MOVETO a
byte 0xff (no closing point added) and a byte 0 (no code changed).  Besides
the cases written out here, a few pseudo-random seeds per target.  Run it
from anywhere; it rewrites the corpus folders.
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def real(v):
    return b"\xff" + struct.pack(">d", v)


def path(contours, max_contours=6, max_points=24):
    """contours: lists of (x, y); a first entry "open" makes it MOVETO_OPEN."""
    out = bytes([len(contours) % (max_contours + 1), 2])
    for c in contours:
        is_open = c[0] == "open"
        pts = c[1:] if is_open else c
        out += bytes([0xFF, (len(pts) - 1) % max_points, 200 if is_open else 0])
        for x, y in pts:
            out += real(x) + real(y)
        if not is_open:
            out += b"\xff"
        out += b"\x00"
    return out


def points(text):
    """(code x y) list "0 0 0 | 3 30 0.5 | ..." as contours."""
    contours = []
    for el in text.split("|"):
        code, x, y = el.split()
        if code in ("0", "1"):
            contours.append(["open"] if code == "1" else [])
        contours[-1].append((float(x), float(y)))
    return contours


TRIANGLES = [[(0, 20), (70, 40), (70, 50), (0, 20)], [(70, 50), (80, 60), (80, 10), (70, 50)]]
SQUARE = [[(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]]
HANG = ("0 0 0 | 3 30 0.5 | 3 1 18 | 3 1653.9375001000001 -1013.9999999 | 3 0 1 | 3 1 0 | "
        "3 30 -4.9406564584124654e-324 | 3 1 0 | 3 1 1 | 3 30.000000100000001 12 | 3 0.5 -1650")
UPWARDS = "0 0 0 | 3 1 2 | 3 2 0 | 3 -1e17 -1 | 3 1 -1 | 3 -1 1 | 3 2 -1 | 3 2 1 | 3 1 0"
OVERFLOW = "0 2 -1e308 | 3 1 1e308 | 0 0 0 | 3 -1 -1 | 3 1 2 | 3 0 0"
STROKE_HANG = "1 0 1 | 3 0 0 | 3 0 -1 | 3 2 1 | 3 1 1 | 3 1 0 | 3 0.5 10 | 3 -1 0 | 3 0 1"


def sweep_seed(contours, rule, op):
    return path(contours) + path([], 3, 12) + bytes([rule, op])


SEEDS = {
    "fuzz_intersect": {
        "hang_%d" % rule: sweep_seed(points(HANG), rule, 0) for rule in range(4)
    } | {
        "upwards": sweep_seed(points(UPWARDS), 0, 1),
        "overflow": sweep_seed(points(OVERFLOW), 0, 2),
        "triangles_with_square": path(TRIANGLES) + path(SQUARE, 3, 12) + bytes([0, 3]),
    },
    "fuzz_stroke": {
        # Round join and cap, width 2e100, miter limit 0, flatness 1e97.
        "hang": path(points(STROKE_HANG), 4, 16) + bytes([1, 1]) + b"\xff" + real(2e100) + b"\xff" + real(0) +
                b"\xff" + real(1e97),
        "width_1e300": path(points(STROKE_HANG), 4, 16) + bytes([0, 2]) + b"\xff" + real(1e300) + bytes([64, 8]),
        "square": path(SQUARE, 4, 16) + bytes([2, 0, 31, 63, 3]),
    },
    "fuzz_curves": {
        # Dashing: two entries of 1e-300 over a 100-unit line, offset 0.
        "dash_tiny": bytes([1]) + path([["open", (0, 0), (100, 0)]]) + bytes([1]) + (b"\xff" + real(1e-300)) * 2 +
                     bytes([0xC0]) + real(0) + bytes([3]),
        "outline_touching": bytes([2]) + path(TRIANGLES),
        # A cubic spanning 1e100 units: the flattening's output bound.
        "flatten_huge": bytes([0, 3, 2, 0x80]) + real(0) * 6 + bytes([200]) + real(1e100) + real(-1e100) +
                        real(-1e100) + real(1e100) + real(1e100) + real(1e100) + bytes([50]) + real(5) * 6 +
                        bytes([3, 3]),
    },
    "fuzz_fill": {
        "square": path(SQUARE) + bytes([0, 40, 40, 14, 14, 0, 0]),
        "triangles": path(TRIANGLES) + bytes([0, 40, 40, 66, 66, 2, 1]),
    },
    "fuzz_images": {
        "uta_triangles": bytes([0]) + path(TRIANGLES, 4, 12),
        "uta_far": bytes([0]) + path([[(0, 0), (1e300, 0), (0, 10), (0, 0)]], 4, 12),
    },
    "fuzz_legacy": {
        "vertical_overlap": path(points("0 15 1 | 3 15 15 | 3 15 13 | 3 0 0 | 3 15 1"), 4, 12) + bytes([0]),
        "horizontal_run": path(points("0 1e-5 0 | 3 0 0 | 3 -88 0 | 3 1e-5 0"), 4, 12) + bytes([2]),
        "triangles": path(TRIANGLES, 4, 12) + bytes([3]),
    },
    "fuzz_render": {},
}


def main():
    rng = random.Random(12)
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        for i in range(4):
            seeds["random_%d" % i] = bytes(rng.randrange(256) for _ in range(rng.randrange(16, 200)))
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
