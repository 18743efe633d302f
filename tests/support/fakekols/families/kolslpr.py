"""The plate-recognition store of the fake recorder: "object.lpr" over a list of plate events the
test gives, with the pictures of each made by ImageMagick's convert.

Loaded by fakekolsserver.py from this folder. Its commands:

  {"cmd": "lpr_store", "query_iid": hex, "query_ex_iid": hex, "details_iid": hex,
   "events": [{"id": n, "time": ms, "time2": ms, "licenceNo": s, "source": n, "direction": n,
               "owner": n, "status": n, "plate": "#rrggbb", "shots": ["#rrggbb", ...]}],
   "pictures": bool (default true), "total": n (optional), "fail_from": n (optional),
   "hold_from": n (optional),
   "generate": {"count": n, "id": n, "time": ms, "step": ms, "prefix": s, "source": n, "direction": n,
                "plate": "#rrggbb", "shots": [...]} (optional)}
      replaces the store. "generate" appends count events (at most 1,000,000) after the given ones,
      made here: ids and times from "id" and "time" on by 1 and "step", numbers prefix + a six-digit
      index, the other fields as given, so that a store of many plates costs no command of that size.
      LprQuery is answered from it: the time range (time2 > 0), the plate ("%" any string, "_" one character, else a fragment), direction, sources, notLeft (an entrance with no
      later exit of the same plate), newest first with sortDesc, at most limit events (overflow when
      more matched), the plate picture with plateImg and the snapshots with screenshots.
      LprQueryEx pages the same matches, oldest first: startAt -1 starts at the first, n at n + 1;
      maxEventCount bounds the page; totalCount is the number of matches ("total" replaces it, as a
      hostile server would); a page whose startAt is at least "fail_from" gets status 2, one at least
      "hold_from" is reported but never answered (a recorder that fails, or stalls, from a page on). LprGetDetails answers the pictures of the event of that time, plate and
      camera (none when "pictures" is false, or for an unknown event). Each request is reported: {"ev":
      "lpr_query", ...the request's fields}, {"ev": "lpr_query_ex", ...}, {"ev": "lpr_details", "time":
      ms, "licenceNo": s, "source": n}.
  {"cmd": "lpr_post", "sock": n, "notify_iid": hex, "event": {...as above}, "object": name}
      adds the event to the store and posts it as LprEventNotify of the server's object ("object.lpr..kols"
      unless given) on that event socket, with its plate picture; reported as {"ev": "lpr_posted"}.

Plate pictures are 120 x 30, snapshots 320 x 240, one colour each, JPEG. The records are written and
read here field by field, not through the workstation's code.
"""

import re
import struct
import subprocess
import threading


def put_string(text):
    data = str(text).encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def put_bytes(data):
    return struct.pack("<i", len(data)) + data


def take_string(data, at):
    count = struct.unpack_from("<i", data, at)[0]
    at += 4
    if count < 0 or at + 2 * count > len(data):
        raise ValueError("string")
    return data[at:at + 2 * count].decode("utf-16-le"), at + 2 * count


def take_list(data, at):
    count = struct.unpack_from("<i", data, at)[0]
    at += 4
    if count < 0 or at + 4 * count > len(data):
        raise ValueError("list")
    return [struct.unpack_from("<i", data, at + 4 * i)[0] for i in range(count)], at + 4 * count


def take(fmt, data, at):
    return struct.unpack_from(fmt, data, at)[0], at + struct.calcsize(fmt)


def take_bool(data, at):
    if at >= len(data):
        raise ValueError("bool")
    return data[at] != 0, at + 1


def read_conditions(q, body, at):
    for key in ("time1", "time2", "arriveTime1", "arriveTime2"):
        q[key], at = take("<q", body, at)
    q["licenceNo"], at = take_string(body, at)
    q["fuzzyMatch"], at = take_bool(body, at)
    q["direction"], at = take("<i", body, at)
    q["sources"], at = take_list(body, at)
    q["regions"], at = take_list(body, at)
    q["owner"], at = take("<q", body, at)
    q["status"], at = take("<i", body, at)
    q["notLeft"], at = take_bool(body, at)
    q["stayedLongerThan"], at = take("<i", body, at)
    return at


