"""The bookmark object, the bookmark scheduler action and the POS manager of the fake recorder.

Loaded by fakekolsserver.py from this folder. The recorder's bookmark object ("object.bookmarks..kols"
at the server) keeps bookmarks by (camera, time), as the bookmark family asks of it:
- BookmarkAdd stores the bookmark with its text, private to the logged-in user when privateAccess
  is set (it comes back with that user; a public one with an empty user); one at the same place is
  replaced;
- BookmarkUpdate replaces text and privacy, BookmarkDel removes; a place without a bookmark answers 5;
- BookmarkQuery gives the bookmarks from..to (both ends included) of the listed cameras (all for an
  empty list) whose text holds the description (case-insensitive), only private ones when asked, in
  time order, at most maxCount;
- every change posts BookmarkListChangedMsg (time, camera) on the object to every logged-in event
  socket.
Its scheduler object answers BookmarkGetSchedulerAction and BookmarkSetSchedulerAction per (taskId,
actionId), and "object.pos.manager..kols" answers PosGetCamOverlay from the table the test sets.
A body that does not read whole answers 5. The records are read and written here field by field in
the family's binary form (int32 and int64 little-endian, bool one byte, a string an int32 count of
UTF-16 units and the units, a list an int32 count and the elements), not through the workstation's
code.

  {"cmd": "bookmarks", "iids": {"add": hex, "update": hex, "del": hex, "query": hex, "changed": hex,
   "get_action": hex, "set_action": hex, "pos_overlay": hex}, "bookmarks": [bookmark objects],
   "actions": [{"taskId", "actionId", "cameras", "camera", "description"}],
   "overlay": [{"posId": n, "cameras": [4 numbers]}]}   the interfaces and the starting state; a
      bookmark object holds "time", "camera", "description", "user" (empty: public)
  {"cmd": "bookmarks_list"}   reported as {"ev": "bookmarks", "bookmarks": [...], "actions": [...],
      "changes": n}
"""

import struct
import threading

OBJECT = "object.bookmarks..kols"
POS_OBJECT = "object.pos.manager..kols"

state = {"bookmarks": {}, "actions": {}, "overlay": [], "changes": 0, "changed_iid": None}
lock = threading.Lock()
host_module = None


