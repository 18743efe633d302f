#!/usr/bin/python3
"""Reads a crash dump of ours and prints its fields as JSON (see docs/architecture.md)."""
import json
import struct
import sys


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"HUXDUMP1":
        raise ValueError("not a dump")
    at = 8
    fmt, signal, code, thread, address = struct.unpack_from("<IIiIQ", data, at)
    at += struct.calcsize("<IIiIQ")
    (count,) = struct.unpack_from("<I", data, at)
    at += 4
    registers = list(struct.unpack_from("<%dQ" % count, data, at))
    at += 8 * count
    (frames_count,) = struct.unpack_from("<I", data, at)
    at += 4
    frames = list(struct.unpack_from("<%dQ" % frames_count, data, at))
    at += 8 * frames_count
    (maps_length,) = struct.unpack_from("<I", data, at)
    at += 4
    maps = data[at:at + maps_length].decode("latin-1")
    if at + maps_length != len(data):
        raise ValueError("trailing bytes")
    return {
        "format": fmt, "signal": signal, "code": code, "thread": thread, "address": address,
        "registers": registers, "frames": frames, "maps": maps,
    }


if __name__ == "__main__":
    print(json.dumps(read(sys.argv[1])))
