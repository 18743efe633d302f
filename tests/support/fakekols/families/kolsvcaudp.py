"""The UDP analytics manager of the fake recorder: "object.vca.udpManager" (any name that starts with
it, else status 10), which keeps which cameras are analysed and each channel's configuration exactly
as last sent, so a later read (another run of the program) gets back what was applied.

Loaded by fakekolsserver.py from this folder. Its commands:

  {"cmd": "vca_udp", "iids": {"VcaUdpGetConfiguration": hex, "VcaUdpSetChannels": hex,
                              "VcaUdpGetChannelConfig": hex, "VcaUdpUpdateChannelConfig": hex},
   "available": [{"number": n, "name": s}], "channels": [channel],
   "configs": {"camera number": {"channelInfo": channel, "zones": [zone], "rules": [rule]}},
   "fail": {"command name": status}}
      replaces the state; records are the workstation's JSON form of QVcaUdpChannelInfo, QVcaUdpZone
      and QVcaUdpRule (a missing field takes the record's default). VcaUdpGetConfiguration answers
      the analysed channels in the order last set and the available cameras. VcaUdpSetChannels makes
      its list the whole analysed set, each record its channel's record (zones and rules stay);
      reported as {"ev": "vca_udp_set", "object": name, "channels": [channel]}. VcaUdpGetChannelConfig
      answers the channel's configuration; a camera neither analysed nor configured gets status 2.
      VcaUdpUpdateChannelConfig keeps record, zones and rules as sent; reported as
      {"ev": "vca_udp_updated", "object": name, "videoChannel": n, "channelInfo": ..., "zones": [...],
      "rules": [...]}. A command named in "fail" is answered with that status and changes nothing;
      a body it cannot read gets 2.
  {"cmd": "vca_udp_state"}   reports {"ev": "vca_udp_state", "channels": [...], "configs": {...}}

The records are written and read here field by field, not through the workstation's code.
"""

import struct
import threading

# Each record in field order: (field, kind, default); kind is "i" (int32), "b" (bool), "s" (string),
# a record's field list, or ("list", field list).
CALIBRATION = [("height", "i", 1000), ("tilt", "i", 30), ("fov", "i", 40), ("metric", "b", True)]
TAMPER = [("enabled", "b", False), ("alarmTimeout", "i", 20), ("areaThreshold", "i", 40),
          ("lowLightEnabled", "b", False)]
ADVANCED = [("minObjAreaPixels", "i", 10), ("secsToHoldOn", "i", 60), ("cameraShakeCancellation", "b", False),
            ("retriggerTime", "i", 0), ("abObjEnabled", "b", True), ("heatmapsEnabled", "b", True),
            ("advTraEnabled", "b", False), ("cntLineEnabled", "b", True), ("smokeFireEnabled", "b", False),
            ("detectionPoint", "i", 0)]
SCENE = [("mode", "i", 1), ("manualChangedTime", "i", 1), ("manualChangedArea", "i", 50),
         ("grayscaleTransitionDetection", "b", False), ("filterRimDetection", "b", False)]
CLASS = [("id", "i", 0), ("name", "s", ""), ("minArea", "i", 0), ("maxArea", "i", 0), ("minSpeed", "i", 0),
         ("maxSpeed", "i", 0)]
RECT = [("x1", "i", 0), ("y1", "i", 0), ("x2", "i", 0), ("y2", "i", 0)]
EXDATA = [("bMovObjEnabled", "b", True), ("roll", "i", 0), ("pan", "i", 0)]
CHANNEL = [("engineId", "i", 0), ("videoChannel", "i", 0), ("videoStream", "i", 0), ("configuration", "s", ""),
           ("calibration", CALIBRATION, None), ("tamperInfo", TAMPER, None), ("advancedInfo", ADVANCED, None),
           ("sceneChangeInfo", SCENE, None), ("classes", ("list", CLASS), None), ("imageROI", RECT, None),
           ("exData", EXDATA, None)]
