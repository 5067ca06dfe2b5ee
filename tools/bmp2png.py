#!/usr/bin/env python3
"""Converts an uncompressed 8-bit (colour table) or 24-bit BMP file to PNG.

    bmp2png.py IN.bmp OUT.png [SCALE]

SCALE enlarges by whole pixels (nearest neighbour). The PNG is 24-bit RGB
and holds no time, so the same picture gives the same bytes.
"""
import struct
import sys
import zlib


def read_bmp(path):
    """The picture as rows of (r, g, b) tuples, top row first."""
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if compression != 0 or bits not in (8, 24):
        raise ValueError(f"{path}: only uncompressed 8-bit and 24-bit BMP files")
    palette = []
    if bits == 8:
        colours = struct.unpack_from("<I", data, 46)[0] or 256
        start = 14 + header_size
        palette = [tuple(data[start + 4 * i + 2 - c] for c in range(3)) for i in range(colours)]
    stride = (width * bits // 8 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        row = data[offset + y * stride:offset + y * stride + width * bits // 8]
        if bits == 8:
            rows.append([palette[i] for i in row])
        else:
            rows.append([(row[x + 2], row[x + 1], row[x]) for x in range(0, len(row), 3)])
    return rows[::-1] if height > 0 else rows  # bottom-up unless the height is negative


def write_png(path, rows, scale=1):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = bytearray()
    for row in rows:
        line = b"\x00" + b"".join(bytes(pixel) * scale for pixel in row)
        raw += line * scale
    width, height = len(rows[0]) * scale, len(rows) * scale
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: bmp2png.py IN.bmp OUT.png [SCALE]")
    write_png(sys.argv[2], read_bmp(sys.argv[1]), int(sys.argv[3]) if len(sys.argv) == 4 else 1)
