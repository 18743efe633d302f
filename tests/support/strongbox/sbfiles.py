#!/usr/bin/python3
"""An independent reader and writer of Strongbox media files ("VSD2") and day map files ("VMAP").

Written from the layout tables alone, with struct, so that tests can check the library's files
against a second opinion and hand the library files it did not write itself.

  sbfiles.py dump-vsd FILE [--md5]   JSON of header, list chain, segments, chunks, keys, records
  sbfiles.py write-vsd SPEC OUT      a media file from a JSON description (see write_vsd)
  sbfiles.py dump-vmap FILE          JSON of a day map: magic, length, nonzero coarse and fine slots
  sbfiles.py write-vmap SPEC OUT     a day map from {"coarse": [[i, v]...], "fine": [[i, v]...]}
"""
import hashlib
import json
import struct
import sys

HEADER = 56
LIST = 3208
SEGBLOCK = 1032
ST_LEN = 4004
KINDS = (1, 2, 3, 4, 5, 16, 33, 49, 65)
MAX_PAYLOAD = 0x3FFFFF
MAX_EXTRA = 49999


def rnd(n, sector):
    return (n + sector - 1) // sector * sector


# ---------------------------------------------------------------- reading

def read_keys(data, start, limit):
    if start + 4 > limit:
        return None
    (count,) = struct.unpack_from("<i", data, start)
    keys = []
    for i in range(max(count, 0)):
        p = start + 4 + 16 * i
        if p + 16 > limit:
            break
        t, k, off = struct.unpack_from("<qii", data, p)
        keys.append({"time": t, "kind": k, "offset": off})
    return {"count": count, "keys": keys}


def read_records(data, start, length, md5):
    """Records from start: the whole chunk when length > 0, else until a record fails its checks."""
    end = start + length if length > 0 else len(data)
    end = min(end, len(data))
    pos = start
    out = []
    while pos + 24 <= end:
        kind, flags, s1, s2, _r, t, plen, _r2 = struct.unpack_from("<BBHHHqII", data, pos)
        if kind not in KINDS or t <= 0 or plen > MAX_PAYLOAD or pos + 24 + plen > end:
            break
        payload = data[pos + 24:pos + 24 + plen]
        rec = {"offset": pos - start, "kind": kind, "flags": flags, "size1": s1, "size2": s2, "time": t,
               "length": plen}
        rec["payload"] = hashlib.md5(payload).hexdigest() if md5 else payload.hex()
        nxt = pos + 24 + plen
        if flags & 0x40:
            if nxt + 16 > end:
                break
            (elen,) = struct.unpack_from("<I", data, nxt)
            if elen > MAX_EXTRA or nxt + 16 + elen > end:
                break
            rec["extra"] = data[nxt + 16:nxt + 16 + elen].hex()
            nxt += 16 + elen
        out.append(rec)
        pos = nxt
    return out


def dump_vsd(data, md5=False):
    if len(data) < HEADER or data[:4] != b"VSD2":
        return {"valid": False}
    ch, ver, _r, begin, end, first = struct.unpack_from("<iiiqqi", data, 4)
    res = {"valid": True, "channel": ch, "version": ver, "begin": begin, "end": end, "first_list": first,
           "lists": [], "segments": []}
    off = first if first else HEADER
    seen = set()
    while off > 0 and off not in seen and off + LIST <= len(data):
        seen.add(off)
        res["lists"].append(off)
        for i in range(200):
            t, so, sz = struct.unpack_from("<qii", data, off + 16 * i)
            if t == 0 or sz == 0:
                continue
            seg = {"list": off, "index": i, "start": t, "offset": so, "size": sz}
            res["segments"].append(seg)
            read_segment(data, seg, md5)
        (off,) = struct.unpack_from("<i", data, off + 3200)
    res["loop"] = off in seen and off > 0
    return res


def read_segment(data, seg, md5):
    so = seg["offset"]
    if so < 0 or so + SEGBLOCK > len(data) or data[so:so + 4] != b"VSEG":
        seg["valid"] = False
        return
    seg["valid"] = True
    chunks = []
    for i in range(50):
        kind, coff, clen = struct.unpack_from("<iii", data, so + 32 + 20 * i)
        chunks.append({"kind": kind, "offset": coff, "length": clen})
    n = 0
    for i, c in enumerate(chunks):
        if c["kind"]:
            n = i + 1
    chunks = chunks[:n]
    seg["chunks"] = chunks
    for c in chunks:
        start = so + c["offset"]
        if c["kind"] == 1:
            seg["records"] = read_records(data, start, c["length"], md5)
        elif c["kind"] == 2:
            seg["sl"] = read_keys(data, start, min(len(data), start + max(c["length"], 4)))
        elif c["kind"] == 3:
            seg["st"] = read_keys(data, start, min(len(data), start + ST_LEN))
        elif c["kind"] == 4:
            seg["sm"] = data[start:start + c["length"]].hex()


def dump_vmap(data):
    res = {"magic": data[:4].decode("latin-1"), "length": len(data)}
    coarse = data[16:16 + 7200]
    fine = data[8192:8192 + 172800]
    res["coarse"] = [[i, b] for i, b in enumerate(coarse) if b]
    res["fine"] = [[i, b] for i, b in enumerate(fine) if b]
    return res


# ---------------------------------------------------------------- writing

class Out:
    def __init__(self, sector, size=0):
        self.sector = sector
        self.buf = bytearray(size)

    def put(self, off, b):
        need = off + len(b)
        if need > len(self.buf):
            self.buf.extend(b"\0" * (need - len(self.buf)))
        self.buf[off:off + len(b)] = b


