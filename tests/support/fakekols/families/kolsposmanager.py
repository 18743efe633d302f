"""The fake recorder's POS manager object "object.pos.manager": terminals, their serial ports, the
receipt overlay placement and the receipt protocols, kept while the fake runs (so a restarted
workstation reads back what an earlier one stored).

Loaded by fakekolsserver.py from this folder. Its command:

  {"cmd": "pos_manager", "iids": {name: hex}, "serial_xml": s, "event_names": [s],
   "value_names": [4 s], "data_names": [4 s], "protocols": [{"name": s, "document": s,
   "readOnly": b, "internal": b}]}
      from now on the POS manager answers the commands named in "iids" (PosGetList, PosSet,
      PosDel, PosGetSerialPorts, PosGetCamOverlay, PosSetCamOverlay, PosGetProtocolList,
      PosGetProtocol, PosAddProtocol, PosDelProtocol, PosGetEventTypes, PosGetColumnNames,
      PosGetConfig, PosParseBuffer) from
      its state: PosSet adds a terminal or replaces the one of the same id, PosAddProtocol stores
      the document and answers "errors" when it has no "posConfig" element, PosGetProtocol of an
      unknown name gets status 5; PosParseBuffer runs the document's eventPatterns as regular
      expressions over the buffer's Latin-1 text (group 1 the name, group 2 the first value, sent in thousandths),
      reported as {"ev": "pos_parse", "events": n}. Each stored change is reported: {"ev": "pos_set", "id": n},
      {"ev": "pos_del", "id": n}, {"ev": "pos_overlay", "records": [[posId, [[camera, overlay] x4]]]},
      {"ev": "pos_protocol_added", "name": s}, {"ev": "pos_protocol_removed", "name": s}.
      Sent again, the command keeps the stored terminals, placement and protocols.

The records are written and read here field by field (little-endian int32, bool as one byte,
strings as int32 UTF-16 units and UTF-16LE, lists with an int32 count, fixed arrays without one),
not through the workstation's code.
"""

import importlib.util
import os
import re
import struct
from xml.etree import ElementTree

# The event and event-type records are written as the event store writes them.
_spec = importlib.util.spec_from_file_location(
    "fakekols_posrecords", os.path.join(os.path.dirname(os.path.abspath(__file__)), "kolsposstore.py"))
records = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(records)


def put_string(text):
    data = str(text).encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def take_string(data, at):
    count = struct.unpack_from("<i", data, at)[0]
    at += 4
    if count < 0 or at + 2 * count > len(data):
        raise ValueError("string")
    return data[at:at + 2 * count].decode("utf-16-le"), at + 2 * count


def take_int(data, at):
    return struct.unpack_from("<i", data, at)[0], at + 4


TERMINAL_STRINGS = ("serialPort", "protocol", "description")


def put_terminal(t):
    return (struct.pack("<i", t["id"]) + put_string(t["serialPort"]) + put_string(t["protocol"])
            + put_string(t["description"]) + struct.pack("<ii", t["lprCamera"], t["auxCamera"])
            + put_string(t["additionalPosId"]) + put_string(t["reserved1"]) + put_string(t["reserved2"]))


def take_terminal(data, at):
    t = {}
    t["id"], at = take_int(data, at)
    for key in TERMINAL_STRINGS:
        t[key], at = take_string(data, at)
    t["lprCamera"], at = take_int(data, at)
    t["auxCamera"], at = take_int(data, at)
    for key in ("additionalPosId", "reserved1", "reserved2"):
        t[key], at = take_string(data, at)
    return t, at


