"""The point-of-sale event store of the fake recorder: "object.pos" over a list of events the test
gives, and the configuration and camera assignments of "object.pos.manager".

Loaded by fakekolsserver.py from this folder. Its command:

  {"cmd": "pos_store", "query_iid": hex, "cashiers_iid": hex, "config_iid": hex, "cams_iid": hex (optional),
   "events": [{"id": n, "posId": n, "groupId": n, "type": n, "time": ms, "name": s, "textOSD": s,
               ...any other field of the event record}],
   "names": [s], "types": [{"supported": b, "isName": b, ...}], "cams": [{"posId": n,
   "info": [[camera, overlay] x 4]}], "cashiers": [{"id": n, "name": s}], "total": n (optional)}
      from now on PosEventQuery is answered from the events: posId, eventTypes, groupId, the
      price range (totalPrice) and the time range (time2 > 0) filter them, name matches with "%"
      and "_"; startAt -1 or 0 starts at the first, n at n + 1; maxEventCount bounds the page; the
      answer's totalCount is the number of matches ("total" replaces it, as a hostile server
      would). Each query is reported as {"ev": "pos_query", "name": s, "startAt": n, "groupId": n,
      "posId": [n], "maxEventCount": n, "minPrice": n, "maxPrice": n, "time2": n}.
      PosCashiersQuery answers the cashiers, PosGetConfig the
      names and types, PosGetCamOverlay the assignments.

The records are written and read here field by field, not through the workstation's code.
"""

import re
import struct