def record_bytes(f):
    payload = bytes.fromhex(f.get("payload", ""))
    extra = bytes.fromhex(f["extra"]) if "extra" in f else b""
    flags = f.get("flags", 0) & ~0x40
    if extra:
        flags |= 0x40
    b = struct.pack("<BBHHHqII", f["kind"], flags, f.get("size1", 0), f.get("size2", 0), 0, f["time"],
                    len(payload), 0) + payload
    if extra:
        b += struct.pack("<I12x", len(extra)) + extra
    return b


def activity(kind):
    return 0x81 if kind == 3 else 0x41 if kind == 4 else 0x01


def merge(x, y):
    return ((x | y) & 0xF0) | max(x & 15, y & 15)


def write_vsd(spec):
    """spec: {"channel", "sector" (512), "begin", "prefill" (bytes of 0xAA before, for a reused file),
    "segments": [{"frames": [{"kind", "flags", "size1", "size2", "time", "payload" hex, "extra" hex}],
    "closed": bool (true)}], "loop": bool (the last list links back to the first)}"""
    sec = spec.get("sector", 512)
    out = Out(sec)
    if spec.get("prefill"):
        out.buf = bytearray(b"\xaa" * spec["prefill"])
    first_list = rnd(HEADER, sec)
    begin, endt = spec.get("begin", 0), 0
    lists = [first_list]
    entries = {first_list: []}
    file_end = first_list + rnd(LIST, sec)
    for seg in spec.get("segments", []):
        frames = seg["frames"]
        closed = seg.get("closed", True)
        if len(entries[lists[-1]]) == 200:
            nl = file_end
            lists.append(nl)
            entries[nl] = []
            file_end += rnd(LIST, sec)
        t0 = frames[0]["time"]
        so = file_end
        size = rnd(SEGBLOCK, sec)
        chunks = []
        st_off = size
        keys = []
        sd = bytearray()
        for f in frames:
            if f["kind"] in (1, 3, 4):
                keys.append((f["time"], f["kind"], len(sd)))
            sd += record_bytes(f)
        st = struct.pack("<i", min(len(keys), 249)) + b"".join(
            struct.pack("<qii", *k) for k in keys[:249])
        st += b"\0" * (ST_LEN - len(st))
        out.put(so + st_off, st)
        chunks.append((3, st_off, ST_LEN))
        size += rnd(ST_LEN, sec)
        sd_off = size
        out.put(so + sd_off, bytes(sd))
        if not closed:
            chunks.append((1, sd_off, 0))
            seg_size = rnd(SEGBLOCK, sec)
        else:
            chunks.append((1, sd_off, len(sd)))
            size += rnd(len(sd), sec)
            sl = struct.pack("<i", len(keys)) + b"".join(struct.pack("<qii", *k) for k in keys)
            out.put(so + size, sl)
            chunks.append((2, size, len(sl)))
            size += rnd(len(sl), sec)
            first = t0 // 5000000 * 5000000
            sm = bytearray()
            for f in frames:
                i = (f["time"] - first) // 5000000
                if i < 0:
                    sm = bytearray(-i) + sm
                    first += i * 5000000
                    i = 0
                if i >= len(sm):
                    sm += bytearray(i + 1 - len(sm))
                sm[i] = merge(sm[i], activity(f["kind"]))
            out.put(so + size, bytes(sm))
            chunks.append((4, size, len(sm)))
            size += rnd(len(sm), sec)
            seg_size = size
            begin = t0 if begin == 0 else min(begin, t0)
            endt = max(max(f["time"] for f in frames), begin)
        blk = bytearray(b"VSEG" + b"\0" * 28)
        for c in chunks:
            blk += struct.pack("<iii8x", *c)
        blk += b"\0" * (SEGBLOCK - len(blk))
        out.put(so, bytes(blk))
        entries[lists[-1]].append((t0, so, seg_size))
        file_end = so + (size if closed else rnd(SEGBLOCK, sec) + rnd(ST_LEN, sec) + rnd(len(sd), sec))
    for i, lo in enumerate(lists):
        b = bytearray(LIST)
        for j, e in enumerate(entries[lo]):
            struct.pack_into("<qii", b, 16 * j, *e)
        nxt = lists[i + 1] if i + 1 < len(lists) else (lists[0] if spec.get("loop") else 0)
        struct.pack_into("<i", b, 3200, nxt)
        out.put(lo, bytes(b))
    hdr = b"VSD2" + struct.pack("<iiiqqi20x", spec.get("channel", 0), 1, 0, begin, endt, first_list)
    out.put(0, hdr)
    return bytes(out.buf)


def write_vmap(spec):
    b = bytearray(b"VMAP" + b"\0" * 12)
    b += bytearray(180992 - 16)
    for i, v in spec.get("coarse", []):
        b[16 + i] = v
    for i, v in spec.get("fine", []):
        b[8192 + i] = v
    return bytes(b)


def main(argv):
    cmd = argv[1]
    if cmd == "dump-vsd":
        with open(argv[2], "rb") as f:
            print(json.dumps(dump_vsd(f.read(), "--md5" in argv)))
    elif cmd == "dump-vmap":
        with open(argv[2], "rb") as f:
            print(json.dumps(dump_vmap(f.read())))
    elif cmd in ("write-vsd", "write-vmap"):
        with open(argv[2]) as f:
            spec = json.load(f)
        data = write_vsd(spec) if cmd == "write-vsd" else write_vmap(spec)
        with open(argv[3], "wb") as f:
            f.write(data)
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main(sys.argv)
