"""The camera-channel configuration of the fake recorder: each camera's capabilities and settings.

Loaded by fakekolsserver.py from this folder; its command:

  {"cmd": "channels", "info_iid": hex, "get_iid": hex, "set_iid": hex, "info": {field: value},
   "settings": {field: value}}   from now on a request of info_iid to a camera's object is answered
      with the capability record built from "info" (fields by name, the others at their defaults), one
      of get_iid with the settings the recorder keeps for that camera (a new camera starts with the
      record's defaults changed by "settings"), and one of set_iid stores its record for that camera
      and answers with an empty error text; each store is reported as
      {"ev": "channel_settings", "object": name, "settings": {field: value}}

The records are written and read here field by field in the recorder's own order, not through the
workstation's code: a settings record the workstation sends in another layout fails to read, and the
request is answered with status 5 (invalid argument).
"""

import struct

# The capability record: (name, type) in wire order.
INFO_FIELDS = [("schema", "s"), ("primaryResolutions", "sl"), ("secondaryResolutions", "sl"), ("codecs", "sl")] + [
    (name, "b") for name in (
        "isKeyQuality", "isDeltaQuality", "isBrightness", "isContrast", "isSaturation", "isHue",
        "isSharpness", "isPrimaryFrameRate", "isSecondaryFrameRate", "isPrimaryResolution",
        "isSecondaryResolution", "isCodec", "isVbr", "isCbr", "isPrimarySwDeinterlace",
        "isSecondarySwDeinterlace", "isPrimaryDynamicFps", "isSecondaryDynamicFps")] + [
    ("deviceName", "s"), ("maxBitrate", "i"), ("minBitrate", "i"), ("bitrates", "sl"), ("primaryMaxFps", "i"),
    ("secondaryMaxFps", "i"), ("isMuxEnable", "b"), ("isWatermark", "b"), ("isAnalogMonitor", "b"),
    ("extendedProperties", "sl"), ("extendedFeatures", "sl")]

# The settings record with its defaults, in wire order.
SETTINGS_FIELDS = [
    ("enabled", "b", False), ("name", "s", ""), ("brightness", "i", 5000), ("contrast", "i", 5000),
    ("saturation", "i", 5000), ("hue", "i", 5000), ("sharpness", "i", 100), ("codec", "i", 1),
    ("cbr", "b", False), ("keyQuality", "i", 100), ("deltaQuality", "i", 100), ("bitRate", "i", 4000),
    ("muxEnabled", "b", False), ("primaryFrameRateSwitch", "b", False), ("primaryFrameRate0", "i", 25),
    ("primaryFrameRate1", "i", 25), ("primarySwDeinterlace", "b", False), ("secondaryFrameRateSwitch", "b", False),
    ("secondaryFrameRate0", "i", 25), ("secondaryFrameRate1", "i", 25), ("secondarySwDeinterlace", "b", False),
    ("primaryResolution", "i", 25), ("secondaryResolution", "i", 25), ("sendMotionEvents", "b", False),
    ("showOnAnalogMonitor", "b", False), ("showOsdOnAnalogMonitor", "b", False), ("watermark", "b", False),
    ("extendedProperties", "bl", [])]


def put(kind, value):
    if kind == "b":
        return struct.pack("<B", 1 if value else 0)
    if kind == "i":
        return struct.pack("<i", int(value))
    if kind == "s":
        data = str(value).encode("utf-16-le")
        return struct.pack("<i", len(data) // 2) + data
    if kind == "sl":
        return struct.pack("<i", len(value)) + b"".join(put("s", v) for v in value)
    if kind == "bl":
        return struct.pack("<i", len(value)) + bytes(1 if v else 0 for v in value)
    raise ValueError(kind)


def take(kind, data, at):
    if kind == "b":
        if at + 1 > len(data) or data[at] > 1:
            raise ValueError("bool")
        return data[at] == 1, at + 1
    count = struct.unpack_from("<i", data, at)[0]
    if kind == "i":
        return count, at + 4
    if count < 0:
        raise ValueError("count")
    at += 4
    if kind == "s":
        if at + 2 * count > len(data):
            raise ValueError("string")
        return data[at:at + 2 * count].decode("utf-16-le"), at + 2 * count
    if kind == "bl":
        if at + count > len(data):
            raise ValueError("list")
        return [b == 1 for b in data[at:at + count]], at + count
    raise ValueError(kind)


def read_settings(data):
    record, at = {}, 0
    for name, kind, _ in SETTINGS_FIELDS:
        record[name], at = take(kind, data, at)
    if at != len(data):
        raise ValueError("trailing bytes")
    return record


def write_settings(record):
    return b"".join(put(kind, record.get(name, default)) for name, kind, default in SETTINGS_FIELDS)


def write_info(info):
    defaults = {"s": "", "sl": [], "b": False, "i": 0}
    return b"".join(put(kind, info.get(name, defaults[kind])) for name, kind in INFO_FIELDS)


def register(host):
    """The family's commands by name; host is the shared script (report, request_handlers)."""
    kept = {}
    lock = host.threading.Lock()

    def channels(cmd):
        info = write_info(cmd.get("info", {}))
        start = {name: default for name, _, default in SETTINGS_FIELDS}
        start.update(cmd.get("settings", {}))

        def settings_of(name):
            return kept.setdefault(name, dict(start))

        def get_info(name, body):
            return 1, info

        def get_settings(name, body):
            with lock:
                return 1, write_settings(settings_of(name))

        def set_settings(name, body):
            try:
                record = read_settings(body)
            except (ValueError, struct.error):
                return 5, b""
            with lock:
                kept[name] = record
            host.report(ev="channel_settings", object=name, settings=record)
            return 1, put("s", "")

        host.request_handlers[cmd["info_iid"].lower()] = get_info
        host.request_handlers[cmd["get_iid"].lower()] = get_settings
        host.request_handlers[cmd["set_iid"].lower()] = set_settings
        host.report(ev="ok", cmd="channels")

    return {"channels": channels}
