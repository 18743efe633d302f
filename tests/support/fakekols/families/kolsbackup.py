"""The Kols backup family of the fake recorder: the recorder's backup service on a port of its own.

Loaded by fakekolsserver.py from this folder; its command:

  {"cmd": "backup", "folder": path, "chunk": n, "user": u, "password": p, "challenge_size": 33,
   "refuse": bool, "empty": bool, "names": [extra names], "skip": [names], "drop_entries": n,
   "drop_file": i, "drop_bytes": b}   a backup service on a new port, reported as
      {"ev": "backup_port", "port": p}; see serve_backup
"""

import hashlib
import os
import socket
import struct
import threading
import time


def register(host):
    """The family's commands by name; host is the shared script (report, wide, latin1, proof, config)."""
    return {"backup": lambda cmd: serve_backup(host, cmd)}


def serve_backup(host, cmd):
    """The recorder's backup service. A session starts with 18 (or a 792-byte relay record, 0), gets
    a challenge (19, challenge_size bytes) and logs in with 20: user at 0, proof at 300, Latin-1,
    300 bytes each. A login of the simple form ("@" and 28 more) proves with the password itself, any
    other with host.proof(password, challenge). Then 2 (the range, two <q), 1 (304-byte channel records)
    and 4 ask for the list: one 40-byte entry (5) per file of the folder in name order, then the extra
    names (each a name or a [name, text] pair); 7 (key, received <q) asks for a file: 9 (the name,
    304 bytes, then the size <I) when received is 0, then data (10) of up to chunk bytes for every
    request, and 11 at the end (15 for a name in skip). Each request's count must match what the
    session sent of that file, else it is reported as "backup_bad_count". Faults, once each:
    drop_entries closes after that many entries, drop_file/drop_bytes after that many bytes of the
    file with that index. Reports backup_connected,
    backup_start (kind), backup_login (user, ok), backup_range (t1, t2), backup_channels,
    backup_request (file, received) and backup_closed, each with the session number."""
    folder = cmd.get("folder", "")
    chunk = max(1, int(cmd.get("chunk", 65536)))
    user = cmd.get("user", host.config["user"])
    password = cmd.get("password", host.config["password"])
    size_of_challenge = int(cmd.get("challenge_size", 33))
    skip = set(cmd.get("skip", []))
    faults = {"entries": cmd.get("drop_entries"), "file": cmd.get("drop_file"), "bytes": cmd.get("drop_bytes")}
    files = []
    if not cmd.get("empty") and folder:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                # Read piece by piece on request, so that a large folder is not held in memory.
                files.append((name, os.path.getsize(path), path))
    for item in cmd.get("names", []):
        # A name alone serves "hostile"; a [name, text] pair serves that text.
        name, data = (item[0], item[1].encode("latin-1")) if isinstance(item, list) else (item, b"hostile")
        files.append((name, len(data), data))

    def piece_of(source, at, n):
        if isinstance(source, bytes):
            return source[at:at + n]
        with open(source, "rb") as f:
            f.seek(at)
            return f.read(n)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    counter = {"n": 0}

    def frame(sock, kind, payload=b""):
        sock.sendall(struct.pack("<II", kind, len(payload)) + payload)

    def read_frame(sock):
        head = b""
        while len(head) < 8:
            part = sock.recv(8 - len(head))
            if not part:
                return None
            head += part
        kind, size = struct.unpack("<II", head)
        body = b""
        while len(body) < size:
            part = sock.recv(size - len(body))
            if not part:
                return None
            body += part
        return kind, body

    def session(sock, sid):
        challenge = "c%d-%s" % (sid, hashlib.md5(str(time.monotonic()).encode()).hexdigest()[:16])
        sent = {}
        try:
            while True:
                got = read_frame(sock)
                if got is None:
                    break
                kind, body = got
                if kind in (0, 18):
                    host.report(ev="backup_start", sock=sid, kind=kind, size=len(body),
                           target=host.wide(body, 0, 128) if kind == 0 and len(body) == 792 else "",
                           number=struct.unpack_from("<I", body, 256)[0] if kind == 0 and len(body) == 792 else 0)
                    text = challenge.encode("latin-1")
                    frame(sock, 19, (text + bytes(max(0, size_of_challenge - len(text))))[:size_of_challenge])
                elif kind == 20 and len(body) == 600:
                    name, given = host.latin1(body, 0, 300), host.latin1(body, 300, 300)
                    simple = len(name) == 29 and name.startswith("@")
                    expected = password if simple else host.proof(password, challenge)
                    ok = not cmd.get("refuse") and name == user and given == expected
                    host.report(ev="backup_login", sock=sid, user=name, ok=ok, proof=given)
                    frame(sock, 21 if ok else 22)
                elif kind == 2 and len(body) == 16:
                    t1, t2 = struct.unpack("<qq", body)
                    host.report(ev="backup_range", sock=sid, t1=t1, t2=t2)
                elif kind == 1:
                    host.report(ev="backup_channels", sock=sid, size=len(body),
                           channels=[struct.unpack_from("<i", body, k)[0] for k in range(0, len(body) - 303, 304)])
                elif kind == 4:
                    if not files:
                        frame(sock, 5, bytes(24) + struct.pack("<qq", 0, -1))
                    for n, (name, length, _) in enumerate(files):
                        if faults["entries"] is not None and n == int(faults["entries"]):
                            faults["entries"] = None
                            raise OSError("drop in the list")
                        frame(sock, 5, struct.pack("<I", n) + bytes(20) + struct.pack("<qq", length, len(files) - 1 - n))
                elif kind == 7 and len(body) == 32:
                    n = struct.unpack_from("<I", body, 0)[0]
                    received = struct.unpack_from("<q", body, 24)[0]
                    if n >= len(files):
                        host.report(ev="backup_bad_key", sock=sid)
                        continue
                    name, length, source = files[n]
                    host.report(ev="backup_request", sock=sid, file=name, received=received)
                    if received == 0:
                        sent[n] = 0
                        head = name.encode("latin-1")[:303]
                        frame(sock, 9, head + bytes(304 - len(head)) + struct.pack("<I", length))
                    elif sent.get(n) != received:
                        host.report(ev="backup_bad_count", sock=sid, file=name, received=received, sent=sent.get(n))
                        continue
                    if name in skip:
                        frame(sock, 15)
                        continue
                    at = sent[n]
                    if at >= length:
                        frame(sock, 11)
                        continue
                    piece = piece_of(source, at, chunk)
                    if faults["file"] is not None and n == int(faults["file"]) and at + len(piece) > int(faults["bytes"] or 0):
                        faults["file"] = None
                        piece = piece[:max(0, int(faults["bytes"] or 0) - at)]
                        if piece:
                            frame(sock, 10, piece)
                        raise OSError("drop in a file")
                    sent[n] = at + len(piece)
                    frame(sock, 10, piece)
        except OSError:
            pass
        try:
            sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        sock.close()
        host.report(ev="backup_closed", sock=sid)

    def accept():
        while True:
            try:
                sock, _ = listener.accept()
            except OSError:
                return
            counter["n"] += 1
            host.report(ev="backup_connected", sock=counter["n"])
            threading.Thread(target=session, args=(sock, counter["n"]), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    host.report(ev="backup_port", port=listener.getsockname()[1])