def text(value):
    units = value.encode("utf-16-le")
    return struct.pack("<i", len(units) // 2) + units


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise ValueError("short")
        values = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return values

    def text(self):
        (n,) = self.take("<i")
        if n < 0 or self.at + 2 * n > len(self.data):
            raise ValueError("bad text")
        value = self.data[self.at:self.at + 2 * n].decode("utf-16-le")
        self.at += 2 * n
        return value

    def done(self):
        if self.at != len(self.data):
            raise ValueError("bytes left")


def encode_bookmark(b):
    return struct.pack("<qi", b["time"], b["camera"]) + text(b["description"]) + text(b["user"]) + text("")


def register(host):
    global host_module
    host_module = host

    def bookmarks(cmd):
        iids = cmd.get("iids", {})
        handlers = {"add": add, "update": update, "del": remove, "query": query, "get_action": get_action,
                    "set_action": set_action, "pos_overlay": pos_overlay}
        with lock:
            for key, handler in handlers.items():
                if key in iids:
                    host.request_handlers[iids[key].lower()] = handler
            state["changed_iid"] = iids.get("changed")
            state["bookmarks"] = {(int(b["camera"]), int(b["time"])): {
                "time": int(b["time"]), "camera": int(b["camera"]), "description": b.get("description", ""),
                "user": b.get("user", "")} for b in cmd.get("bookmarks", [])}
            state["actions"] = {(a["taskId"], a["actionId"]): dict(a) for a in cmd.get("actions", [])}
            state["overlay"] = [(int(o["posId"]), [int(c) for c in o["cameras"]]) for o in cmd.get("overlay", [])]
        host.report(ev="ok", cmd="bookmarks")

    def bookmarks_list(cmd):
        with lock:
            host.report(ev="bookmarks", bookmarks=sorted(state["bookmarks"].values(), key=lambda b: b["time"]),
                        actions=list(state["actions"].values()), changes=state["changes"])
    return {"bookmarks": bookmarks, "bookmarks_list": bookmarks_list}


def changed(time, camera):
    # Under the lock.
    state["changes"] += 1
    iid = state["changed_iid"]
    server = getattr(host_module, "server_instance", None)
    if not iid or server is None:
        return
    name = OBJECT.encode("utf-16-le")
    payload = bytes.fromhex(iid) + struct.pack("<I", len(name)) + name + struct.pack("<qi", time, camera)
    for conn in server.live_sockets("event"):
        conn.send(1501, payload)


def add(name, body):
    if name != OBJECT:
        return 10, b""
    try:
        r = Reader(body)
        time, camera = r.take("<qi")
        description, _user, _data = r.text(), r.text(), r.text()
        (private,) = r.take("<B")
        r.done()
    except (ValueError, UnicodeDecodeError):
        return 5, b""
    with lock:
        user = host_module.config["user"] if private else ""
        state["bookmarks"][(camera, time)] = {"time": time, "camera": camera, "description": description,
                                               "user": user}
        changed(time, camera)
    return 1, b""


def update(name, body):
    if name != OBJECT:
        return 10, b""
    try:
        r = Reader(body)
        camera, time = r.take("<iq")
        description = r.text()
        (private,) = r.take("<B")
        r.done()
    except (ValueError, UnicodeDecodeError):
        return 5, b""
    with lock:
        b = state["bookmarks"].get((camera, time))
        if b is None:
            return 5, b""
        b["description"] = description
        b["user"] = host_module.config["user"] if private else ""
        changed(time, camera)
    return 1, b""


def remove(name, body):
    if name != OBJECT:
        return 10, b""
    try:
        r = Reader(body)
        camera, time = r.take("<iq")
        r.done()
    except ValueError:
        return 5, b""
    with lock:
        if state["bookmarks"].pop((camera, time), None) is None:
            return 5, b""
        changed(time, camera)
    return 1, b""


def query(name, body):
    if name != OBJECT:
        return 10, b""
    try:
        r = Reader(body)
        begin, end = r.take("<qq")
        (count,) = r.take("<i")
        if count < 0:
            raise ValueError("bad count")
        cameras = [r.take("<i")[0] for _ in range(count)]
        description = r.text()
        (private_only,) = r.take("<B")
        (max_count,) = r.take("<i")
        r.done()
    except (ValueError, UnicodeDecodeError):
        return 5, b""
    with lock:
        found = [b for b in state["bookmarks"].values()
                 if begin <= b["time"] <= end and (not cameras or b["camera"] in cameras)
                 and description.lower() in b["description"].lower() and (not private_only or b["user"])]
    found.sort(key=lambda b: b["time"])
    found = found[:max(0, max_count)]
    return 1, struct.pack("<i", len(found)) + b"".join(encode_bookmark(b) for b in found)


def get_action(name, body):
    try:
        r = Reader(body)
        key = (r.text(), r.text())
        r.done()
    except (ValueError, UnicodeDecodeError):
        return 5, b""
    with lock:
        a = state["actions"].get(key, {})
    return 1, text(a.get("cameras", "")) + text(a.get("camera", "")) + text(a.get("description", ""))


def set_action(name, body):
    try:
        r = Reader(body)
        task, action, camera, description = r.text(), r.text(), r.text(), r.text()
        r.done()
    except (ValueError, UnicodeDecodeError):
        return 5, b""
    with lock:
        a = state["actions"].setdefault((task, action), {"taskId": task, "actionId": action, "cameras": ""})
        a["camera"] = camera
        a["description"] = description
    return 1, b""


def pos_overlay(name, body):
    if name != POS_OBJECT:
        return 10, b""
    with lock:
        items = list(state["overlay"])
    out = struct.pack("<i", len(items))
    for pos, cameras in items:
        out += struct.pack("<i", pos)
        for k in range(4):
            camera = cameras[k] if k < len(cameras) else -1
            out += struct.pack("<ii", camera, -1 if camera < 0 else k)
    return 1, out