COLOR = [("r", "i", 0), ("g", "i", 0), ("b", "i", 0)]
POINT = [("x", "i", 0), ("y", "i", 0)]
ZONE = [("id", "i", 0), ("name", "s", ""), ("color", COLOR, None), ("points", ("list", POINT), None),
        ("detect", "b", False), ("polygon", "b", False)]
TRACKING = [("id", "i", 0), ("exclude", "b", False)]
RULE_DATA = [(name, "i", 0) for name in ("timeThreshold", "dirStartAngle", "dirFinishAngle", "minSpeed", "maxSpeed",
                                          "minArea", "maxArea", "objCalibWidth", "shadowFilterEnabled",
                                          "colorIndex", "colorThreshold")]
RULE = [("id", "i", 0), ("type", "i", 0), ("zoneId", "i", 0), ("name", "s", ""),
        ("trackingObjects", ("list", TRACKING), None), ("dataEx", RULE_DATA, None)]
VIDEO_CHANNEL = [("number", "i", 0), ("name", "s", "")]


def normal(fields, value):
    """The record as a dict with every field, missing ones at their defaults."""
    value = value if isinstance(value, dict) else {}
    out = {}
    for name, kind, default in fields:
        v = value.get(name)
        if isinstance(kind, tuple):
            out[name] = [normal(kind[1], item) for item in (v if isinstance(v, list) else [])]
        elif isinstance(kind, list):
            out[name] = normal(kind, v)
        elif kind == "i":
            out[name] = int(v) if isinstance(v, (int, float)) and not isinstance(v, bool) else default
        elif kind == "b":
            out[name] = bool(v) if isinstance(v, bool) else default
        else:
            out[name] = str(v) if isinstance(v, str) else default
    return out


