"""The plate-recognition configuration of the fake recorder: "object.lpr.config" over a configuration
the test gives, kept as the workstation writes it, so a later read (another run of the program) gets
back what was applied.

Loaded by fakekolsserver.py from this folder. Its commands:

  {"cmd": "lpr_config", "iids": {"LprGetConfig": hex, "LprSetConfig": hex, "LprGetNumberOkConfig": hex,
                                 "LprSetNumberOkConfig": hex, "LprGetLinkedEvent": hex},
   "config": {"path": s, "maxChannelCount": n, "availableCountries": [s], "availableChannels": [named],
              "availableGates": [named], "availableInputs": [named], "countries": [s], "channels": [channel],
              "availableLprEngines": [s], "lprEngine": n},
   "numberok": {"address": s, "port": n, "channels": [n], "maxChannelCount": n},
   "test_plates": {"camera number": plate}}
      replaces the configuration (named = {"number": n, "name": s}; channel = the fields of one camera's
      record by name, "mask" as hex, the others defaulting as a new record does). The object answers
      only under the names "object.lpr.config..<device>" (else status 10); a body it cannot read gets 2.
      LprGetConfig answers the whole configuration. LprSetConfig keeps path, countries, channels and
      lprEngine as sent, and is reported as {"ev": "lpr_config_set", "object": name, "path": s,
      "countries": [s], "channels": [channel, "mask" as hex], "lprEngine": n}.
      LprGetNumberOkConfig answers address, port, channels, the configuration's availableChannels and
      the NumberOK maxChannelCount; LprSetNumberOkConfig keeps address, port and channels, reported as
      {"ev": "lpr_numberok_set", ...the three}.
      LprGetLinkedEvent, here and on the plate object "object.lpr..<device>", is a recognition on
      request on the request's channel (the page's "test", the scheduler's "pos", "vca" or
      "undefined"): a plate event (licenceNo the camera's test plate, source the channel, time the
      request's) when that camera is configured with on-request recognition (detectEvent), else
      status 2. Reported as {"ev": "lpr_test", "object": name, "channel": n, "requestType": s,
      "message": s}.
  {"cmd": "lpr_config_state"}   reports {"ev": "lpr_config_state", "config": ..., "numberok": ...}

The records are written and read here field by field, not through the workstation's code.
"""

import struct
import threading

# QLprChannelConfig in record order: field, struct format, the value of a new record.
CHANNEL_FIELDS = [
    ("number", "<i", 0), ("direction", "<i", 0), ("trace", "<?", False), ("stream", "<i", 0),
    ("additionalSnapshotChannel", "<i", -1), ("additionalSnapshotStream", "<i", 0), ("openGate", "<?", False),
    ("gate", "<i", 0), ("videoResize", "<?", False), ("mask", "bytes", ""), ("detectMotion", "<?", False),
    ("detectInput", "<?", False), ("input", "<i", 0), ("plateSnapshot", "<?", True),
    ("vehicleSnapshot", "<?", True), ("detectEvent", "<?", False), ("minLetterCount", "<i", 5),
    ("minRepeatCount", "<i", 3), ("maxRepeatCount", "<i", 8), ("maxDetectTime", "<i", 6),
    ("dissapearAfter", "<i", 3), ("ignoreWildcards", "string", ""), ("imageContrast", "<i", 91),
    ("options", "<i", 1),
]


def put_string(text):
    data = str(text).encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def put_strings(items):
    return struct.pack("<i", len(items)) + b"".join(put_string(s) for s in items)


def put_ints(items):
    return struct.pack("<i", len(items)) + b"".join(struct.pack("<i", int(n)) for n in items)


def put_named(items):
    return struct.pack("<i", len(items)) + b"".join(
        struct.pack("<i", int(n.get("number", 0))) + put_string(n.get("name", "")) for n in items)


def put_channel(c):
    out = b""
    for field, fmt, default in CHANNEL_FIELDS:
        value = c.get(field, default)
        if fmt == "bytes":
            data = bytes.fromhex(value)
            out += struct.pack("<i", len(data)) + data
        elif fmt == "string":
            out += put_string(value)
        else:
            out += struct.pack(fmt, value)
    return out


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

    def count(self):
        n = self.take("<i")
        if n < 0 or n > len(self.data):
            raise ValueError("count")
        return n

    def raw(self):
        n = self.count()
        if self.at + n > len(self.data):
            raise ValueError("bytes")
        value = self.data[self.at:self.at + n]
        self.at += n
        return value

    def string(self):
        n = self.count()
        if self.at + 2 * n > len(self.data):
            raise ValueError("string")
        value = self.data[self.at:self.at + 2 * n].decode("utf-16-le")
        self.at += 2 * n
        return value

    def strings(self):
        return [self.string() for _ in range(self.count())]

    def ints(self):
        return [self.take("<i") for _ in range(self.count())]

    def channel(self):
        c = {}
        for field, fmt, _ in CHANNEL_FIELDS:
            if fmt == "bytes":
                c[field] = self.raw().hex()
            elif fmt == "string":
                c[field] = self.string()
            else:
                c[field] = self.take(fmt)
        return c


