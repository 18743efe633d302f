"""The video analytics of the fake recorder: its event store and catalogue "object.vca", its counters
"object.vca.counters", and the analytics metadata behind live frames, built from that state.

Loaded by fakekolsserver.py from this folder. Its commands:

  {"cmd": "vca_store", "info_iid": hex, "query_iid": hex, "get_counters_iid": hex,
   "set_counters_iid": hex, "rename_iid": hex, "change_iid": hex (optional),
   "info": {"types": [{"id": s, "name": s}], "rules": [element], "zones": [element],
            "classes": [element]},   element: {"id": n, "name": s, "sources": [byte per camera]}
   "events": [event], "counters": [counter], "values": {counter name: value}}
      replaces the store. VcaGetInfo answers the catalogue. VcaQuery answers the events whose span
      meets the request's time range, of its sources, rules, zones, types and classes (an empty list
      matches any), oldest first, at most limit of them (overflow when more matched); reported as
      {"ev": "vca_query", ...the request's fields}. VcaGetCounterConfig answers the counters,
      VcaSetCounterConfig replaces them ({"ev": "vca_counters_set", "config": [counter]}),
      VcaRenameCounter renames one and keeps its value ({"ev": "vca_counter_renamed", "oldName": s,
      "newName": s}), VcaChangeCounter (the scheduler's action) adds 1, subtracts 1 or resets to 0
      ({"ev": "vca_counter_changed", "name": s, "action": n, "value": n}).
      event: {"id", "source", "time1", "time2", "type", "rect": [x1, y1, x2, y2], "dx", "speed",
              "ruleName", "zoneName", "className"} (missing fields 0 or empty)
      counter: {"name": s, "resetConfig": n, "incRules": [[camera, rule]], "decRules": [[camera, rule]],
                "camera": n, "rect": [x1, y1, x2, y2]}
  {"cmd": "vca_post", "sock": n, "notify_iid": hex, "event": event, "object": name}
      posts VcaEventNotify of the event (and adds it to the store when it has a start) on that event
      socket, of "object.vca..kols" unless given; reported as {"ev": "vca_posted"}.
  {"cmd": "vca_counter", "sock": n, "notify_iid": hex, "name": s, "value": n, "object": name}
      sets the counter's value and posts its "counter" event (ruleName the counter, speed the value,
      dx the change, source its camera); reported as {"ev": "vca_posted"}.
  {"cmd": "vca_counter_reset", "sock": n, "notify_iid": hex, "name": s, "object": name}
      ends the counter's counting period: posts its "counter-reset" event (ruleName the counter,
      speed the value it reached, dx minus that value, source its camera) and sets its value to 0;
      reported as {"ev": "vca_posted"}.

And the key of the "frames" command it adds (frame_meta_builders):
  "vca": {"camera": n, "objects": [item]}   every frame then carries the metadata block with a
      VcaMetaMsg in the VCA slot: the given objects, then one counter item (metaType 1, name, value,
      its OSD rectangle) for each stored counter of that camera whose rectangle has x2 > x1 and
      y2 > y1, as the store holds them when the frame is sent.
      item: {"rect": [x1, y1, x2, y2], "speed", "metaType", "ruleName", "objectId", "color",
             "className", "trail": [x, y, ...]}

The records are written and read here field by field, not through the workstation's code.
"""

import struct
import threading

VCA_SLOT = 4
SLOTS = 8


def put_string(text):
    data = str(text).encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def put_bytes(data):
    return struct.pack("<i", len(data)) + bytes(data)


def put_rect(rect):
    r = (list(rect) + [0, 0, 0, 0])[:4]
    return struct.pack("<iiii", *[int(v) for v in r])


def take(fmt, data, at):
    return struct.unpack_from(fmt, data, at)[0], at + struct.calcsize(fmt)


def take_string(data, at):
    count, at = take("<i", data, at)
    if count < 0 or at + 2 * count > len(data):
        raise ValueError("string")
    return data[at:at + 2 * count].decode("utf-16-le"), at + 2 * count


def take_count(data, at):
    count, at = take("<i", data, at)
    if count < 0 or count > len(data):
        raise ValueError("count")
    return count, at


def take_strings(data, at):
    count, at = take_count(data, at)
    out = []
    for _ in range(count):
        text, at = take_string(data, at)
        out.append(text)
    return out, at


def take_ints(data, at):
    count, at = take_count(data, at)
    out = []
    for _ in range(count):
        value, at = take("<i", data, at)
        out.append(value)
    return out, at


def take_rect(data, at):
    return list(struct.unpack_from("<iiii", data, at)), at + 16


