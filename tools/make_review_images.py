#!/usr/bin/env python3
"""Writes the images of the after-action review form into data/res/Dialogs:
the theme atlas with the slider's parts, and the play and pause icons, each
48 x 24 with two 24 x 24 cells: the active icon at x 0, the dimmed one at 24.
Run from the repository root; the results are committed."""
import struct
import zlib
from pathlib import Path

OUT = Path("data/res/Dialogs")


def png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    path.write_bytes(data)


CLEAR = (0, 0, 0, 0)

# Atlas, 64 x 32: marker 16 x 24 at (0, 0); min cap 8 x 8 at (16, 0); max cap
# 8 x 8 at (24, 0); track 16 x 8 at (32, 0).
def atlas(x, y):
    if x < 16 and y < 24:
        edge = x in (0, 15) or y in (0, 23)
        return (90, 90, 90, 255) if edge else (240, 240, 240, 255)
    if 16 <= x < 24 and y < 8:
        return (150, 150, 150, 255)
    if 24 <= x < 32 and y < 8:
        return (150, 150, 150, 255)
    if 32 <= x < 48 and y < 8:
        return (110, 110, 110, 255) if y in (0, 7) else (190, 190, 190, 255)
    return CLEAR


def icon(shape):
    def pixel(x, y):
        cell, cx = divmod(x, 24)
        colour = (255, 255, 255, 255) if cell == 0 else (128, 128, 128, 160)
        return colour if shape(cx, y) else CLEAR
    return pixel


def play(x, y):
    # A triangle pointing right, 6..18 across, 4..20 down.
    if not (6 <= x < 19 and 4 <= y < 20):
        return False
    half = (x - 6) * 8 / 13
    return abs(y - 11.5) <= 8 - half


def pause(x, y):
    return 4 <= y < 20 and (6 <= x < 10 or 14 <= x < 18)


OUT.mkdir(parents=True, exist_ok=True)
png(OUT / "aar.png", 64, 32, atlas)
png(OUT / "play.png", 48, 24, icon(play))
png(OUT / "pause.png", 48, 24, icon(pause))
