"""The recorder user-account family of the fake recorder: the users object "object.users..kols",
which keeps the recorder's account list.

Loaded by fakekolsserver.py from this folder. Requests of KolsGetUsers to the object are answered
with the whole list, KolsSetUsers replaces it (status 1, empty response); a request to another
object gets 10, a set body that does not read whole 5 (invalid argument). The bytes are those of the
family's binary form: an int32 count, then per account login and password (int32 count of UTF-16
units, the units), admin and autoLog (1 byte each), eight int32 masks, 21 int32 words of time
access, connectionLimit and archiveLimit (int32), ipCheck (1 byte), the address list (int32 count,
strings), and the presence check (alert, plus, timeBetween int32, logout 1 byte). An account is kept
as the family's JSON object of it.

  {"cmd": "users", "users": [account objects], "set_status": s}   the list from now on; set_status
      (1 unless given) answers every later KolsSetUsers with that status and keeps the list then
  {"cmd": "users_list"}   reported as {"ev": "users", "users": [account objects], "sets": n}
"""

import struct
import threading

OBJECT = "object.users..kols"
GET_IID = "26c298d95feaf6429e16286a9696be80"
SET_IID = "f51f3bfe9b118c4c86925d1d6584ad8c"
MASKS = ("liveCamMask", "archCamMask", "liveSoundMask", "archSoundMask", "outputMask", "inputMask",
         "domeMask", "specialRightsMask")

state = {"users": [], "set_status": 1, "sets": 0}
lock = threading.Lock()


def register(host):
    host.request_handlers[GET_IID] = get_users
    host.request_handlers[SET_IID] = set_users

    def users(cmd):
        with lock:
            state["users"] = list(cmd.get("users", []))
            state["set_status"] = int(cmd.get("set_status", 1))

    def users_list(cmd):
        with lock:
            host.report(ev="users", users=state["users"], sets=state["sets"])
    return {"users": users, "users_list": users_list}


def text(value):
    units = value.encode("utf-16-le")
    return struct.pack("<i", len(units) // 2) + units


def encode_user(u):
    out = text(u["login"]) + text(u["password"]) + struct.pack("<??", u["admin"], u["autoLog"])
    out += struct.pack("<8i", *(u[m] for m in MASKS))
    out += struct.pack("<21i", *u["timeAccess"])
    out += struct.pack("<ii?", u["connectionLimit"], u["archiveLimit"], u["ipCheck"])
    out += struct.pack("<i", len(u["ipAddressList"])) + b"".join(text(a) for a in u["ipAddressList"])
    p = u["checkPresence"]
    return out + struct.pack("<iii?", p["alert"], p["plus"], p["timeBetween"], p["logout"])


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


def decode_user(r):
    u = {"login": r.text(), "password": r.text()}
    u["admin"], u["autoLog"] = r.take("<??")
    for name, value in zip(MASKS, r.take("<8i")):
        u[name] = value
    u["timeAccess"] = list(r.take("<21i"))
    u["connectionLimit"], u["archiveLimit"], u["ipCheck"] = r.take("<ii?")
    (count,) = r.take("<i")
    u["ipAddressList"] = [r.text() for _ in range(max(0, count))]
    alert, plus, between, logout = r.take("<iii?")
    u["checkPresence"] = {"alert": alert, "plus": plus, "timeBetween": between, "logout": logout}
    return u


def get_users(name, body):
    if name != OBJECT:
        return 10, b""
    with lock:
        users = list(state["users"])
    return 1, struct.pack("<i", len(users)) + b"".join(encode_user(u) for u in users)


def set_users(name, body):
    if name != OBJECT:
        return 10, b""
    try:
        r = Reader(body)
        (count,) = r.take("<i")
        users = [decode_user(r) for _ in range(max(0, count))]
        if r.at != len(body):
            raise ValueError("bytes left")
    except (ValueError, UnicodeDecodeError):
        return 5, b""
    with lock:
        status = state["set_status"]
        state["sets"] += 1
        if status == 1:
            state["users"] = users
    return status, b""