def register(host):
    lock = host.threading.Lock()
    state = {"terminals": [], "placement": [], "protocols": {}, "serial_xml": "", "event_names": [],
             "value_names": [""] * 4, "data_names": [""] * 4}

    def pos_manager(cmd):
        with lock:
            state["serial_xml"] = cmd.get("serial_xml", state["serial_xml"])
            state["event_names"] = list(cmd.get("event_names", state["event_names"]))
            state["value_names"] = (list(cmd.get("value_names", state["value_names"])) + [""] * 4)[:4]
            state["data_names"] = (list(cmd.get("data_names", state["data_names"])) + [""] * 4)[:4]
            for p in cmd.get("protocols", []):
                state["protocols"].setdefault(p["name"], {"document": p.get("document", ""),
                                                          "readOnly": bool(p.get("readOnly", False)),
                                                          "internal": bool(p.get("internal", False))})

        def get_list(name, body):
            with lock:
                out = struct.pack("<i", len(state["terminals"]))
                for t in state["terminals"]:
                    out += put_terminal(t)
            return 1, out

        def set_pos(name, body):
            try:
                t, _ = take_terminal(body, 0)
            except (ValueError, struct.error):
                return 5, b""
            with lock:
                kept = [x for x in state["terminals"] if x["id"] != t["id"]]
                if len(kept) == len(state["terminals"]):
                    kept.append(t)
                else:
                    kept = [t if x["id"] == t["id"] else x for x in state["terminals"]]
                state["terminals"] = kept
            host.report(ev="pos_set", id=t["id"])
            return 1, b""

        def del_pos(name, body):
            try:
                pos_id, _ = take_int(body, 0)
            except struct.error:
                return 5, b""
            with lock:
                state["terminals"] = [x for x in state["terminals"] if x["id"] != pos_id]
            host.report(ev="pos_del", id=pos_id)
            return 1, b""

        def serial_ports(name, body):
            with lock:
                return 1, put_string(state["serial_xml"])

        def get_overlay(name, body):
            with lock:
                out = struct.pack("<i", len(state["placement"]))
                for pos_id, cells in state["placement"]:
                    out += struct.pack("<i", pos_id) + b"".join(struct.pack("<ii", c, o) for c, o in cells)
            return 1, out

        def set_overlay(name, body):
            try:
                count, at = take_int(body, 0)
                records = []
                for _ in range(count):
                    pos_id, at = take_int(body, at)
                    cells = []
                    for _ in range(4):
                        c, at = take_int(body, at)
                        o, at = take_int(body, at)
                        cells.append([c, o])
                    records.append([pos_id, cells])
            except struct.error:
                return 5, b""
            with lock:
                state["placement"] = records
            host.report(ev="pos_overlay", records=records)
            return 1, b""

        def protocol_list(name, body):
            with lock:
                out = struct.pack("<i", len(state["protocols"]))
                for n in sorted(state["protocols"]):
                    out += put_string(n) + struct.pack("<b", 1 if state["protocols"][n]["internal"] else 0)
            return 1, out

        def get_protocol(name, body):
            try:
                n, _ = take_string(body, 0)
            except (ValueError, struct.error):
                return 5, b""
            with lock:
                p = state["protocols"].get(n)
            if p is None:
                return 5, b""
            return 1, put_string(n) + put_string(p["document"]) + struct.pack("<b", 1 if p["readOnly"] else 0)

        def add_protocol(name, body):
            try:
                n, at = take_string(body, 0)
                document, at = take_string(body, at)
            except (ValueError, struct.error):
                return 5, b""
            with lock:
                old = state["protocols"].get(n, {"readOnly": False, "internal": False})
                state["protocols"][n] = {"document": document, "readOnly": old["readOnly"],
                                         "internal": old["internal"]}
            host.report(ev="pos_protocol_added", name=n)
            errors = "" if "<posConfig" in document else "posConfig element missing"
            return 1, struct.pack("<i", 0) + put_string(errors)

        def del_protocol(name, body):
            try:
                n, _ = take_string(body, 0)
            except (ValueError, struct.error):
                return 5, b""
            with lock:
                state["protocols"].pop(n, None)
            host.report(ev="pos_protocol_removed", name=n)
            return 1, b""

        def event_types(name, body):
            with lock:
                names = list(state["event_names"])
            return 1, struct.pack("<i", len(names)) + b"".join(put_string(n) for n in names)

        def column_names(name, body):
            with lock:
                return 1, b"".join(put_string(n) for n in state["value_names"] + state["data_names"])

        def get_config(name, body):
            # Every event type named is supported and has a name and the first value.
            with lock:
                names = list(state["event_names"])
                columns = state["value_names"] + state["data_names"]
            out = struct.pack("<i", len(names)) + b"".join(put_string(n) for n in names)
            out += b"".join(put_string(c) for c in columns)
            types = [{"supported": True, "isName": True, "isValue": [True]} for _ in names]
            return 1, out + struct.pack("<i", len(types)) + b"".join(records.put_type(t) for t in types)

        def parse_buffer(name, body):
            # The document's eventPatterns as regular expressions over the Latin-1 text of the
            # buffer; each match an event of its type, group 1 its name, group 2 its first value
            # (amounts and values travel in thousandths).
            try:
                document, at = take_string(body, 0)
                size, at = take_int(body, at)
                if size < 0 or at + size > len(body):
                    raise ValueError("buffer")
                buffer = body[at:at + size]
                root = ElementTree.fromstring(document)
            except (ValueError, struct.error, ElementTree.ParseError):
                return 5, b""
            text = buffer.decode("latin-1")
            found = []
            for element in root.iter("eventType"):
                pattern = (element.findtext("eventPattern") or "").strip()
                if not pattern:
                    continue
                try:
                    expression = re.compile(pattern)
                except re.error:
                    continue
                for m in expression.finditer(text):
                    groups = m.groups()
                    value = 0
                    if len(groups) > 1:
                        try:
                            value = int(round(float(groups[1]) * 1000))
                        except ValueError:
                            value = 0
                    line_start = text.rfind("\n", 0, m.start()) + 1
                    line_end = text.find("\n", m.end())
                    line = text[line_start:line_end if line_end >= 0 else len(text)]
                    event = {"type": int(element.get("type", "0")), "posId": 0,
                             "name": groups[0] if groups else m.group(0), "textOSD": m.group(0),
                             "value": [value, 0, 0, 0]}
                    found.append((m.start(), records.put_event(event) + put_string(line)
                                  + struct.pack("<ii", m.start(), m.end() - m.start())))
            found.sort(key=lambda f: f[0])
            with lock:
                count = len(state["event_names"])
            types = [{"supported": True, "isName": True, "isValue": [True]} for _ in range(count)]
            out = put_string(text) + struct.pack("<i", len(found)) + b"".join(f[1] for f in found)
            out += struct.pack("<i", len(types)) + b"".join(records.put_type(t) for t in types)
            host.report(ev="pos_parse", events=len(found))
            return 1, out + put_string("")

        handlers = {"PosGetList": get_list, "PosSet": set_pos, "PosDel": del_pos,
                    "PosGetSerialPorts": serial_ports, "PosGetCamOverlay": get_overlay,
                    "PosSetCamOverlay": set_overlay, "PosGetProtocolList": protocol_list,
                    "PosGetProtocol": get_protocol, "PosAddProtocol": add_protocol,
                    "PosDelProtocol": del_protocol, "PosGetEventTypes": event_types,
                    "PosGetColumnNames": column_names, "PosGetConfig": get_config,
                    "PosParseBuffer": parse_buffer}
        for key, iid in cmd.get("iids", {}).items():
            if key in handlers:
                host.request_handlers[iid.lower()] = handlers[key]
        host.report(ev="ok", cmd="pos_manager")

    return {"pos_manager": pos_manager}
