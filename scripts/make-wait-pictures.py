#!/usr/bin/python3
"""Writes the command-wait dialog's pictures: the two spinners (animated GIFs, one per style,
drawn by ffmpeg's lavfi filters) and the cancel button's icon (a plain PNG)."""
import struct
import subprocess
import sys
import zlib


def spinner(path, colour):
    # A 270-degree arc that turns once a second in 12 frames, on a transparent background.
    r, g, b = colour
    arc = ("if(between(hypot(X-15.5\\,Y-15.5)\\,9\\,14)"
           "*lt(mod(atan2(Y-15.5\\,X-15.5)-N*PI/6+4*PI\\,2*PI)\\,4.7)\\,255\\,0)")
    graph = ("color=c=black@0.0:s=32x32:r=12:d=1,format=rgba,"
             "geq=r='%d':g='%d':b='%d':a='%s',split[a][b];"
             "[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse=alpha_threshold=128"
             % (r, g, b, arc))
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", graph,
                    "-loop", "0", "-f", "gif", path], check=True)


def cross(path, size, colour):
    # A cross of two thick diagonals, transparent around them.
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            cx, cy = x - (size - 1) / 2, y - (size - 1) / 2
            inside = max(abs(cx), abs(cy)) <= size / 2 - 3 and min(abs(cx - cy), abs(cx + cy)) <= 1.6
            row += bytes(colour + (255,) if inside else (0, 0, 0, 0))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", raw))
        out.write(chunk(b"IEND", b""))


folder = sys.argv[1]
spinner(folder + "/images/wait_light.gif", (80, 80, 80))
spinner(folder + "/images/wait_dark.gif", (220, 220, 220))
cross(folder + "/icons/cancel.png", 16, (200, 40, 40))
