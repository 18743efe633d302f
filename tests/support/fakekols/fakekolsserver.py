#!/usr/bin/python3
"""A fake Kols recording server for the tests, standard library only.

It listens on 127.0.0.1 at a free port P (the main port) and at P + 1 (the event and archive port),
takes one JSON command per line on stdin and reports one JSON event per line on stdout:

  {"ev": "listening", "port": P}
  {"ev": "connected", "sock": n, "port": "main" | "event"}
  {"ev": "frame", "sock": n, "kind": k, "size": s, "hex": "..."}   every frame it receives
  {"ev": "login", "sock": n, "mode": "plain" | "challenge" | "relay", "ok": bool, ...}
  {"ev": "closed", "sock": n}
  {"ev": "dome", "sock": n, "camera": c, "code": k, "params": [6 numbers]}   kind 24, read as <HH6d
  {"ev": "request", "sock": n, "id": hex, "iid": hex, "object": name, "body": hex}   kind 1502
  {"ev": "notify", "sock": n, "iid": hex, "object": name, "body": hex}   kind 1501 (acknowledged, 1504)

The command protocol: 1501 notification (interface identifier 16 bytes, object name length in bytes
as <I and the name in UTF-16LE, then the body), 1502 request (command identifier 16 bytes, then as a
notification), 1503 reply (command identifier, status <I, then the response body), 1504
acknowledgement (empty). A request whose interface identifier (hex of the 16 bytes as sent) has a
canned reply gets it at once; one held by the test gets none (the test answers it with "send"). As a
recorder's command socket answers: a request of any other interface (a command type the server
cannot make) gets status 7 (unrecognised command), and once the test has named the server's objects
("objects"), a request of a known interface to any other object gets status 10 (destination object
does not exist).

Framing: a 32-bit little-endian kind, a 32-bit little-endian length, then the payload.

Logins: kind 3 (61 bytes, live form) is answered by kind 4, kind 20 (60 bytes, archive form) by kind
21. A request with a user name is checked as it stands; an empty one gets a challenge (kind 32 or 45,
124 bytes: a UTF-16 text) and must come back as kind 31 or 44 (224 bytes: user at 0 and proof at 96,
UTF-16) with proof = md5(hex(md5(password)) + challenge as UTF-16LE). A relay record (kind 0, 792
bytes: target at 0, type at 256, user at 262, password at 518, UTF-16) is checked by the relay
against the configured user and password (refused with 1 at once); the server behind it then
challenges as for an empty request: type 1 with kind 32 (answered by 31, then kind 4), type 2 with
kind 45 (answered by 44, then kind 21). A challenge answer of the other kind is not taken. The relay
login's event carries the password the relay record held. A good login gets the configured result,
a bad one 1.

Commands:
  {"cmd": "config", "user": u, "password": p, "result": r, "reply": {field: value}, "challenge": text,
   "hold_logins": bool}   with hold_logins a login is checked and reported as {"ev": "login_held",
      "sock": n} but not answered until "release_logins", as a recorder slow to log in
  {"cmd": "release_logins"}   answers the held logins as they were checked, and holds no more
  {"cmd": "send", "sock": n, "kind": k, "hex": "...", "size": s}   "size", when given, is the length
      the header claims, whatever follows it (a recorder's broken header)
  {"cmd": "frames", "sock": n, "file": path, "format": "m4v" | "h264" | "mjpeg", "camera": c, "code": fmt,
   "interval_ms": t, "count": n, "time": recorder_time, "step": ticks, "flags": f}   with t, the n-th frame
      at n x t after the first, as a live stream's (a late one does not put off those after it); f
      (0 unless given) is the frame's flags byte, the top byte of the format word after the format
      code, as a recorder sends the flags its engine gave the frame (16 on a frame its RTSP parser made);
      with "align_ms": a, the first frame waits for the next multiple of a ms of the server's clock,
      so that the streams of several sockets send their frames at the same moments (cameras of one
      encoder), wherever their commands came
  {"cmd": "states", "sock": n, "motion": m, "signal": s, "interval_ms": t}  (t 0: one record, then stop)
      the channel states (kind 43: motion bits <I, 0 <I, signal bits <I): motion m (0 unless given),
      signal s, or without it the cameras the server serves (the login reply's "cameraMask")
  {"cmd": "drop", "sock": n}
  {"cmd": "post", "sock": n, "object": name, "iid": hex, "hex": body}   a notification (1501) of the
      server's object name, e.g. "object.bookmarks..kols" posting its list change; reported as
      {"ev": "posted", "sock": n, "object": name}. The bookmarks object answers its queries through
      "reply" with the query's interface.
  {"cmd": "reply", "iid": hex, "status": s, "hex": "..."}   canned reply of requests of that interface
  {"cmd": "reply", "iid": hex, "hold": true}   requests of that interface wait for the test's answer
  {"cmd": "objects", "names": [names]}   the server's objects; a request to any other gets 10
  {"cmd": "snapshot", "iid": hex}   requests of that interface (the snapshot command) are answered by
      the server from its recordings, as a recorder does: the request body's first <q is a time in ms
      since 1970, the camera is the number after the object name's last "..", the picture is the
      recording's frame at or before that time as a JPEG made by ffmpeg, and the answer (status 1) is
      the frame's time <q in ms, the JPEG (size <i, bytes), options 0, width, height, codec 0 (<i each)
  {"cmd": "bridge", "sock": n, "port": q, "hex": login}   hands the command protocol of socket n to an
      engine's command server at 127.0.0.1:q, as a recorder that hosts one does: the fake logs in
      there with the given 1501 payload (the engine's own login message), then frames 1501-1504 pass
      both ways unread, but for the engine's acknowledgement of that login; reports
      {"ev": "bridged", "sock": n} and {"ev": "engine_frame", "sock": n, "kind": k, "size": s, "hex": "..."}
  {"cmd": "serve_raw", "file": path, "fps": f, "count": n}   the same MPEG-4 pictures bare, paced at
      f a second, to every client of a new port: reports {"ev": "raw_port", "port": p}
  {"cmd": "recording", "camera": c, "file": path, "format": "m4v" | "h264" | "pcm", "code": fmt,
   "time": recorder_time, "step": ticks, "rate": r, "samples": n, "as_camera": a, "back_at": n,
   "back_by": ticks}   the recording of camera c (its frame heads name camera a, c unless given;
      from frame n on its times are back_by, an hour unless given, earlier: a local clock put back) that
      archive sessions serve; camera 5000 with "pcm" (16-bit mono, input 0) is the server's audio,
      in blocks of n samples
  {"cmd": "archive_silent", "on": bool}   from now on archive seeks and reads (1001, 1003) are not
      answered, as a recorder that has stopped answering: reported as
      {"ev": "archive_unanswered", "sock": n, "kind": k}
  {"cmd": "archive_hold", "at": n}   an archive read that starts at frame n or later waits, reported as
      {"ev": "archive_held", "sock": s, "position": p}, until {"cmd": "archive_release"} answers it
      and holds no more: a session caught in the middle of its range
  {"cmd": "map", "hex": reply}   the kind 17 record that answers every map request (kind 16, reported
      as {"ev": "map_request", "sock": n, "flags": f, "begin": t, "end": t}); map sessions log in
      with the live form on the main port and send 15 and 1000 first (only recorded)
  the commands of the families in families/ (one module each, see load_families), so far
      "backup" of families/kolsbackup.py, the recorder's backup service
      "channels" of families/kolschannels.py, each camera's capabilities and kept settings
      "users" and "users_list" of families/kolsusers.py, the recorder's users object
      "bookmarks" and "bookmarks_list" of families/kolsbookmarks.py, the bookmark object, the bookmark
      scheduler action and the POS manager
      "pos_images" of families/kolspos.py, the picture store, and the "frames" keys "pos" and
      "meta_hex" (receipt metadata behind every frame)
      "pos_manager" of families/kolsposmanager.py, the POS manager's terminals, overlay placement and
      receipt protocols
      "pos_store" of families/kolsposstore.py, the POS event store "object.pos" and the
      configuration of "object.pos.manager"
      "lpr_store" and "lpr_post" of families/kolslpr.py, the plate store "object.lpr" and its
      posted plates
      "lpr_config" and "lpr_config_state" of families/kolslprconfig.py, the plate-recognition
      configuration "object.lpr.config" (recognition, NumberOK, test recognition)
      "vca_store", "vca_post" and "vca_counter" of families/kolsvca.py, the analytics store
      "object.vca", its counters "object.vca.counters", and the "frames" key "vca"
      "door_control" and "door_control_state" of families/kolsdoorcontrol.py, the door-control
      service's object (its connection settings and access controllers)
  {"cmd": "ptz", "camera": c, "name": s, "commands": [{"type": t, "admin": bool, "name": s}],
   "autopan": bool, "state": 0-2, "archive": 0-2, "capability": bool}   camera c is a dome with its
      own PTZ command list, which the server tells every live socket now and each one that logs in
      later, as a recorder does: a main socket gets the camera's status (kind 6, 40 bytes: camera <B,
      flags <B, name at 5, Latin-1, 30 bytes), whose flags carry the camera state ("state", 1 unless
      given: 0x01 for 1, 0x04 for 2; the value is the recorder's, which the workstation's channel
      takes as the PTZ type), 0x02 auto-pan on, the archive state (0x20 for 1, 0x20 | 0x40 for 2) and
      0x80 capability bit 0 ("capability"); an event socket the list as one kind 62 record (80-byte
      entries: camera <i, type <i, admin <i, 4 bytes, name UTF-16 in 32 units; none without
      commands). A dome record 14 (auto-pan on) or 15 (off) for the camera switches its auto-pan,
      tells the event sockets with the event 18 or 19 (kind 10: code <i, camera <i) and is
      reported as {"ev": "autopan", "camera": c, "active": bool}
  {"cmd": "down"}   the recorder killed: both listeners closed and every connection closed, as the
      kernel closes a killed process's sockets; reported as {"ev": "down"}. Its configuration and stores stay, as
      a recorder's are on its disk.
  {"cmd": "up"}   the recorder back on its two ports; reported as {"ev": "listening", "port": P} again
  {"cmd": "quit"}

Archive sessions (the archive port P + 1, after an archive login): 1000 starts the session, 26 is a
keep-alive, 1021 a picture size (all only recorded). 1001 (time <q, channel mask <I, flags <i,
request id <i) moves the session to the key frame at or before the time of the camera of the mask's
lowest bit, answers 27 (0, begin <q, end <q of that recording) and 1002 (the frames left <q at byte
8, the request id at byte 32).
1003 (count <i, 0, request id <i) sends up to count frames from there as 1004 (64-byte head: camera
<i at 0, time <q at 16 and again at 32, request id <i at 44, frame type <i at 52: 1 key, 2 delta, payload length <I
at 56; then the format code <I, 0 <I and the picture), and one 1004 with payload length 0 at the
end of the recording. A count of 1 pauses the session after one frame.
"""