def read_query(body):
    q = {}
    at = read_conditions(q, body, 0)
    q["limit"], at = take("<i", body, at)
    q["plateImg"], at = take_bool(body, at)
    q["screenshots"], at = take_bool(body, at)
    q["sortDesc"], at = take_bool(body, at)
    return q


def read_query_ex(body):
    q = {}
    q["startAt"], at = take("<q", body, 0)
    q["maxEventCount"], at = take("<i", body, at)
    at = read_conditions(q, body, at)
    q["plateImg"], at = take_bool(body, at)
    q["screenshots"], at = take_bool(body, at)
    return q


pictures_made = {}
pictures_lock = threading.Lock()


def picture(colour, width, height):
    key = (colour, width, height)
    with pictures_lock:
        if key not in pictures_made:
            made = subprocess.run(["convert", "-size", "%dx%d" % (width, height), "xc:" + colour, "-quality", "95",
                                   "jpeg:-"], stdout=subprocess.PIPE, check=True)
            pictures_made[key] = made.stdout
        return pictures_made[key]


def plate_of(e, with_pictures):
    return picture(e["plate"], 120, 30) if with_pictures and e.get("plate") else b""


def shots_of(e, with_pictures):
    return [picture(c, 320, 240) for c in e.get("shots", [])] if with_pictures else []


def put_event(e, plate=b"", shots=()):
    def g(key, default=0):
        value = e.get(key, default)
        return int(value) if isinstance(value, float) else value
    out = struct.pack("<qqqq", g("id"), g("time"), g("localTime", g("time")), g("time2"))
    out += put_string(g("licenceNo", ""))
    out += struct.pack("<iii", g("source"), g("direction"), g("regionId"))
    out += put_string(g("regionName", "")) + put_bytes(plate)
    out += struct.pack("<i", len(shots)) + b"".join(put_bytes(s) for s in shots)
    out += struct.pack("<qi", g("owner"), g("status")) + put_string(g("exData", ""))
    return out


def matches(text, pattern):
    if not pattern:
        return True
    if "%" not in pattern and "_" not in pattern:
        return pattern.upper() in text.upper()
    rx = "".join(".*" if c == "%" else "." if c == "_" else re.escape(c) for c in pattern)
    return re.fullmatch(rx, text, re.S | re.I) is not None


MAX_GENERATED = 1000000


def generated(spec):
    count = max(0, min(int(spec.get("count", 0)), MAX_GENERATED))
    first_id, first_time, step = int(spec.get("id", 1)), int(spec.get("time", 0)), int(spec.get("step", 1000))
    prefix = str(spec.get("prefix", ""))[:16]
    common = {"source": int(spec.get("source", 0)), "direction": int(spec.get("direction", 0)),
              "plate": str(spec.get("plate", ""))[:16], "shots": [str(c)[:16] for c in spec.get("shots", [])[:4]]}
    return [dict(common, id=first_id + i, time=first_time + i * step, licenceNo="%s%06d" % (prefix, i))
            for i in range(count)]