def put_event(e):
    out = struct.pack("<qiqqqq", int(e.get("id", 0)), int(e.get("source", 0)), int(e.get("time1", 0)),
                      int(e.get("time2", 0)), int(e.get("localTime1", e.get("time1", 0))),
                      int(e.get("localTime2", e.get("time2", 0))))
    out += put_string(e.get("type", "")) + put_rect(e.get("rect", []))
    out += struct.pack("<iii", int(e.get("dx", 0)), int(e.get("dy", 0)), int(e.get("speed", 0)))
    return out + put_string(e.get("ruleName", "")) + put_string(e.get("zoneName", "")) + put_string(
        e.get("className", ""))


def put_element(e):
    return struct.pack("<i", int(e.get("id", 0))) + put_string(e.get("name", "")) + put_bytes(
        bytes(int(b) & 0xff for b in e.get("sources", [])))


def put_list(items, put):
    return struct.pack("<i", len(items)) + b"".join(put(i) for i in items)


def put_rule(r):
    return struct.pack("<i", int(r[0])) + put_string(r[1])


def put_counter(c):
    out = put_string(c.get("name", "")) + struct.pack("<i", int(c.get("resetConfig", 0)))
    out += put_list(c.get("incRules", []), put_rule) + put_list(c.get("decRules", []), put_rule)
    return out + struct.pack("<i", int(c.get("camera", 0))) + put_rect(c.get("rect", []))


def take_rules(data, at):
    count, at = take_count(data, at)
    out = []
    for _ in range(count):
        camera, at = take("<i", data, at)
        rule, at = take_string(data, at)
        out.append([camera, rule])
    return out, at


def take_counter(data, at):
    c = {}
    c["name"], at = take_string(data, at)
    c["resetConfig"], at = take("<i", data, at)
    c["incRules"], at = take_rules(data, at)
    c["decRules"], at = take_rules(data, at)
    c["camera"], at = take("<i", data, at)
    c["rect"], at = take_rect(data, at)
    return c, at


def read_query(body):
    q = {}
    q["time1"], at = take("<q", body, 0)
    q["time2"], at = take("<q", body, at)
    q["sources"], at = take_ints(body, at)
    for key in ("rules", "zones", "types", "classes"):
        q[key], at = take_strings(body, at)
    q["limit"], at = take("<i", body, at)
    return q


def put_item(item):
    trail = item.get("trail", [])
    data = struct.pack("<%dh" % len(trail), *[int(v) for v in trail])
    out = put_rect(item.get("rect", [])) + struct.pack("<ii", int(item.get("speed", 0)), int(item.get("metaType", 0)))
    out += put_string(item.get("ruleName", "")) + struct.pack("<qi", int(item.get("objectId", 0)),
                                                               int(item.get("color", 0)))
    return out + put_string(item.get("className", "")) + put_bytes(data)


def meta_block(items):
    body = put_list(items, put_item)
    entries = [struct.pack("<i", 0)] * SLOTS
    entries[VCA_SLOT] = struct.pack("<i", len(body)) + body
    return struct.pack("<ii", 12345, SLOTS) + b"".join(entries)


def shows_osd(counter):
    r = (list(counter.get("rect", [])) + [0, 0, 0, 0])[:4]
    return r[2] > r[0] and r[3] > r[1]