def put_event(e):
    out = struct.pack("<qqqq", e.get("id", 0), e.get("time", 0), e.get("time", 0), 0)
    out += put_string(e.get("licenceNo", ""))
    out += struct.pack("<iii", e.get("source", 0), e.get("direction", 0), 0)
    out += put_string("") + struct.pack("<i", 0) + struct.pack("<i", 0)  # region name, plate picture, snapshots
    return out + struct.pack("<qi", 0, e.get("status", 0)) + put_string("")


def register(host):
    state = {"config": {}, "numberok": {}, "test_plates": {}}
    lock = threading.Lock()

    def own(name):
        return name.startswith("object.lpr.config..")

    def get_config(name, body):
        if not own(name):
            return 10, b""
        with lock:
            c = state["config"]
            out = put_string(c.get("path", "")) + struct.pack("<i", int(c.get("maxChannelCount", 0)))
            out += put_strings(c.get("availableCountries", []))
            for key in ("availableChannels", "availableGates", "availableInputs"):
                out += put_named(c.get(key, []))
            out += put_strings(c.get("countries", []))
            channels = c.get("channels", [])
            out += struct.pack("<i", len(channels)) + b"".join(put_channel(ch) for ch in channels)
            out += put_strings(c.get("availableLprEngines", [])) + struct.pack("<i", int(c.get("lprEngine", 0)))
        return 1, out

    def set_config(name, body):
        if not own(name):
            return 10, b""
        try:
            r = Reader(body)
            sent = {"path": r.string(), "countries": r.strings()}
            sent["channels"] = [r.channel() for _ in range(r.count())]
            sent["lprEngine"] = r.take("<i")
        except (ValueError, struct.error, UnicodeDecodeError):
            return 2, b""
        with lock:
            state["config"].update(sent)
        host.report(ev="lpr_config_set", object=name, **sent)
        return 1, b""

    def get_numberok(name, body):
        if not own(name):
            return 10, b""
        with lock:
            n = state["numberok"]
            out = put_string(n.get("address", "")) + struct.pack("<i", int(n.get("port", 0)))
            out += put_ints(n.get("channels", [])) + put_named(state["config"].get("availableChannels", []))
            out += struct.pack("<i", int(n.get("maxChannelCount", 0)))
        return 1, out

    def set_numberok(name, body):
        if not own(name):
            return 10, b""
        try:
            r = Reader(body)
            sent = {"address": r.string(), "port": r.take("<i"), "channels": r.ints()}
        except (ValueError, struct.error, UnicodeDecodeError):
            return 2, b""
        with lock:
            state["numberok"].update(sent)
        host.report(ev="lpr_numberok_set", object=name, **sent)
        return 1, b""

    def linked_event(name, body):
        if not own(name) and not name.startswith("object.lpr.."):
            return 10, b""
        try:
            r = Reader(body)
            when = r.take("<q")
            channel = r.take("<i")
            r.take("<q")  # request id
            r.take("<i")  # request channel
            kind = r.string()
            message = r.string()
        except (ValueError, struct.error, UnicodeDecodeError):
            return 2, b""
        host.report(ev="lpr_test", object=name, channel=channel, requestType=kind, message=message)
        with lock:
            configured = [c for c in state["config"].get("channels", []) if int(c.get("number", 0)) == channel]
            plate = state["test_plates"].get(str(channel), "")
        if not configured or not configured[-1].get("detectEvent", False):
            return 2, b""
        event = {"time": when, "licenceNo": plate, "source": channel,
                 "direction": int(configured[-1].get("direction", 0)), "status": 0}
        return 1, put_event(event)

    def lpr_config(cmd):
        with lock:
            state["config"] = dict(cmd.get("config", {}))
            state["numberok"] = dict(cmd.get("numberok", {}))
            state["test_plates"] = {str(k): v for k, v in cmd.get("test_plates", {}).items()}
        handlers = {"LprGetConfig": get_config, "LprSetConfig": set_config, "LprGetNumberOkConfig": get_numberok,
                    "LprSetNumberOkConfig": set_numberok, "LprGetLinkedEvent": linked_event}
        for command, iid in cmd.get("iids", {}).items():
            if command in handlers:
                host.request_handlers[iid.lower()] = handlers[command]
        host.report(ev="ok", cmd="lpr_config")

    def lpr_config_state(cmd):
        with lock:
            host.report(ev="lpr_config_state", config=state["config"], numberok=state["numberok"])
        host.report(ev="ok", cmd="lpr_config_state")

    return {"lpr_config": lpr_config, "lpr_config_state": lpr_config_state}
