#!/usr/bin/env python3
"""Writes GapwrightControl.bmp, the command's 16x16 button picture: a page
with lines of text around a run of blank lines, and an up-down arrow for
"more or fewer". 8 bits per pixel, 256-entry colour table, bottom-up rows.

Usage: make_bitmap.py OUTPUT.bmp
"""
import struct
import sys

# Palette index per character of the picture below.
COLOURS = {
    '.': (192, 192, 192),  # button face, the background
    'k': (64, 64, 64),     # page border
    'w': (255, 255, 255),  # paper
    't': (0, 0, 160),      # a line of text
    'b': (176, 224, 255),  # a blank line
    'r': (200, 0, 0),      # the arrow
}

PICTURE = [
    "kkkkkkkkkkk.....",
    "kwwwwwwwwwk..r..",
    "kwttttttwwk.rrr.",
    "kwwwwwwwwwk.rrr.",
    "kwtttttttwkrrrrr",
    "kwwwwwwwwwk..r..",
    "kbbbbbbbbbk..r..",
    "kbbbbbbbbbk..r..",
    "kbbbbbbbbbk..r..",
    "kbbbbbbbbbk..r..",
    "kwwwwwwwwwk..r..",
    "kwttttttwwkrrrrr",
    "kwwwwwwwwwk.rrr.",
    "kwtttttwwwk.rrr.",
    "kwwwwwwwwwk..r..",
    "kkkkkkkkkkk.....",
]


def main(path):
    keys = list(COLOURS)
    palette = [COLOURS[k] for k in keys] + [(0, 0, 0)] * (256 - len(keys))
    width, height = 16, 16
    rows = b''.join(bytes(keys.index(c) for c in row) for row in reversed(PICTURE))
    colour_table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(rows), 2835, 2835,
                       256, 0)
    offset = 14 + len(info) + len(colour_table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(rows), 0, 0, offset)
    with open(path, 'wb') as out:
        out.write(header + info + colour_table + rows)


if __name__ == '__main__':
    main(sys.argv[1])