def put(fields, record):
    out = b""
    for name, kind, _ in fields:
        v = record[name]
        if isinstance(kind, tuple):
            out += struct.pack("<i", len(v)) + b"".join(put(kind[1], item) for item in v)
        elif isinstance(kind, list):
            out += put(kind, v)
        elif kind == "i":
            out += struct.pack("<i", v)
        elif kind == "b":
            out += b"\x01" if v else b"\x00"
        else:
            data = v.encode("utf-16-le")
            out += struct.pack("<i", len(data) // 2) + data
    return out


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        value = struct.unpack_from(fmt, self.data, self.at)[0]
        self.at += struct.calcsize(fmt)
        return value

    def count(self):
        n = self.take("<i")
        if n < 0 or n > len(self.data) - self.at:
            raise ValueError("count")
        return n

    def record(self, fields):
        out = {}
        for name, kind, _ in fields:
            if isinstance(kind, tuple):
                out[name] = [self.record(kind[1]) for _ in range(self.count())]
            elif isinstance(kind, list):
                out[name] = self.record(kind)
            elif kind == "i":
                out[name] = self.take("<i")
            elif kind == "b":
                out[name] = self.take("<B") != 0
            else:
                n = self.count()
                if 2 * n > len(self.data) - self.at:
                    raise ValueError("string")
                out[name] = self.data[self.at:self.at + 2 * n].decode("utf-16-le")
                self.at += 2 * n
        return out

    def end(self):
        if self.at != len(self.data):
            raise ValueError("trailing bytes")


def register(host):
    state = {"available": [], "analysed": [], "configs": {}, "fail": {}}
    lock = threading.Lock()

    def own(name):
        return name.startswith("object.vca.udpManager")

    def failure(command):
        return int(state["fail"].get(command, 1))

    def config_of(number):
        return state["configs"].setdefault(number, {"channelInfo": normal(CHANNEL, {"videoChannel": number}),
                                                    "zones": [], "rules": []})

    def get_configuration(name, body):
        if not own(name):
            return 10, b""
        with lock:
            status = failure("VcaUdpGetConfiguration")
            if status != 1:
                return status, b""
            channels = [config_of(n)["channelInfo"] for n in state["analysed"]]
            out = struct.pack("<i", len(channels)) + b"".join(put(CHANNEL, c) for c in channels)
            out += struct.pack("<i", len(state["available"])) + b"".join(
                put(VIDEO_CHANNEL, c) for c in state["available"])
        return 1, out

    def set_channels(name, body):
        if not own(name):
            return 10, b""
        try:
            r = Reader(body)
            channels = [r.record(CHANNEL) for _ in range(r.count())]
            r.end()
        except (ValueError, struct.error, UnicodeDecodeError):
            return 2, b""
        with lock:
            status = failure("VcaUdpSetChannels")
            if status != 1:
                return status, b""
            state["analysed"] = []
            for c in channels:
                number = c["videoChannel"]
                if number in state["analysed"]:
                    state["analysed"].remove(number)
                state["analysed"].append(number)
                config_of(number)["channelInfo"] = c
        host.report(ev="vca_udp_set", object=name, channels=channels)
        return 1, b""

    def get_channel_config(name, body):
        if not own(name):
            return 10, b""
        try:
            r = Reader(body)
            number = r.take("<i")
            r.end()
        except (ValueError, struct.error):
            return 2, b""
        with lock:
            status = failure("VcaUdpGetChannelConfig")
            if status != 1:
                return status, b""
            if number not in state["configs"] and number not in state["analysed"]:
                return 2, b""
            c = config_of(number)
            out = put(CHANNEL, c["channelInfo"])
            out += struct.pack("<i", len(c["zones"])) + b"".join(put(ZONE, z) for z in c["zones"])
            out += struct.pack("<i", len(c["rules"])) + b"".join(put(RULE, x) for x in c["rules"])
        return 1, out

    def update_channel_config(name, body):
        if not own(name):
            return 10, b""
        try:
            r = Reader(body)
            number = r.take("<i")
            sent = {"channelInfo": r.record(CHANNEL)}
            sent["zones"] = [r.record(ZONE) for _ in range(r.count())]
            sent["rules"] = [r.record(RULE) for _ in range(r.count())]
            r.end()
        except (ValueError, struct.error, UnicodeDecodeError):
            return 2, b""
        with lock:
            status = failure("VcaUdpUpdateChannelConfig")
            if status != 1:
                return status, b""
            state["configs"][number] = sent
        host.report(ev="vca_udp_updated", object=name, videoChannel=number, **sent)
        return 1, b""

    def vca_udp(cmd):
        with lock:
            state["available"] = [normal(VIDEO_CHANNEL, c) for c in cmd.get("available", [])]
            state["configs"] = {}
            for key, c in cmd.get("configs", {}).items():
                state["configs"][int(key)] = {"channelInfo": normal(CHANNEL, c.get("channelInfo")),
                                              "zones": [normal(ZONE, z) for z in c.get("zones", [])],
                                              "rules": [normal(RULE, x) for x in c.get("rules", [])]}
            state["analysed"] = []
            for c in cmd.get("channels", []):
                record = normal(CHANNEL, c)
                if record["videoChannel"] not in state["analysed"]:
                    state["analysed"].append(record["videoChannel"])
                config_of(record["videoChannel"])["channelInfo"] = record
            state["fail"] = dict(cmd.get("fail", {}))
        handlers = {"VcaUdpGetConfiguration": get_configuration, "VcaUdpSetChannels": set_channels,
                    "VcaUdpGetChannelConfig": get_channel_config,
                    "VcaUdpUpdateChannelConfig": update_channel_config}
        for command, iid in cmd.get("iids", {}).items():
            if command in handlers:
                host.request_handlers[iid.lower()] = handlers[command]
        host.report(ev="ok", cmd="vca_udp")

    def vca_udp_state(cmd):
        with lock:
            channels = [config_of(n)["channelInfo"] for n in state["analysed"]]
            configs = {str(n): c for n, c in state["configs"].items()}
        host.report(ev="vca_udp_state", channels=channels, configs=configs)
        host.report(ev="ok", cmd="vca_udp_state")

    return {"vca_udp": vca_udp, "vca_udp_state": vca_udp_state}
