#!/usr/bin/python3
"""Whether the stem of a lettered a keeps both its ends: the a of Debian's
single-stroke Hershey fonts (rowmans, futural), whose bowl leaves the stem
at an angle and comes back level with the stem's top and foot, drawn at
random sizes, pen widths, turns and sub-pixel offsets as random_drawings.py
draws. Each end of the stem must be within a pixel of an end of a stroke;
prints, per pen width, how many a's keep both, and the seed of each that
does not.

    bench/stems.py CLI [--count N] [--seed S]
"""
import argparse
import json
import math
import os
import random
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lettering import glyphs  # noqa: E402
from random_drawings import dense, render  # noqa: E402

BANDS = [(2, 3), (3, 4.5), (4.5, 6)]


def drawn(seed, fonts):
    """The a of seed: its pen strokes placed in a picture, the stem first;
    the pen width."""
    rng = random.Random(seed)
    font = fonts[rng.randrange(len(fonts))]
    w = rng.uniform(2, 6)
    scale = rng.uniform(0.9, 1.5) * w / 1.5  # pixels a font unit: 1.5 pens a unit, or so
    turn = rng.uniform(0, 2 * math.pi)
    c, s = math.cos(turn), math.sin(turn)
    pens = sorted(font['a'][2], key=len)  # the stem is the shorter pen stroke
    points = [(x * scale, y * scale) for pen in pens for x, y in pen]
    mx = sum(p[0] for p in points) / len(points)
    my = sum(p[1] for p in points) / len(points)
    placed = [[((x * scale - mx) * c - (y * scale - my) * s, (x * scale - mx) * s + (y * scale - my) * c)
               for x, y in pen] for pen in pens]
    low = np.min([p for pen in placed for p in pen], axis=0)
    shift = (w + 8 - low[0] + rng.random(), w + 8 - low[1] + rng.random())
    placed = [[(x + shift[0], y + shift[1]) for x, y in pen] for pen in placed]
    return placed, w


def check(cli, seed, fonts, folder):
    """The farther of the stem's two ends from the strokes' ends, and the pen."""
    strokes, w = drawn(seed, fonts)
    top = np.max([p for pen in strokes for p in pen], axis=0)
    size = (int(math.ceil(top[0] + w + 8)), int(math.ceil(top[1] + w + 8)))
    gray = render(size, np.concatenate([dense(pen) for pen in strokes]), w)
    picture = os.path.join(folder, 'a.png')
    Image.fromarray(gray).save(picture)
    subprocess.run([cli, '-q', '--json', '-e', '0.001', '-o', folder, picture], check=True)
    run = json.load(open(os.path.join(folder, 'a.json')))
    ends = [s['points'][k] for s in run['strokes'] for k in (0, -1)]
    stem = strokes[0]
    worst = max(min(math.dist(end, e) for e in ends) if ends else math.inf
                for end in (stem[0], stem[-1]))
    return worst, w


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('cli')
    parser.add_argument('--count', type=int, default=200)
    parser.add_argument('--seed', type=int, default=1, help='the first seed')
    args = parser.parse_args()
    fonts = [glyphs('rowmans'), glyphs('futural')]
    kept = {band: [0, 0] for band in BANDS}
    lost = []
    with tempfile.TemporaryDirectory() as folder:
        for seed in range(args.seed, args.seed + args.count):
            worst, w = check(args.cli, seed, fonts, folder)
            band = next(b for b in BANDS if b[0] <= w < b[1] or b == BANDS[-1])
            kept[band][1] += 1
            if worst <= 1:
                kept[band][0] += 1
            else:
                lost.append(f'seed {seed} (pen {w:.2f}): an end of the stem {worst:.2f} px '
                            'from the strokes\' ends')
    print('| pen | a\'s | both ends of the stem kept |')
    print('|---|---|---|')
    for (low, high), (good, all_) in kept.items():
        print(f'| {low} to {high} px | {all_} | {good} |')
    for line in lost:
        print(line)


if __name__ == '__main__':
    main()
