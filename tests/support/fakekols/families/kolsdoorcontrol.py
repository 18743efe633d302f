"""The door-control service of the fake recorder: the object that stands for an access-control
(ONVIF Profile C) service reached through the recorder, with the service's connection settings and
its access controllers, kept as the workstation writes them, so a later read gets back what was set.

Loaded by fakekolsserver.py from this folder. Its commands:

  {"cmd": "door_control", "object": name, "iids": {"DoorControlGetConfig": hex, "DoorControlSetConfig": hex,
                                                   "DoorGetAccessControllers": hex,
                                                   "DoorSetAccessControllerAddress": hex},
   "config": {"host": s, "port": n, "username": s, "password": s},
   "controllers": [{"token": s, "doors": [n], "address": s, "isAddressValid": bool}], "set_status": n}
      replaces the service's state ("object" is the object's name at the recorder, "object.doorControl"
      unless given; it answers only under "<object>..<device>", else status 10; a body it cannot read
      gets 5). DoorControlGetConfig answers the four connection fields. DoorControlSetConfig keeps
      them as sent, reported as {"ev": "door_control_set", "object": name, "host": s, "port": n,
      "username": s} (the password is kept, never reported). DoorGetAccessControllers answers the
      controllers in their order. DoorSetAccessControllerAddress gives the controller of the token
      the new address, valid when it is a dotted IPv4 address (as the service checks it), reported as
      {"ev": "door_controller_address", "object": name, "token": s, "ipAddress": s}; an unknown token
      gets 5 and changes nothing. With "set_status" other than 1 both setting commands fail with
      that status and keep the state.
  {"cmd": "door_control_state"}   reports {"ev": "door_control_state", "host": s, "port": n,
      "username": s, "controllers": [...], "sets": n} (sets: DoorControlSetConfig requests kept)

The records are written and read here field by field (strings as a 32-bit count of UTF-16 units and
the units, lists as a 32-bit count and the items, bool as one byte), not through the workstation's code.
"""

import ipaddress
import struct
import threading


def put_string(text):
    data = str(text).encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def put_config(c):
    return (put_string(c.get("host", "")) + struct.pack("<i", int(c.get("port", 0)))
            + put_string(c.get("username", "")) + put_string(c.get("password", "")))


def put_controller(c):
    doors = [int(d) for d in c.get("doors", [])]
    return (put_string(c.get("token", "")) + struct.pack("<i", len(doors))
            + b"".join(struct.pack("<i", d) for d in doors) + put_string(c.get("address", ""))
            + struct.pack("<?", bool(c.get("isAddressValid", False))))


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise ValueError(fmt)
        value = struct.unpack_from(fmt, self.data, self.at)[0]
        self.at += size
        return value

    def string(self):
        n = self.take("<i")
        if n < 0 or self.at + 2 * n > len(self.data):
            raise ValueError("string")
        value = self.data[self.at:self.at + 2 * n].decode("utf-16-le")
        self.at += 2 * n
        return value

    def end(self):
        if self.at != len(self.data):
            raise ValueError("trailing bytes")


def valid_address(text):
    try:
        ipaddress.IPv4Address(text)
        return True
    except ValueError:
        return False


def register(host):
    state = {"object": "object.doorControl", "config": {}, "controllers": [], "set_status": 1, "sets": 0}
    lock = threading.Lock()

    def own(name):
        return name.startswith(state["object"] + "..")

    def get_config(name, body):
        if not own(name):
            return 10, b""
        with lock:
            return 1, put_config(state["config"])

    def set_config(name, body):
        if not own(name):
            return 10, b""
        try:
            r = Reader(body)
            sent = {"host": r.string(), "port": r.take("<i"), "username": r.string(), "password": r.string()}
            r.end()
        except (ValueError, struct.error, UnicodeDecodeError):
            return 5, b""
        with lock:
            if state["set_status"] != 1:
                return state["set_status"], b""
            state["config"] = sent
            state["sets"] += 1
        host.report(ev="door_control_set", object=name, host=sent["host"], port=sent["port"],
                    username=sent["username"])
        return 1, b""

    def get_controllers(name, body):
        if not own(name):
            return 10, b""
        with lock:
            controllers = list(state["controllers"])
        return 1, struct.pack("<i", len(controllers)) + b"".join(put_controller(c) for c in controllers)

    def set_address(name, body):
        if not own(name):
            return 10, b""
        try:
            r = Reader(body)
            token = r.string()
            address = r.string()
            r.end()
        except (ValueError, struct.error, UnicodeDecodeError):
            return 5, b""
        with lock:
            if state["set_status"] != 1:
                return state["set_status"], b""
            found = [c for c in state["controllers"] if c.get("token") == token]
            if not found:
                return 5, b""
            found[0]["address"] = address
            found[0]["isAddressValid"] = valid_address(address)
        host.report(ev="door_controller_address", object=name, token=token, ipAddress=address)
        return 1, b""

    def door_control(cmd):
        with lock:
            state["object"] = str(cmd.get("object", "object.doorControl"))
            state["config"] = {key: cmd.get("config", {}).get(key, default)
                               for key, default in (("host", ""), ("port", 0), ("username", ""), ("password", ""))}
            state["controllers"] = [dict(c) for c in cmd.get("controllers", [])]
            state["set_status"] = int(cmd.get("set_status", 1))
            state["sets"] = 0
        handlers = {"DoorControlGetConfig": get_config, "DoorControlSetConfig": set_config,
                    "DoorGetAccessControllers": get_controllers, "DoorSetAccessControllerAddress": set_address}
        for command, iid in cmd.get("iids", {}).items():
            if command in handlers:
                host.request_handlers[iid.lower()] = handlers[command]
        host.report(ev="ok", cmd="door_control")

    def door_control_state(cmd):
        with lock:
            c = state["config"]
            host.report(ev="door_control_state", host=c.get("host", ""), port=c.get("port", 0),
                        username=c.get("username", ""), controllers=state["controllers"], sets=state["sets"])
        host.report(ev="ok", cmd="door_control_state")

    return {"door_control": door_control, "door_control_state": door_control_state}
