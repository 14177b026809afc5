#!/usr/bin/env python3
"""Writes the example's support bitmaps (tiny 2x2 pictures for the wizard
and the slide show). Prints the payload's total size, the value of the
script's L line. The CRC list setup.crc is the packer's own:
setup-pack crc payload >setup.crc

usage: make-support.py [OUTDIR]   (default: the directory of this script)
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def bitmap(colours):
    """A 2x2 24-bit bitmap; colours are (r, g, b) for the pixels top left,
    top right, bottom left, bottom right."""
    rows = []
    for top, bottom in ((2, 3), (0, 1)):  # stored bottom row first
        row = b''.join(bytes((b, g, r)) for r, g, b in (colours[top], colours[bottom]))
        rows.append(row + b'\0' * 2)  # rows are padded to four bytes
    pixels = b''.join(rows)
    info = struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


BITMAPS = {
    'setup.bmp': [(32, 48, 96), (64, 96, 160), (16, 24, 48), (200, 160, 40)],
    'Pictures/slide1.bmp': [(120, 20, 20), (160, 40, 40), (80, 10, 10), (240, 220, 200)],
    'Pictures/slide2.bmp': [(20, 110, 30), (40, 150, 60), (10, 70, 20), (220, 240, 200)],
    'Pictures/slide3.bmp': [(20, 40, 120), (40, 60, 160), (10, 20, 80), (200, 220, 240)],
}


def payload_files(payload):
    """(name with backslashes, path) of every payload file, sorted by name."""
    found = []
    for directory, _, names in os.walk(payload):
        for name in names:
            path = os.path.join(directory, name)
            found.append((os.path.relpath(path, payload).replace(os.sep, '\\'), path))
    return sorted(found, key=lambda item: item[0].lower())


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    for name, colours in BITMAPS.items():
        path = os.path.join(out, 'support', *name.split('/'))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(bitmap(colours))
    print(sum(os.path.getsize(path) for _, path in payload_files(os.path.join(HERE, 'payload'))))


if __name__ == '__main__':
    main()
