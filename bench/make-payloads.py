#!/usr/bin/env python3
"""Writes the benchmark payloads into DIR: large/Data (a few large files of
game data) and small/Data (many small files), always the same bytes.

    make-payloads.py DIR [--shape install|peers] [--large-files N] [--large-mib M]
                         [--small-dirs D] [--small-per-dir F]

install (the default): large files of random runs and zeros that compress
about 2:1, small files of 4 KiB each.
peers: the shape the comparison with other installers uses: 8 large files,
400 MB, half text-like and half random; 5,000 small files of 1-200 KB, about
150 MB, in 150 folders.
"""
import argparse
import math
import os
import random

parser = argparse.ArgumentParser()
parser.add_argument("work")
parser.add_argument("--shape", choices=["install", "peers"], default="install")
parser.add_argument("--large-files", type=int)
parser.add_argument("--large-mib", type=int)
parser.add_argument("--small-dirs", type=int)
parser.add_argument("--small-per-dir", type=int)
args = parser.parse_args()
peers = args.shape == "peers"
large_files = args.large_files or (8 if peers else 4)
large_mib = args.large_mib or (50 if peers else 64)
small_dirs = args.small_dirs or (150 if peers else 30)
small_per_dir = args.small_per_dir or (100 if not peers else 0)
small_files = small_dirs * small_per_dir if small_per_dir else 5000

rnd = random.Random(7)
chunk = bytes(rnd.getrandbits(8) for _ in range(1 << 16))

# Text-like bytes (words and lines of a small vocabulary, which deflate about
# 3:1), made once and cut at different places for each file.
vocabulary = ["".join(chr(97 + rnd.randrange(26)) for _ in range(rnd.randrange(2, 10))) for _ in range(2000)]
lines, size = [], 0
while size < 4 << 20:
    line = " ".join(rnd.choice(vocabulary) for _ in range(rnd.randrange(4, 14))) + "\r\n"
    lines.append(line)
    size += len(line)
text = "".join(lines).encode()


def text_bytes(n, seed):
    out, at = bytearray(), (seed * 7919) % len(text)
    while len(out) < n:
        take = text[at:at + n - len(out)]
        out += take
        at = (at + len(take) * 3 + 12345) % len(text)
    return bytes(out)


big = os.path.join(args.work, "large", "Data")
os.makedirs(big)
for i in range(large_files):
    with open(os.path.join(big, f"pack{i}.pak"), "wb") as f:
        if not peers:  # random runs and zeros, 64 KiB at a time
            for j in range(large_mib * 16):
                f.write(chunk[(j * 4096) % 32768:][:32768] + bytes(32768))
        elif i % 2 == 0:
            f.write(text_bytes(large_mib * 1000 * 1000, i))
        else:
            f.write(random.Random(100 + i).randbytes(large_mib * 1000 * 1000))

small = os.path.join(args.work, "small")
sizes = random.Random(11)
for d in range(small_dirs):
    dd = os.path.join(small, "Data", f"dir{d:02d}")
    os.makedirs(dd)
    # The files spread evenly over the folders.
    count = small_files * (d + 1) // small_dirs - small_files * d // small_dirs
    for i in range(count):
        with open(os.path.join(dd, f"f{i:03d}.dat"), "wb") as f:
            if not peers:  # 4 KiB each
                f.write(chunk[(d * 100 + i) % 60000:][:4096])
                continue
            # 1-200 KB, most of them small; every third one random bytes.
            n = int(1000 * math.exp(sizes.random() ** 1.35 * math.log(200)))
            if (d + i) % 3 == 0:
                f.write(sizes.randbytes(n))
            else:
                f.write(text_bytes(n, d * 1000 + i))