import hashlib
import json
import os
import socket
import struct
import subprocess
import sys
import threading
import time

# Reports go to stdout through one writer thread. The test reads them only while it waits on the
# fake, so a test busy with the screen can leave the pipe full; a recorder does not stop answering
# its clients for that, so no connection's thread may wait on the pipe. A report still reaches the
# pipe before whatever its caller does next (an answer the test then sees the program act on) while
# the pipe takes it; once a write has waited 50 ms the callers go on and the writer keeps the rest.
out_state = {"queued": 0, "written": 0, "writing_since": None}
out_lines = []
out_cond = threading.Condition()


def write_reports():
    while True:
        with out_cond:
            while not out_lines:
                out_cond.wait()
            lines = list(out_lines)
            del out_lines[:]
            out_state["writing_since"] = time.monotonic()
        try:
            sys.stdout.write("".join(lines))
            sys.stdout.flush()
        except (OSError, ValueError):
            return  # the test has gone
        with out_cond:
            out_state["written"] += len(lines)
            out_state["writing_since"] = None
            out_cond.notify_all()


def report(**event):
    line = json.dumps(event) + "\n"
    with out_cond:
        out_lines.append(line)
        out_state["queued"] += 1
        mine = out_state["queued"]
        out_cond.notify_all()
        while out_state["written"] < mine:
            since = out_state["writing_since"]
            if since is not None and time.monotonic() - since > 0.05:
                break
            out_cond.wait(0.05)