def put_string(text):
    data = str(text).encode("utf-16-le")
    return struct.pack("<i", len(data) // 2) + data


def take_string(data, at):
    count = struct.unpack_from("<i", data, at)[0]
    at += 4
    if count < 0 or at + 2 * count > len(data):
        raise ValueError("string")
    return data[at:at + 2 * count].decode("utf-16-le"), at + 2 * count


def take_list(data, at, fmt, size):
    count = struct.unpack_from("<i", data, at)[0]
    at += 4
    if count < 0 or at + size * count > len(data):
        raise ValueError("list")
    values = [struct.unpack_from(fmt, data, at + i * size)[0] for i in range(count)]
    return values, at + size * count


def read_query(body):
    q = {}
    at = 0
    q["startAt"] = struct.unpack_from("<q", body, at)[0]; at += 8
    q["posId"], at = take_list(body, at, "<q", 8)
    q["groupId"], q["transactionId"] = struct.unpack_from("<qq", body, at); at += 16
    q["transactionList"] = body[at] != 0; at += 1
    q["cashiers"], at = take_list(body, at, "<q", 8)
    q["time1"], q["time2"] = struct.unpack_from("<qq", body, at); at += 16
    q["eventTypes"], at = take_list(body, at, "<i", 4)
    q["minPrice"], q["maxPrice"] = struct.unpack_from("<qq", body, at); at += 16
    q["name"], at = take_string(body, at)
    q["maxEventCount"] = struct.unpack_from("<i", body, at)[0]; at += 4
    return q


def put_event(e):
    def g(key, default=0):
        value = e.get(key, default)
        # JSON numbers may come as floats; the record's integers are written whole.
        return int(value) if isinstance(value, float) else value
    out = struct.pack("<qiqqqqi", g("id"), g("posId"), g("transactionId", -1), g("groupId", -1), g("time"),
                      g("localTime"), g("type"))
    out += put_string(g("name", "")) + put_string(g("code", ""))
    out += struct.pack("<qqqqq", g("quantity"), g("unitPrice"), g("totalPrice"), g("discount"), g("toPay"))
    out += put_string(g("paymentType", ""))
    out += struct.pack("<qqq", g("payment"), g("change"), g("tax"))
    out += put_string(g("cardNo", "")) + struct.pack("<q", g("cashier", -1))
    values = [int(v) for v in list(g("value", [0, 0, 0, 0]))[:4]] + [0] * 4
    out += struct.pack("<qqqq", *values[:4])
    data = list(g("data", ["", "", "", ""]))[:4] + [""] * 4
    out += b"".join(put_string(d) for d in data[:4])
    out += put_string(g("textOSD", "")) + put_string(g("rawData", "")) + put_string(g("cashierName", ""))
    return out


TYPE_FLAGS = ["supported", "isTransaction", "isName", "isCode", "isQuantity", "isUnitPrice", "isTotalPrice",
              "isDiscount", "isToPay", "isPaymentType", "isPayment", "isChange", "isTax", "isCardNo", "isCashier"]


def put_type(t):
    flags = [1 if t.get(k, False) else 0 for k in TYPE_FLAGS]
    flags += [1 if v else 0 for v in (list(t.get("isValue", [])) + [False] * 4)[:4]]
    flags += [1 if v else 0 for v in (list(t.get("isData", [])) + [False] * 4)[:4]]
    return bytes(flags)


def like(text, pattern):
    if not pattern:
        return True
    rx = "".join(".*" if c == "%" else "." if c == "_" else re.escape(c) for c in pattern)
    return re.fullmatch(rx, text, re.S) is not None


def register(host):
    def pos_store(cmd):
        events = list(cmd.get("events", []))
        total = cmd.get("total")

        def query(name, body):
            try:
                q = read_query(body)
            except (ValueError, struct.error, IndexError):
                return 2, b""
            host.report(ev="pos_query", name=q["name"], startAt=q["startAt"], groupId=q["groupId"],
                        posId=q["posId"], maxEventCount=q["maxEventCount"], minPrice=q["minPrice"],
                        maxPrice=q["maxPrice"], time2=q["time2"])
            found = []
            for e in events:
                if q["posId"] and int(e.get("posId", 0)) not in q["posId"]:
                    continue
                if q["eventTypes"] and int(e.get("type", 0)) not in q["eventTypes"]:
                    continue
                if q["groupId"] != -1 and int(e.get("groupId", -1)) != q["groupId"]:
                    continue
                if q["minPrice"] != -1 and e.get("totalPrice", 0) < q["minPrice"]:
                    continue
                if q["maxPrice"] != -1 and e.get("totalPrice", 0) > q["maxPrice"]:
                    continue
                if q["time2"] > 0 and not (q["time1"] <= e.get("time", 0) <= q["time2"]):
                    continue
                if not like(e.get("name", ""), q["name"]):
                    continue
                found.append(e)
            first = 0 if q["startAt"] <= 0 else q["startAt"] + 1
            page = found[first:first + max(0, q["maxEventCount"])]
            body = struct.pack("<i", len(page)) + b"".join(put_event(e) for e in page)
            body += put_string("") + struct.pack("<i", len(found) if total is None else int(total))
            return 1, body

        def cashiers(name, body):
            people = cmd.get("cashiers", [])
            out = struct.pack("<i", len(people))
            for c in people:
                out += struct.pack("<q", c.get("id", 0)) + put_string(c.get("name", ""))
                out += struct.pack("<iq", c.get("posId", 0), c.get("lastLogin", 0))
            return 1, out + put_string("")

        def config(name, body):
            names = cmd.get("names", [])
            out = struct.pack("<i", len(names)) + b"".join(put_string(n) for n in names)
            out += b"".join(put_string("") for _ in range(8))
            types = cmd.get("types", [])
            out += struct.pack("<i", len(types)) + b"".join(put_type(t) for t in types)
            return 1, out

        def cams(name, body):
            entries = cmd.get("cams", [])
            out = struct.pack("<i", len(entries))
            for c in entries:
                out += struct.pack("<i", c.get("posId", 0))
                info = (list(c.get("info", [])) + [[-1, 0]] * 4)[:4]
                out += b"".join(struct.pack("<ii", cam, ov) for cam, ov in info)
            return 1, out

        host.request_handlers[cmd["query_iid"].lower()] = query
        host.request_handlers[cmd["cashiers_iid"].lower()] = cashiers
        host.request_handlers[cmd["config_iid"].lower()] = config
        if cmd.get("cams_iid"):
            host.request_handlers[cmd["cams_iid"].lower()] = cams
        host.report(ev="ok", cmd="pos_store")

    return {"pos_store": pos_store}