def register(host):
    store = {"events": [], "pictures": True, "total": None, "fail_from": None, "hold_from": None, "version": 0}
    lock = threading.Lock()
    # The matches of the last conditions asked for: an export's walk asks the same conditions for
    # every page of a large store.
    last_found = {}

    def found(q):
        key = tuple(repr(q.get(k)) for k in ("time1", "time2", "licenceNo", "direction", "sources", "notLeft"))
        with lock:
            if last_found.get("version") == store["version"] and last_found.get("key") == key:
                return last_found["events"]
            version = store["version"]
            events = list(store["events"])
        out = []
        for e in events:
            t = int(e.get("time", 0))
            if q["time2"] > 0 and not (q["time1"] <= t <= q["time2"]):
                continue
            if not matches(e.get("licenceNo", ""), q["licenceNo"]):
                continue
            if q["direction"] and int(e.get("direction", 0)) != q["direction"]:
                continue
            if q["sources"] and int(e.get("source", 0)) not in q["sources"]:
                continue
            if q["notLeft"]:
                if int(e.get("direction", 0)) != 1:
                    continue
                if any(o.get("licenceNo") == e.get("licenceNo") and int(o.get("direction", 0)) == 2
                       and int(o.get("time", 0)) > t for o in events):
                    continue
            out.append(e)
        out.sort(key=lambda e: int(e.get("time", 0)))
        with lock:
            last_found.update(version=version, key=key, events=out)
        return out

    def query(name, body):
        try:
            q = read_query(body)
        except (ValueError, struct.error, IndexError):
            return 2, b""
        host.report(ev="lpr_query", object=name, **q)
        # A copy: the matches are kept for the next query.
        matched = list(found(q))
        if q["sortDesc"]:
            matched.reverse()
        limit = q["limit"] if q["limit"] > 0 else len(matched)
        page = matched[:limit]
        pics = store["pictures"]
        out = struct.pack("<i", len(page))
        out += b"".join(put_event(e, plate_of(e, pics and q["plateImg"]), shots_of(e, pics and q["screenshots"]))
                        for e in page)
        return 1, out + struct.pack("<B", 1 if len(matched) > limit else 0)

    def query_ex(name, body):
        try:
            q = read_query_ex(body)
        except (ValueError, struct.error, IndexError):
            return 2, b""
        host.report(ev="lpr_query_ex", object=name, **q)
        if store["hold_from"] is not None and q["startAt"] >= store["hold_from"]:
            return None, b""
        if store["fail_from"] is not None and q["startAt"] >= store["fail_from"]:
            return 2, b""
        matched = found(q)
        first = max(0, q["startAt"] + 1)
        page = matched[first:first + max(0, q["maxEventCount"])]
        pics = store["pictures"]
        out = struct.pack("<i", len(page))
        out += b"".join(put_event(e, plate_of(e, pics and q["plateImg"]), shots_of(e, pics and q["screenshots"]))
                        for e in page)
        total = len(matched) if store["total"] is None else int(store["total"])
        return 1, out + struct.pack("<i", total)

    def details(name, body):
        try:
            t, at = take("<q", body, 0)
            plate, at = take_string(body, at)
            source, at = take("<i", body, at)
        except (ValueError, struct.error, IndexError):
            return 2, b""
        host.report(ev="lpr_details", object=name, time=t, licenceNo=plate, source=source)
        with lock:
            hit = [e for e in store["events"] if int(e.get("time", 0)) == t and e.get("licenceNo") == plate
                   and int(e.get("source", 0)) == source]
        pics = store["pictures"] and bool(hit)
        shots = shots_of(hit[0], pics) if hit else []
        return 1, put_bytes(plate_of(hit[0], pics) if hit else b"") + struct.pack("<i", len(shots)) + b"".join(
            put_bytes(s) for s in shots)

    def lpr_store(cmd):
        with lock:
            store["events"] = list(cmd.get("events", [])) + generated(cmd.get("generate") or {})
            store["version"] += 1
            store["pictures"] = bool(cmd.get("pictures", True))
            store["total"] = cmd.get("total")
            store["fail_from"] = cmd.get("fail_from")
            store["hold_from"] = cmd.get("hold_from")
        host.request_handlers[cmd["query_iid"].lower()] = query
        host.request_handlers[cmd["query_ex_iid"].lower()] = query_ex
        host.request_handlers[cmd["details_iid"].lower()] = details
        host.report(ev="ok", cmd="lpr_store")

    def lpr_post(cmd):
        e = dict(cmd["event"])
        with lock:
            store["events"].append(e)
            store["version"] += 1
        conn = host.server_instance.connection(cmd) if host.server_instance else None
        if conn is None:
            host.report(ev="error", cmd="lpr_post", text="no such socket")
            return
        target = cmd.get("object", "object.lpr..kols").encode("utf-16-le")
        body = put_event(e, plate_of(e, store["pictures"])) + put_string(cmd.get("dvrId", "kols"))
        conn.send(1501, bytes.fromhex(cmd["notify_iid"]) + struct.pack("<I", len(target)) + target + body)
        host.report(ev="lpr_posted", sock=conn.sid, licenceNo=e.get("licenceNo", ""))
        host.report(ev="ok", cmd="lpr_post")

    return {"lpr_store": lpr_store, "lpr_post": lpr_post}