def flush_reports(seconds):
    """Waits until the writer has written every report, or the seconds have passed."""
    deadline = time.monotonic() + seconds
    with out_cond:
        while out_state["written"] < out_state["queued"] and time.monotonic() < deadline:
            out_cond.wait(0.05)


threading.Thread(target=write_reports, name="reports", daemon=True).start()


def wide(data, offset, units):
    chars = []
    for k in range(units):
        u = struct.unpack_from("<H", data, offset + 2 * k)[0]
        if u == 0:
            break
        chars.append(chr(u))
    return "".join(chars)


def latin1(data, offset, width):
    field = data[offset:offset + width - 1]
    end = field.find(b"\0")
    return (field if end < 0 else field[:end]).decode("latin-1")


def ptz_list_record(camera, commands):
    record = bytearray()
    for c in commands:
        entry = bytearray(80)
        struct.pack_into("<iii", entry, 0, camera, int(c.get("type", 0)), 1 if c.get("admin") else 0)
        for k, ch in enumerate(str(c.get("name", ""))[:31]):
            struct.pack_into("<H", entry, 16 + 2 * k, ord(ch))
        record += entry
    return bytes(record)


def autopan_event(camera, active):
    return struct.pack("<ii", 18 if active else 19, camera)


def camera_status(camera, state):
    record = bytearray(40)
    flags = {0: 0, 1: 0x01, 2: 0x04}[int(state.get("state", 1))]
    flags |= 0x02 if state.get("autopan") else 0
    flags |= {0: 0, 1: 0x20, 2: 0x20 | 0x40}[int(state.get("archive", 0))]
    flags |= 0x80 if state.get("capability") else 0
    struct.pack_into("<BB", record, 0, camera, flags)
    name = str(state.get("name", "")).encode("latin-1", "replace")[:29]
    record[5:5 + len(name)] = name
    return bytes(record)


config = {
    "user": "operator",
    "password": "secret",
    "result": 0,
    "challenge": "4f1c2a9e-challenge",
    "reply": {},
}
replies = {}
recordings = {}  # camera -> list of (time, picture, key), in time order, and its format code
map_reply = {"hex": None}
archive_silence = {"on": False}  # see the "archive_silent" command
archive_hold = {"at": None}  # see the "archive_hold" command
ptz_cameras = {}  # camera -> {"commands": [...], "autopan": bool or None}, see the "ptz" command
snapshot_iids = set()  # interfaces of requests the server answers with a picture of its recording
server_objects = None  # the server's object names once the test gives them, see the "objects" command
WINDOWS_EPOCH = 116444736000000000  # 1970 in 100-ns ticks since 1601  # the kind 17 answer to a map request (kind 16), when the test gave one

REPLY_FIELDS = [
    ("audioArchiveMask", 0, "<I"), ("protocolVersion", 4, "<i"), ("cameraMask", 8, "<I"),
    ("archiveMask", 12, "<I"), ("inputMask", 16, "<I"), ("outputMask", 20, "<I"),
    ("subProtocol", 24, "<i"), ("result", 28, "<i"), ("audioMask", 32, "<I"),
]


def login_reply(result):
    record = bytearray(80)
    values = dict(config["reply"])
    values["result"] = result
    for name, offset, fmt in REPLY_FIELDS:
        if name in values:
            struct.pack_into(fmt, record, offset, int(values[name]))
    name = values.get("serverName", "")
    encoded = name.encode("latin-1")[:29]
    record[36:36 + len(encoded)] = encoded
    return bytes(record)


def proof(password, challenge):
    inner = hashlib.md5(password.encode("latin-1")).hexdigest()
    return hashlib.md5((inner + challenge).encode("utf-16-le")).hexdigest()


# Python 3.11 needs cutting by hand: MPEG-4 part 2 pictures end at the next start code 00 00 01 B6
# (headers before a picture belong to it), JPEG pictures run from FF D8 to FF D9.
def cut_m4v(data):
    frames = []
    starts = []
    i = data.find(b"\x00\x00\x01\xb6")
    while i >= 0:
        starts.append(i)
        i = data.find(b"\x00\x00\x01\xb6", i + 4)
    begin = 0
    for n, s in enumerate(starts):
        end = starts[n + 1] if n + 1 < len(starts) else len(data)
        # Headers of the next picture (any start code other than B6) begin the next frame.
        nxt = data.find(b"\x00\x00\x01", s + 4, end)
        while nxt >= 0 and nxt + 3 < end and data[nxt + 3] == 0xB6:
            nxt = data.find(b"\x00\x00\x01", nxt + 4, end)
        cut = nxt if nxt >= 0 and n + 1 < len(starts) else end
        picture = data[begin:cut]
        key = (data[s + 4] >> 6) == 0 if s + 4 < len(data) else False
        frames.append((picture, key))
        begin = cut
    return frames