def register(host):
    store = {"info": {}, "events": [], "counters": [], "values": {}}
    lock = threading.Lock()

    def info(name, body):
        with lock:
            i = dict(store["info"])
        host.report(ev="vca_info", object=name)
        return 1, (put_list(i.get("types", []), lambda t: put_string(t.get("id", "")) + put_string(t.get("name", "")))
                   + put_list(i.get("rules", []), put_element) + put_list(i.get("zones", []), put_element)
                   + put_list(i.get("classes", []), put_element))

    def query(name, body):
        try:
            q = read_query(body)
        except (ValueError, struct.error, IndexError):
            return 2, b""
        host.report(ev="vca_query", object=name, **q)
        with lock:
            events = list(store["events"])
        matched = []
        for e in events:
            start = int(e.get("time1", 0))
            end = int(e.get("time2", 0)) or start
            if q["time2"] > 0 and (end < q["time1"] or start > q["time2"]):
                continue
            if q["sources"] and int(e.get("source", 0)) not in q["sources"]:
                continue
            if any(q[key] and e.get(field, "") not in q[key] for key, field in
                   (("rules", "ruleName"), ("zones", "zoneName"), ("types", "type"), ("classes", "className"))):
                continue
            matched.append(e)
        matched.sort(key=lambda e: int(e.get("time1", 0)))
        limit = q["limit"] if q["limit"] > 0 else len(matched)
        return 1, put_list(matched[:limit], put_event) + struct.pack("<B", 1 if len(matched) > limit else 0)

    def get_counters(name, body):
        with lock:
            counters = list(store["counters"])
        host.report(ev="vca_counters", object=name)
        return 1, put_list(counters, put_counter)

    def set_counters(name, body):
        try:
            count, at = take_count(body, 0)
            counters = []
            for _ in range(count):
                c, at = take_counter(body, at)
                counters.append(c)
        except (ValueError, struct.error, IndexError):
            return 2, b""
        with lock:
            store["counters"] = counters
        host.report(ev="vca_counters_set", object=name, config=counters)
        return 1, b""

    def rename(name, body):
        try:
            old, at = take_string(body, 0)
            new, at = take_string(body, at)
        except (ValueError, struct.error, IndexError):
            return 2, b""
        with lock:
            for c in store["counters"]:
                if c.get("name") == old:
                    c["name"] = new
            if old in store["values"]:
                store["values"][new] = store["values"].pop(old)
        host.report(ev="vca_counter_renamed", object=name, oldName=old, newName=new)
        return 1, b""

    def change(name, body):
        try:
            counter, at = take_string(body, 0)
            action, at = take("<i", body, at)
        except (ValueError, struct.error, IndexError):
            return 2, b""
        with lock:
            value = int(store["values"].get(counter, 0))
            value = value + 1 if action == 1 else value - 1 if action == -1 else 0 if action == 2147483647 else value
            store["values"][counter] = value
        host.report(ev="vca_counter_changed", object=name, name=counter, action=action, value=value)
        return 1, b""

    def vca_store(cmd):
        with lock:
            store["info"] = dict(cmd.get("info", {}))
            store["events"] = list(cmd.get("events", []))
            store["counters"] = list(cmd.get("counters", []))
            store["values"] = dict(cmd.get("values", {}))
        def guarded(handler):
            # A fault of the fake is reported, not left to kill the connection's reader.
            def run(name, body):
                try:
                    return handler(name, body)
                except Exception as error:  # noqa: BLE001
                    import traceback
                    host.report(ev="error", cmd="vca", text=traceback.format_exc())
                    return 2, b""
            return run
        for key, handler in (("info_iid", info), ("query_iid", query), ("get_counters_iid", get_counters),
                             ("set_counters_iid", set_counters), ("rename_iid", rename), ("change_iid", change)):
            if cmd.get(key):
                host.request_handlers[cmd[key].lower()] = guarded(handler)
        host.report(ev="ok", cmd="vca_store")

    def post(cmd, event):
        conn = host.server_instance.connection(cmd) if host.server_instance else None
        if conn is None:
            host.report(ev="error", cmd=cmd["cmd"], text="no such socket")
            return
        target = cmd.get("object", "object.vca..kols").encode("utf-16-le")
        body = put_event(event) + put_string(cmd.get("dvrId", "kols"))
        conn.send(1501, bytes.fromhex(cmd["notify_iid"]) + struct.pack("<I", len(target)) + target + body)
        host.report(ev="vca_posted", sock=conn.sid, type=event.get("type", ""), id=int(event.get("id", 0)))
        host.report(ev="ok", cmd=cmd["cmd"])

    def vca_post(cmd):
        event = dict(cmd["event"])
        if int(event.get("time1", 0)) > 0:
            with lock:
                store["events"].append(event)
        post(cmd, event)

    def vca_counter(cmd):
        name = cmd["name"]
        value = int(cmd["value"])
        with lock:
            before = int(store["values"].get(name, 0))
            store["values"][name] = value
            camera = next((int(c.get("camera", 0)) for c in store["counters"] if c.get("name") == name), 0)
        post(cmd, {"id": 0, "source": camera, "time1": int(cmd.get("time", 0)), "time2": int(cmd.get("time", 0)),
                   "type": "counter", "dx": value - before, "speed": value, "ruleName": name})

    def vca_counter_reset(cmd):
        name = cmd["name"]
        with lock:
            reached = int(store["values"].get(name, 0))
            store["values"][name] = 0
            camera = next((int(c.get("camera", 0)) for c in store["counters"] if c.get("name") == name), 0)
        post(cmd, {"id": 0, "source": camera, "time1": int(cmd.get("time", 0)), "time2": int(cmd.get("time", 0)),
                   "type": "counter-reset", "dx": -reached, "speed": reached, "ruleName": name})

    def frames_meta(value):
        camera = int(value.get("camera", 0))
        objects = list(value.get("objects", []))

        def build():
            with lock:
                counters = [(c, int(store["values"].get(c.get("name", ""), 0))) for c in store["counters"]
                            if int(c.get("camera", 0)) == camera and shows_osd(c)]
            return meta_block(objects + [{"metaType": 1, "ruleName": c.get("name", ""), "speed": v,
                                          "rect": c.get("rect", [])} for c, v in counters])
        return build

    host.frame_meta_builders["vca"] = frames_meta
    return {"vca_store": vca_store, "vca_post": vca_post, "vca_counter": vca_counter,
            "vca_counter_reset": vca_counter_reset}
