#!/usr/bin/python3
"""Writes the built-in branding's pictures (plain PNGs: a background with a framed panel)."""
import struct
import sys
import zlib


def png(path, width, height, background, panel):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            inside = width // 6 <= x < width - width // 6 and height // 4 <= y < height - height // 4
            row += bytes(panel if inside else background)
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", raw))
        out.write(chunk(b"IEND", b""))


folder = sys.argv[1]
png(folder + "/dealer_bitmap.png", 64, 64, (32, 40, 56), (90, 160, 220))
png(folder + "/logo.png", 160, 120, (255, 255, 255), (40, 90, 150))
png(folder + "/splash_screen_client.png", 480, 270, (24, 28, 36), (60, 120, 190))
png(folder + "/splash_screen_server.png", 480, 270, (28, 24, 36), (150, 90, 60))
for kind in ("client", "server"):
    png(folder + "/camera_bitmap_%s_dark.png" % kind, 96, 72, (40, 40, 40), (120, 120, 120))
    png(folder + "/camera_bitmap_%s_light.png" % kind, 96, 72, (220, 220, 220), (120, 120, 120))
