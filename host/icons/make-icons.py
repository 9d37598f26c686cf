#!/usr/bin/env python3
"""Draws the Tovira icon (the same shapes as icon.svg) into the package icons.

Run from this folder: python3 make-icons.py. Standard library only.
"""
import struct
import zlib

BACKGROUND = (79, 70, 229)  # #4F46E5
FOREGROUND = (255, 255, 255)
SUPERSAMPLE = 4


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def coverage(size, px, py, shape):
    hits = 0
    for sy in range(SUPERSAMPLE):
        for sx in range(SUPERSAMPLE):
            # Coordinates in the 256-unit design space of icon.svg.
            x = (px + (sx + 0.5) / SUPERSAMPLE) * 256 / size
            y = (py + (sy + 0.5) / SUPERSAMPLE) * 256 / size
            hits += shape(x, y)
    return hits / SUPERSAMPLE ** 2


def tile(x, y):
    return inside_rounded_rect(x, y, 16, 16, 240, 240, 56)


def letter(x, y):
    bar = inside_rounded_rect(x, y, 60, 64, 196, 100, 18)
    stem = inside_rounded_rect(x, y, 110, 64, 146, 196, 18)
    return bar or stem


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type None
        for px in range(size):
            a = coverage(size, px, py, tile)
            t = coverage(size, px, py, letter)
            rgb = [round(b * (1 - t) + f * t) for b, f in zip(BACKGROUND, FOREGROUND)]
            row += bytes(rgb + [round(255 * a)])
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return head + entries + blobs


def icns(images):
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    sizes = {size: render(size) for size in (32, 128, 256)}
    files = {
        "32x32.png": sizes[32],
        "128x128.png": sizes[128],
        "128x128@2x.png": sizes[256],
        "icon.ico": ico([(32, sizes[32]), (128, sizes[128]), (256, sizes[256])]),
        "icon.icns": icns([(b"ic07", sizes[128]), (b"ic08", sizes[256])]),
    }
    for name, data in files.items():
        with open(name, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