def cut_h264(data):
    # Annex B access units. A picture starts at a slice whose first macroblock is 0 (the first bit of
    # its header, ue(v) 0, is 1); the NAL units before that slice since the last one (parameter sets,
    # delimiter, SEI) belong to the new picture. Those before a slice that goes on with the picture
    # stay in it: an RTP camera's payloader repeats the parameter sets before every slice of a key
    # picture, and a cut there made a frame of each slice.
    starts = []
    i = data.find(b"\x00\x00\x01")
    while i >= 0:
        starts.append(i)
        i = data.find(b"\x00\x00\x01", i + 3)
    frames = []
    current = bytearray()
    pending = bytearray()
    has_slice = False
    key = False
    for n, s in enumerate(starts):
        begin = s - 1 if s > 0 and data[s - 1] == 0 else s
        end = len(data) if n + 1 == len(starts) else starts[n + 1]
        if n + 1 < len(starts) and data[starts[n + 1] - 1] == 0:
            end = starts[n + 1] - 1
        nal = data[s + 3] & 0x1F if s + 3 < len(data) else 0
        unit = data[begin:end]
        if nal not in (1, 5):
            pending += unit
            continue
        first = s + 4 < len(data) and bool(data[s + 4] & 0x80)
        if first and has_slice:
            frames.append((bytes(current), key))
            current, has_slice, key = bytearray(), False, False
        current += pending + unit
        pending = bytearray()
        has_slice = True
        key = key or nal == 5
    current += pending
    if current:
        frames.append((bytes(current), key))
    return frames


def cut_mjpeg(data):
    frames = []
    i = data.find(b"\xff\xd8")
    while i >= 0:
        j = data.find(b"\xff\xd9", i + 2)
        if j < 0:
            break
        frames.append((data[i:j + 2], True))
        i = data.find(b"\xff\xd8", j + 2)
    return frames


