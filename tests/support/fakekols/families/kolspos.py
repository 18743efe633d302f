"""The point-of-sale side of the fake recorder: receipt metadata behind live frames and the picture
store "object.pos.images".

Loaded by fakekolsserver.py from this folder. Its command:

  {"cmd": "pos_images", "folder": path, "list_iid": hex, "get_iid": hex, "add_iid": hex,
   "del_iid": hex, "no_pos": bool, "list": [{"name": s, "subdir": s, "size": n}]}
      from now on the four picture commands to "object.pos.images" are answered from the folder
      (one subfolder per category, one "<name>.jpg" per picture): PosGetImageList lists every
      "<subdir>/<name>.jpg" with its size in bytes (or, with "list", exactly those entries, as a
      hostile server would), PosGetImage answers a file's bytes (status 5 when there is none),
      PosAddImage writes one (reported as {"ev": "pos_image_added", "name": s, "subdir": s,
      "size": n}) and PosDelImage removes one ({"ev": "pos_image_removed", ...}). With "no_pos"
      every one is answered with status 10, as a recorder without POS; with "stuck_get" a
      PosGetImage is reported but never answered, as a stuck recorder. A name or category that is
      no plain file name gets status 5 here: the fake never reads or writes outside its folder.

And the keys of the "frames" command it adds (frame_meta_builders):
  "pos": [slot 0, slot 1, slot 2, slot 3]   each null (empty slot) or {"terminal": t, "lines": [s]},
      or {"hex": body} for a slot message of raw bytes; every frame then carries the extended-data
      block: <i magic 12345, <i count 4, then per slot <i size and the PosMetaMsg in binary form
      (<i terminal, <i line count, each line as <i UTF-16 units and UTF-16LE)
  "meta_hex": the whole block as raw bytes, as a hostile recorder would send it

The records are written and read here field by field, not through the workstation's code.
"""

import os
import struct


def put_string(text):
    data = str(text).encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def take_string(data, at):
    count = struct.unpack_from("<i", data, at)[0]
    at += 4
    if count < 0 or at + 2 * count > len(data):
        raise ValueError("string")
    return data[at:at + 2 * count].decode("utf-16-le"), at + 2 * count


def take_bytes(data, at):
    count = struct.unpack_from("<i", data, at)[0]
    at += 4
    if count < 0 or at + count > len(data):
        raise ValueError("bytes")
    return data[at:at + count], at + count


def pos_meta(slot):
    if "hex" in slot:
        return bytes.fromhex(slot["hex"])
    lines = slot.get("lines", [])
    return struct.pack("<ii", int(slot.get("terminal", 0)), len(lines)) + b"".join(put_string(l) for l in lines)


def meta_block(slots):
    entries = []
    for slot in list(slots)[:4] + [None] * (4 - min(4, len(slots))):
        body = pos_meta(slot) if slot else b""
        entries.append(struct.pack("<i", len(body)) + body)
    return struct.pack("<ii", 12345, 4) + b"".join(entries)


def plain(name):
    return bool(name) and "/" not in name and "\\" not in name and not name.startswith(".") and "\0" not in name


def register(host):
    """The family's commands by name; host is the shared script (report, request_handlers)."""
    host.frame_meta_builders["pos"] = meta_block
    host.frame_meta_builders["meta_hex"] = bytes.fromhex
    lock = host.threading.Lock()

    def pos_images(cmd):
        folder = cmd["folder"]
        no_pos = bool(cmd.get("no_pos", False))
        stuck_get = bool(cmd.get("stuck_get", False))
        fixed = cmd.get("list")

        def path_of(name, subdir):
            if not plain(name) or not plain(subdir):
                return None
            return os.path.join(folder, subdir, name + ".jpg")

        def listing(name, body):
            if no_pos:
                return 10, b""
            entries = []
            if fixed is not None:
                entries = [(e.get("name", ""), e.get("subdir", ""), int(e.get("size", 0))) for e in fixed]
            else:
                with lock:
                    for subdir in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
                        inner = os.path.join(folder, subdir)
                        if not os.path.isdir(inner):
                            continue
                        for entry in sorted(os.listdir(inner)):
                            if entry.endswith(".jpg") and os.path.isfile(os.path.join(inner, entry)):
                                entries.append((entry[:-4], subdir, os.path.getsize(os.path.join(inner, entry))))
            out = struct.pack("<i", len(entries))
            for n, s, size in entries:
                out += put_string(n) + put_string(s) + struct.pack("<q", size)
            return 1, out

        def get_image(name, body):
            if no_pos:
                return 10, b""
            try:
                n, at = take_string(body, 0)
                s, at = take_string(body, at)
            except (ValueError, struct.error):
                return 5, b""
            path = path_of(n, s)
            host.report(ev="pos_image_requested", name=n, subdir=s)
            if stuck_get:
                return None
            if path is None or not os.path.isfile(path):
                return 5, b""
            with open(path, "rb") as f:
                data = f.read()
            return 1, struct.pack("<i", len(data)) + data

        def add_image(name, body):
            if no_pos:
                return 10, b""
            try:
                n, at = take_string(body, 0)
                s, at = take_string(body, at)
                data, at = take_bytes(body, at)
            except (ValueError, struct.error):
                return 5, b""
            path = path_of(n, s)
            if path is None:
                return 5, b""
            with lock:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
            host.report(ev="pos_image_added", name=n, subdir=s, size=len(data))
            return 1, b""

        def del_image(name, body):
            if no_pos:
                return 10, b""
            try:
                n, at = take_string(body, 0)
                s, at = take_string(body, at)
            except (ValueError, struct.error):
                return 5, b""
            path = path_of(n, s)
            if path is None or not os.path.isfile(path):
                return 5, b""
            with lock:
                os.remove(path)
            host.report(ev="pos_image_removed", name=n, subdir=s)
            return 1, b""

        host.request_handlers[cmd["list_iid"].lower()] = listing
        host.request_handlers[cmd["get_iid"].lower()] = get_image
        host.request_handlers[cmd["add_iid"].lower()] = add_image
        host.request_handlers[cmd["del_iid"].lower()] = del_image
        host.report(ev="ok", cmd="pos_images")

    return {"pos_images": pos_images}
