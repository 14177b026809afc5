#!/usr/bin/env python3
"""Writes the benchmark payloads into DIR: large/Data (a few files of game
data that compresses about 2:1) and small/Data (many small files).

    make-payloads.py DIR [--large-files N] [--large-mib M] [--small-dirs D] [--small-per-dir F]
"""
import argparse
import os
import random

parser = argparse.ArgumentParser()
parser.add_argument("work")
parser.add_argument("--large-files", type=int, default=4)
parser.add_argument("--large-mib", type=int, default=64)
parser.add_argument("--small-dirs", type=int, default=30)
parser.add_argument("--small-per-dir", type=int, default=100)
args = parser.parse_args()

rnd = random.Random(7)
chunk = bytes(rnd.getrandbits(8) for _ in range(1 << 16))
# Large files: random runs and zeros, 64 KiB at a time.
big = os.path.join(args.work, "large", "Data")
os.makedirs(big)
for i in range(args.large_files):
    with open(os.path.join(big, f"pack{i}.pak"), "wb") as f:
        for j in range(args.large_mib * 16):
            f.write(chunk[(j * 4096) % 32768:][:32768] + bytes(32768))
# Many small files of 4 KiB.
small = os.path.join(args.work, "small")
for d in range(args.small_dirs):
    dd = os.path.join(small, "Data", f"dir{d:02d}")
    os.makedirs(dd)
    for i in range(args.small_per_dir):
        with open(os.path.join(dd, f"f{i:03d}.dat"), "wb") as f:
            f.write(chunk[(d * 100 + i) % 60000:][:4096])