def snapshot(name, body):
    """The answer to a snapshot request: (status, response body)."""
    try:
        camera = int(name.rsplit("..", 1)[-1])
        asked = struct.unpack_from("<q", body, 0)[0]
    except (ValueError, struct.error):
        return 9, b""
    rec = recordings.get(camera)
    if not rec or rec.get("audio") or not rec["frames"]:
        return 9, b""
    ticks = asked * 10000 + WINDOWS_EPOCH
    index = 0
    for n, (t, _, _) in enumerate(rec["frames"]):
        if t > ticks:
            break
        index = n
    demuxer = {"m4v": "m4v", "h264": "h264", "mjpeg": "mjpeg"}.get(rec["format"], "m4v")
    done = subprocess.run(["ffmpeg", "-v", "error", "-f", demuxer, "-i", rec["file"], "-vf",
                           "select=eq(n\\,%d)" % index, "-frames:v", "1", "-f", "mjpeg", "-"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    jpeg = done.stdout
    if done.returncode != 0 or not jpeg.startswith(b"\xff\xd8"):
        report(ev="error", cmd="snapshot", text=done.stderr.decode("latin-1", "replace"))
        return 9, b""
    width, height = jpeg_size(jpeg)
    when = (rec["frames"][index][0] - WINDOWS_EPOCH) // 10000
    report(ev="snapshot", camera=camera, time=when, frame=index)
    return 1, struct.pack("<qi", when, len(jpeg)) + jpeg + struct.pack("<iiii", 0, width, height, 0)


def jpeg_size(jpeg):
    """The width and height of a baseline or progressive JPEG, (0, 0) when not found."""
    i = 2
    while i + 9 < len(jpeg):
        if jpeg[i] != 0xFF:
            i += 1
            continue
        marker = jpeg[i + 1]
        length = struct.unpack_from(">H", jpeg, i + 2)[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack_from(">HH", jpeg, i + 5)
            return width, height
        i += 2 + length
    return 0, 0


class Connection:
    def __init__(self, server, sock, sid, port):
        self.server = server
        self.sock = sock
        self.sid = sid
        self.port = port
        self.send_lock = threading.Lock()
        self.pending = None  # (answer kind, reply kind, challenge, login event fields) while a challenge is out
        self.closed = False
        self.timers = {}
        self.engine = None  # the bridged engine's socket, see bridge()
        self.archive = None  # [camera, position] of an archive session after a seek
        self.live = False  # logged in: told the domes' status (main) and command lists (event)
        self.held = None  # (reply kind, ok, login event fields) of a login held by "hold_logins"
        self.held_read = None  # the payload of an archive read held by "archive_hold"
        # A held read is answered from the command thread on "archive_release" while the next
        # request may already be read here: one read at a time, as a recorder answers in order.
        self.archive_lock = threading.Lock()

    def send(self, kind, payload, size=None):
        with self.send_lock:
            try:
                self.sock.sendall(struct.pack("<II", kind, len(payload) if size is None else size) + payload)
                return True
            except OSError:
                return False

    def recv_exact(self, n):
        buf = b""
        while len(buf) < n:
            chunk = self.sock.recv(n - len(buf))
            if not chunk:
                return None
            buf += chunk
        return buf

    def run(self):
        try:
            while True:
                head = self.recv_exact(8)
                if head is None:
                    break
                kind, size = struct.unpack("<II", head)
                payload = self.recv_exact(size) if size else b""
                if payload is None:
                    break
                report(ev="frame", sock=self.sid, kind=kind, size=size, hex=payload.hex())
                self.handle(kind, payload)
        except OSError:
            pass
        self.close()

    def close(self):
        if self.closed:
            return
        self.closed = True
        for stop in self.timers.values():
            stop.set()
        if self.engine is not None:
            try:
                self.engine.close()
            except OSError:
                pass
        try:
            self.sock.close()
        except OSError:
            pass
        report(ev="closed", sock=self.sid)

    def finish_login(self, reply_kind, ok, **extra):
        if config.get("hold_logins"):
            self.held = (reply_kind, ok, extra)
            report(ev="login_held", sock=self.sid)
            return
        result = int(config["result"]) if ok else 1
        report(ev="login", sock=self.sid, ok=ok, result=result, **extra)
        self.send(reply_kind, login_reply(result))
        if ok and result == 0:
            self.live = True
            for camera in sorted(ptz_cameras):
                self.send_ptz(camera)

    def send_ptz(self, camera):
        state = ptz_cameras.get(camera, {})
        if self.port == "main":
            self.send(6, camera_status(camera, state))
        elif state.get("commands"):
            self.send(62, ptz_list_record(camera, state["commands"]))

    def command_frame(self, kind, payload):
        if kind == 1502 and len(payload) >= 36:
            cid = payload[:16]
            iid = payload[16:32].hex()
            size = struct.unpack_from("<I", payload, 32)[0]
            name = payload[36:36 + size].decode("utf-16-le", "replace")
            report(ev="request", sock=self.sid, id=cid.hex(), iid=iid, object=name,
                   body=payload[36 + size:].hex())
            handler = request_handlers.get(iid)
            if handler is not None:
                # A family's object that keeps state answers its own requests (families/); None, or a
                # status of None, leaves the request unanswered (a stuck object).
                answer = handler(name, payload[36 + size:])
                if answer is None or answer[0] is None:
                    return
                status, body = answer
                self.send(1503, cid + struct.pack("<I", status) + (body if status == 1 else b""))
                return
            if iid not in snapshot_iids and iid not in replies:
                status, body = 7, b""  # a command type the server cannot make
            elif server_objects is not None and name not in server_objects:
                status, body = 10, b""
            elif iid in snapshot_iids:
                status, body = snapshot(name, payload[36 + size:])
            else:
                status, body = replies[iid]
            if status is None:
                return
            self.send(1503, cid + struct.pack("<I", status) + (body if status == 1 else b""))
        elif kind == 1501 and len(payload) >= 20:
            size = struct.unpack_from("<I", payload, 16)[0]
            name = payload[20:20 + size].decode("utf-16-le", "replace")
            report(ev="notify", sock=self.sid, iid=payload[:16].hex(), object=name,
                   body=payload[20 + size:].hex())
            self.send(1504, b"")

    def bridge(self, cmd):
        engine = socket.create_connection(("127.0.0.1", int(cmd["port"])))
        engine.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        login = bytes.fromhex(cmd.get("hex", ""))
        engine.sendall(struct.pack("<II", 1501, len(login)) + login)
        self.engine = engine

        def pump():
            own_ack = True
            try:
                while True:
                    head = b""
                    while len(head) < 8:
                        chunk = engine.recv(8 - len(head))
                        if not chunk:
                            return
                        head += chunk
                    kind, size = struct.unpack("<II", head)
                    payload = b""
                    while len(payload) < size:
                        chunk = engine.recv(size - len(payload))
                        if not chunk:
                            return
                        payload += chunk
                    report(ev="engine_frame", sock=self.sid, kind=kind, size=size, hex=payload.hex())
                    if kind == 1504 and own_ack:
                        own_ack = False  # the engine's answer to the fake's own login frame
                        continue
                    self.send(kind, payload)
            except OSError:
                pass

        threading.Thread(target=pump, daemon=True).start()
        report(ev="bridged", sock=self.sid)

    def handle(self, kind, payload):
        if kind in (1501, 1502, 1503, 1504) and self.engine is not None:
            try:
                self.engine.sendall(struct.pack("<II", kind, len(payload)) + payload)
            except OSError:
                pass
        elif kind in (1501, 1502):
            self.command_frame(kind, payload)
        elif kind == 16 and len(payload) >= 20:
            flags, begin, end = struct.unpack_from("<Iqq", payload, 0)
            report(ev="map_request", sock=self.sid, flags=flags, begin=begin, end=end)
            if map_reply["hex"] is not None:
                self.send(17, bytes.fromhex(map_reply["hex"]))
        elif kind in (1001, 1003) and archive_silence["on"]:
            report(ev="archive_unanswered", sock=self.sid, kind=kind)
        elif kind == 1001 and len(payload) >= 24:
            self.archive_seek(payload)
        elif kind == 1003 and len(payload) >= 12:
            self.archive_read(payload)
        elif kind == 24 and len(payload) == 52:
            fields = struct.unpack("<HH6d", payload)
            report(ev="dome", sock=self.sid, camera=fields[0], code=fields[1], params=list(fields[2:]))
            if fields[1] in (14, 15):
                self.server.autopan(fields[0], fields[1] == 14)
        elif kind in (3, 20) and len(payload) >= 60:
            reply_kind = 4 if kind == 3 else 21
            user = latin1(payload, 0, 30)
            if user:
                ok = user == config["user"] and latin1(payload, 30, 30) == config["password"]
                self.finish_login(reply_kind, ok, mode="plain", user=user, request=kind,
                                  option=payload[60] if len(payload) > 60 else None)
            else:
                self.challenge(reply_kind, mode="challenge")
        elif kind in (31, 44) and self.pending and self.pending[0] == kind and len(payload) == 224:
            _, reply_kind, challenge, extra = self.pending
            self.pending = None
            user = wide(payload, 0, 47)
            ok = user == config["user"] and wide(payload, 96, 47) == proof(config["password"], challenge)
            extra.setdefault("option", struct.unpack_from("<I", payload, 220)[0])
            self.finish_login(reply_kind, ok, user=user, request=extra.pop("request", kind), **extra)
        elif kind == 0 and len(payload) == 792:
            target = wide(payload, 0, 127)
            rtype = struct.unpack_from("<I", payload, 256)[0]
            user = wide(payload, 262, 127)
            reply_kind = 4 if rtype == 1 else 21
            extra = dict(mode="relay", target=target, type=rtype, option=payload[260],
                         password=wide(payload, 518, 127))
            if user == config["user"] and wide(payload, 518, 127) == config["password"]:
                # The relay let it through: the server behind it challenges, as for an empty request.
                self.challenge(reply_kind, **extra)
            else:
                self.finish_login(reply_kind, False, user=user, **extra)

    def challenge(self, reply_kind, **extra):
        challenge = config["challenge"]
        record = bytearray(124)
        for k, ch in enumerate(challenge[:47]):
            struct.pack_into("<H", record, 2 * k, ord(ch))
        # The answer's kind, the login reply's kind, the challenge, what the login event reports.
        self.pending = (31 if reply_kind == 4 else 44, reply_kind, challenge, extra)
        self.send(32 if reply_kind == 4 else 45, bytes(record))

    def archive_seek(self, payload):
        when, mask, flags, rid = struct.unpack_from("<qIii", payload, 0)
        camera = next((c for c in range(32) if mask >> c & 1), 5000)
        rec = recordings.get(camera)
        position = 0
        if rec:
            for n, (t, _, key) in enumerate(rec["frames"]):
                if t > when:
                    break
                if key:
                    position = n
            first, last = rec["frames"][0][0], rec["frames"][-1][0]
            self.send(27, struct.pack("<iqq", 0, first, last))
        self.archive = [camera, position]
        report(ev="seek", sock=self.sid, time=when, mask=mask, flags=flags, id=rid, position=position)
        reply = bytearray(36)
        # The frames left from the position, as the seek's result at byte 8 (0: no data).
        left = len(rec["frames"]) - position if rec else 0
        struct.pack_into("<q", reply, 8, left)
        struct.pack_into("<i", reply, 32, rid)
        self.send(1002, bytes(reply))

    def archive_read(self, payload):
        with self.archive_lock:
            self.read_archive(payload)

    def read_archive(self, payload):
        count, _, rid = struct.unpack_from("<iii", payload, 0)
        if self.archive is None:
            return
        camera, position = self.archive
        rec = recordings.get(camera)
        frames = rec["frames"] if rec else []
        with self.server.lock:
            if archive_hold["at"] is not None and position >= archive_hold["at"]:
                self.held_read = payload
                report(ev="archive_held", sock=self.sid, position=position)
                return
        sent = 0
        while sent < count and position < len(frames):
            t, picture, key = frames[position]
            body = picture if rec.get("audio") else struct.pack("<II", rec["code"], 0) + picture
            head = bytearray(64)
            struct.pack_into("<i", head, 0, rec.get("as_camera", camera))
            struct.pack_into("<q", head, 16, t)
            struct.pack_into("<q", head, 32, t)  # the server time of the frame
            struct.pack_into("<i", head, 44, rid)
            struct.pack_into("<i", head, 52, 1 if key else 2)
            struct.pack_into("<I", head, 56, len(body))
            if not self.send(1004, bytes(head) + body):
                return
            position += 1
            sent += 1
        self.archive[1] = position
        if sent < count and position >= len(frames):
            head = bytearray(64)
            struct.pack_into("<i", head, 0, camera)
            struct.pack_into("<i", head, 44, rid)
            self.send(1004, bytes(head))
        report(ev="served", sock=self.sid, id=rid, count=count, sent=sent, position=position)

    def start_timer(self, name, interval, action, paced=False, align_ms=0):
        # Paced: the k-th run falls at start + k x interval, as a live stream's pictures come; the
        # wait alone would add each run's time and every late wake-up to the period, and a loaded
        # machine then got fewer than the rate asked for. With align_ms the start is the next
        # multiple of that many ms of the monotonic clock, shared by every timer of the server.
        old = self.timers.pop(name, None)
        if old:
            old.set()
        stop = threading.Event()
        self.timers[name] = stop

        def loop():
            start = time.monotonic()
            if align_ms > 0:
                step = align_ms / 1000.0
                start = (int(start / step) + 1) * step
                if stop.wait(max(0.0, start - time.monotonic())):
                    return
            runs = 0
            while not stop.is_set() and not self.closed:
                if not action():
                    break
                runs += 1
                if interval <= 0:
                    break
                wait = interval / 1000.0
                if paced:
                    wait = max(0.0, start + runs * interval / 1000.0 - time.monotonic())
                if stop.wait(wait):
                    break
        threading.Thread(target=loop, daemon=True).start()

    def frames(self, cmd):
        with open(cmd["file"], "rb") as f:
            data = f.read()
        fmt = cmd.get("format", "m4v")
        pictures = cut_m4v(data) if fmt == "m4v" else cut_h264(data) if fmt == "h264" else cut_mjpeg(data)
        count = int(cmd.get("count", len(pictures)))
        camera = int(cmd.get("camera", 0))
        code = int(cmd.get("code", 0))
        step = int(cmd.get("step", 400000))
        state = {"n": 0, "time": int(cmd.get("time", 116444736000000000))}
        interval = int(cmd.get("interval_ms", 0))
        flags_word = (int(cmd.get("flags", 0)) & 0xFF) << 24

        # Extended data behind every picture, built by a family from its key (families/).
        meta = b""
        for key, build in frame_meta_builders.items():
            if key in cmd:
                meta = build(cmd[key])

        def send_one():
            picture, key = pictures[state["n"] % len(pictures)]
            # A builder that gives a function follows its family's state: the block of each frame.
            block = meta() if callable(meta) else meta
            body = struct.pack("<iI", code, flags_word) + picture + block
            head = struct.pack("<qhiBBBi", state["time"], 0, len(block), camera, 1 if key else 2, 0, len(body))
            state["n"] += 1
            state["time"] += step
            return self.send(14, head + body)

        def action():
            # Without an interval every frame goes at once; with one, a frame per run.
            while state["n"] < count and pictures:
                if not send_one():
                    return False
                if interval > 0 and state["n"] < count:
                    return True
            report(ev="frames_done", sock=self.sid, sent=state["n"])
            return False

        self.start_timer("frames", interval, action, paced=True, align_ms=int(cmd.get("align_ms", 0)))

    def states(self, cmd):
        # As a recorder reports them: the cameras it serves (its login reply's camera mask, as it
        # stands at each record) have their video signal unless the test gives the bits; motion
        # only where the test asks for it.
        motion = int(cmd.get("motion", 0))

        def record():
            served = int(dict(config["reply"]).get("cameraMask", 0))
            signal = int(cmd["signal"]) if "signal" in cmd else served
            return struct.pack("<III", motion, 0, signal)
        self.start_timer("states", int(cmd.get("interval_ms", 0)), lambda: self.send(43, record()))


def serve_raw(cmd):
    with open(cmd["file"], "rb") as f:
        pictures = [p for p, _ in cut_m4v(f.read())]
    fps = float(cmd.get("fps", 25))
    count = int(cmd.get("count", len(pictures)))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)

    def client(sock):
        start = time.monotonic()
        for n in range(count):
            delay = start + n / fps - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            try:
                sock.sendall(pictures[n % len(pictures)])
            except OSError:
                break
        sock.close()

    def accept():
        while True:
            try:
                sock, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=client, args=(sock,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    report(ev="raw_port", port=listener.getsockname()[1])


# One module per message family in families/ next to this script, each with register(host) giving
# its commands by name; a later family adds its module there rather than its code here.
family_commands = {}
# Requests by interface identifier (hex as sent) that a family answers: handler(object, body) gives
# the status and the response body.
request_handlers = {}
# Keys of the "frames" command that a family turns into the frames' extended-data block: build(value)
# gives the block's bytes.
frame_meta_builders = {}


def load_families():
    import importlib.util
    # The modules are read from the source tree, which keeps no compiled copies.
    sys.dont_write_bytecode = True
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "families")
    host = sys.modules[__name__]
    for entry in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if not entry.endswith(".py") or entry.startswith("_"):
            continue
        spec = importlib.util.spec_from_file_location("fakekols_" + entry[:-3], os.path.join(folder, entry))
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        for command, handler in module.register(host).items():
            if command in family_commands:
                raise SystemExit("two families serve the command " + command)
            family_commands[command] = handler


class Server:
    def __init__(self):
        self.connections = {}
        self.next_id = 1
        self.lock = threading.Lock()
        self.listeners = self.bind_pair()

    @staticmethod
    def bind_pair():
        for _ in range(200):
            # Reusable addresses, inherited by the accepted connections: a restart ("up") binds the
            # same ports again over their connections' TIME_WAIT.
            a = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            a.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            a.bind(("127.0.0.1", 0))
            port = a.getsockname()[1]
            if port >= 65535:
                a.close()
                continue
            b = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            b.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                b.bind(("127.0.0.1", port + 1))
            except OSError:
                a.close()
                b.close()
                continue
            a.listen(64)
            b.listen(64)
            return a, b
        raise SystemExit("no free pair of ports")

    def accept_loop(self, listener, name):
        while True:
            try:
                sock, _ = listener.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                sid = self.next_id
                self.next_id += 1
                conn = Connection(self, sock, sid, name)
                self.connections[sid] = conn
            report(ev="connected", sock=sid, port=name)
            threading.Thread(target=conn.run, daemon=True).start()

    def start(self):
        main, event = self.listeners
        threading.Thread(target=self.accept_loop, args=(main, "main"), daemon=True).start()
        threading.Thread(target=self.accept_loop, args=(event, "event"), daemon=True).start()
        report(ev="listening", port=main.getsockname()[1])

    def down(self):
        port = self.listeners[0].getsockname()[1]
        for listener in self.listeners:
            try:
                listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            listener.close()
        with self.lock:
            connections = [c for c in self.connections.values() if not c.closed]
        for conn in connections:
            # As the kernel closes a killed process's sockets; the shutdown wakes the reader.
            try:
                conn.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()
        self.port = port
        report(ev="down")

    def up(self):
        listeners = []
        for offset in (0, 1):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            # A client's connect to the closed port may have taken it as its own for a moment.
            for attempt in range(100):
                try:
                    s.bind(("127.0.0.1", self.port + offset))
                    break
                except OSError as error:
                    if attempt == 99:
                        report(ev="error", cmd="up", text=str(error))
                        return
                    time.sleep(0.05)
            s.listen(64)
            listeners.append(s)
        self.listeners = tuple(listeners)
        self.start()

    def connection(self, cmd):
        with self.lock:
            return self.connections.get(int(cmd.get("sock", 0)))

    def live_sockets(self, port=None):
        with self.lock:
            return [c for c in self.connections.values()
                    if c.live and not c.closed and (port is None or c.port == port)]

    def autopan(self, camera, active):
        if camera not in ptz_cameras:
            return
        ptz_cameras[camera]["autopan"] = active
        report(ev="autopan", camera=camera, active=active)
        for conn in self.live_sockets("event"):
            conn.send(10, autopan_event(camera, active))

    def command(self, cmd):
        name = cmd.get("cmd")
        if name == "down":
            self.down()
            return True
        if name == "up":
            self.up()
            return True
        if name == "config":
            for key in ("user", "password", "result", "challenge", "reply", "hold_logins"):
                if key in cmd:
                    config[key] = cmd[key]
            report(ev="ok", cmd=name)
            return True
        if name == "release_logins":
            config["hold_logins"] = False
            with self.lock:
                held = [c for c in self.connections.values() if c.held and not c.closed]
            for conn in held:
                reply_kind, ok, extra = conn.held
                conn.held = None
                conn.finish_login(reply_kind, ok, **extra)
            report(ev="ok", cmd=name)
            return True
        if name == "reply":
            if cmd.get("hold"):
                replies[cmd["iid"].lower()] = (None, b"")
            else:
                replies[cmd["iid"].lower()] = (int(cmd.get("status", 1)), bytes.fromhex(cmd.get("hex", "")))
            report(ev="ok", cmd=name)
            return True
        if name == "snapshot":
            snapshot_iids.add(cmd["iid"].lower())
            report(ev="ok", cmd=name)
            return True
        if name == "objects":
            global server_objects
            server_objects = set(cmd.get("names", []))
            report(ev="ok", cmd=name)
            return True
        if name == "ptz":
            camera = int(cmd.get("camera", 0))
            ptz_cameras[camera] = {"commands": list(cmd.get("commands", [])), "name": cmd.get("name", ""),
                                   "autopan": bool(cmd.get("autopan", False)), "state": int(cmd.get("state", 1)),
                                   "archive": int(cmd.get("archive", 0)),
                                   "capability": bool(cmd.get("capability", False))}
            for conn in self.live_sockets():
                conn.send_ptz(camera)
            report(ev="ok", cmd=name)
            return True
        if name == "map":
            map_reply["hex"] = cmd.get("hex")
            report(ev="ok", cmd=name)
            return True
        if name == "archive_hold":
            with self.lock:
                archive_hold["at"] = int(cmd["at"])
            report(ev="ok", cmd=name)
            return True
        if name == "archive_release":
            with self.lock:
                archive_hold["at"] = None
                reads = [(c, c.held_read) for c in self.connections.values() if c.held_read is not None]
                for c, _ in reads:
                    c.held_read = None
            for conn, payload in reads:
                if not conn.closed:
                    conn.archive_read(payload)
            report(ev="ok", cmd=name)
            return True
        if name == "archive_silent":
            archive_silence["on"] = bool(cmd.get("on", True))
            report(ev="ok", cmd=name)
            return True
        if name == "recording":
            with open(cmd["file"], "rb") as f:
                data = f.read()
            fmt = cmd.get("format", "m4v")
            if fmt == "pcm":
                # 16-bit mono samples of input 0, cut into blocks of all inputs as the server sends
                # its audio: the 272-byte head, then per input 2 bytes, format 2 and the samples.
                rate = int(cmd.get("rate", 8000))
                per = int(cmd.get("samples", 320))
                pictures = []
                for n, at in enumerate(range(0, len(data) - 2 * per + 1, 2 * per)):
                    entry = struct.pack("<HH", 0, 2) + data[at:at + 2 * per]
                    head = bytearray(272)
                    when = int(cmd.get("time", 116444736000000000)) + n * int(cmd.get("step", 400000))
                    struct.pack_into("<qIH", head, 0, when, 1, 1)
                    struct.pack_into("<H", head, 14, rate)
                    struct.pack_into("<H", head, 78, per)
                    struct.pack_into("<H", head, 142, len(entry))
                    struct.pack_into("<H", head, 206, 0)
                    pictures.append((bytes(head) + entry, True))
            else:
                pictures = cut_m4v(data) if fmt == "m4v" else cut_h264(data) if fmt == "h264" else cut_mjpeg(data)
            start = int(cmd.get("time", 116444736000000000))
            step = int(cmd.get("step", 400000))
            # A recorder's local clock put back (the change to standard time) from frame "back_at" on.
            back_at = int(cmd.get("back_at", -1))
            back_by = int(cmd.get("back_by", 36000000000))
            recordings[int(cmd.get("camera", 0))] = {
                "file": cmd["file"],
                "format": fmt,
                "as_camera": int(cmd.get("as_camera", cmd.get("camera", 0))),
                "code": int(cmd.get("code", 0)),
                "audio": fmt == "pcm",
                "frames": [(start + n * step - (back_by if 0 <= back_at <= n else 0), p, k)
                           for n, (p, k) in enumerate(pictures)],
            }
            report(ev="ok", cmd=name, frames=len(pictures))
            return True
        if name == "serve_raw":
            serve_raw(cmd)
            return True
        if name in family_commands:
            family_commands[name](cmd)
            return True
        if name == "quit":
            return False
        conn = self.connection(cmd)
        if conn is None:
            report(ev="error", cmd=name, text="no such socket")
            return True
        if name == "send":
            conn.send(int(cmd["kind"]), bytes.fromhex(cmd.get("hex", "")),
                      int(cmd["size"]) if "size" in cmd else None)
        elif name == "frames":
            conn.frames(cmd)
        elif name == "states":
            conn.states(cmd)
        elif name == "bridge":
            try:
                conn.bridge(cmd)
            except OSError as error:
                report(ev="error", cmd=name, text=str(error))
        elif name == "post":
            target = cmd.get("object", "").encode("utf-16-le")
            conn.send(1501, bytes.fromhex(cmd["iid"]) + struct.pack("<I", len(target)) + target
                      + bytes.fromhex(cmd.get("hex", "")))
            report(ev="posted", sock=conn.sid, object=cmd.get("object", ""))
        elif name == "drop":
            try:
                conn.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()
        report(ev="ok", cmd=name, sock=conn.sid)
        return True


# The running server, for families that post to its sockets.
server_instance = None


def main():
    global server_instance
    load_families()
    server = Server()
    server_instance = server
    server.start()
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            cmd = json.loads(line)
        except ValueError:
            report(ev="error", text="bad command")
            continue
        if not server.command(cmd):
            break
    for conn in list(server.connections.values()):
        conn.close()
    # The writer is a daemon: what it still holds goes out before the process ends.
    flush_reports(10)


if __name__ == "__main__":
    main()
