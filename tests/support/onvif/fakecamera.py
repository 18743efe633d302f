#!/usr/bin/python3
"""A fake ONVIF camera for the tests: SOAP 1.2 over HTTP on 127.0.0.1 with a free port.

It prints "READY <port>" once it listens. Every request is recorded; WS-Security UsernameTokens are
verified with hashlib (SHA-1 over the nonce bytes, Created and the password), a bad or missing one
is answered with a SOAP 1.2 "Sender not authorized" fault. An HTTP Digest or Basic challenge mode
counts its challenges. The scenario is data posted as JSON to /_control:

  {"action": "requests"}                       -> the requests received so far
  {"action": "reset"}                          forget requests, answers and counters
  {"action": "login", "user": u, "password": p}   the camera's account (WS-Security and HTTP)
  {"action": "security", "required": b, "exempt": [ops], "window": seconds or 0}
  {"action": "http_auth", "mode": "none" | "digest" | "basic", "always_fail": b}
  {"action": "script", "answers": [answer, ...]}  answers for the next requests, in order
  {"action": "release"}                        lets held answers go
  {"action": "stats"}                          -> {"challenges": n, "requests": n}

An answer is {"kind": k, ...}: "soap" (default: the operation's response, or "body"), "fault12"
("reason", "detail"), "fault11", "nonxml", "empty", "large" ("size" bytes), "status" ("status",
"body"); any answer may carry "hold": true to wait for "release" before it is sent.
"""

import base64
import hashlib
import json
import os
import re
import sys
import threading
import time
import xml.etree.ElementTree as ET
from datetime import datetime, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/"
WSSE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
WSU = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"
DIGEST_TYPE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest"

lock = threading.Lock()
released = threading.Condition(lock)
state = {}


def reset():
    state.update(requests=[], answers=[], challenges=0, user="admin", password="secret",
                 required=True, exempt=["GetSystemDateAndTime"], window=300, nonces=set(),
                 http_mode="none", always_fail=False, releases=0)


reset()


def envelope(body, ns=SOAP12):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<env:Envelope xmlns:env="%s" xmlns:tds="http://www.onvif.org/ver10/device/wsdl" '
            'xmlns:tt="http://www.onvif.org/ver10/schema"><env:Body>%s</env:Body></env:Envelope>'
            % (ns, body)).encode()


def fault12(reason, detail=""):
    detail_xml = "<env:Detail><tt:Text>%s</tt:Text></env:Detail>" % detail if detail else ""
    return envelope('<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode>'
                    '<env:Value>ter:NotAuthorized</env:Value></env:Subcode></env:Code>'
                    '<env:Reason><env:Text xml:lang="en">%s</env:Text></env:Reason>%s</env:Fault>'
                    % (reason, detail_xml))


def operation_of(root):
    body = root.find("{%s}Body" % SOAP12)
    if body is None or len(body) == 0:
        return None, None
    op = body[0]
    ns, _, local = op.tag[1:].partition("}") if op.tag.startswith("{") else ("", "", op.tag)
    return ns, local


def check_security(root):
    """Returns None when the UsernameToken is sound, else the reason."""
    token = root.find("{%s}Header/{%s}Security/{%s}UsernameToken" % (SOAP12, WSSE, WSSE))
    if token is None:
        return "no token"
    user = token.findtext("{%s}Username" % WSSE) or ""
    password = token.find("{%s}Password" % WSSE)
    nonce_text = token.findtext("{%s}Nonce" % WSSE) or ""
    created = token.findtext("{%s}Created" % WSU) or ""
    if password is None or password.get("Type") != DIGEST_TYPE:
        return "no digest"
    try:
        nonce = base64.b64decode(nonce_text, validate=True)
    except ValueError:
        return "bad nonce"
    expected = base64.b64encode(hashlib.sha1(nonce + created.encode() + state["password"].encode()).digest())
    if user != state["user"] or (password.text or "").encode() != expected:
        return "bad digest"
    if state["window"]:
        try:
            when = datetime.strptime(created, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=timezone.utc)
        except ValueError:
            return "bad created"
        if abs(time.time() - when.timestamp()) > state["window"]:
            return "stale"
    if nonce in state["nonces"]:
        return "replayed"
    state["nonces"].add(nonce)
    return None


def http_auth_ok(header):
    mode = state["http_mode"]
    if mode == "none":
        return True
    if state["always_fail"] or not header:
        return False
    if mode == "basic" and header.startswith("Basic "):
        pair = base64.b64decode(header[6:]).decode(errors="replace")
        return pair == "%s:%s" % (state["user"], state["password"])
    if mode == "digest" and header.startswith("Digest "):
        fields = dict(re.findall(r'(\w+)="?([^",]*)"?', header[7:]))
        ha1 = hashlib.md5(("%s:fake:%s" % (state["user"], state["password"])).encode()).hexdigest()
        ha2 = hashlib.md5(("POST:%s" % fields.get("uri", "")).encode()).hexdigest()
        if "qop" in fields:
            text = "%s:%s:%s:%s:%s:%s" % (ha1, fields.get("nonce"), fields.get("nc"), fields.get("cnonce"),
                                           fields.get("qop"), ha2)
        else:
            text = "%s:%s:%s" % (ha1, fields.get("nonce"), ha2)
        return fields.get("username") == state["user"] and fields.get("response") == hashlib.md5(
            text.encode()).hexdigest()
    return False


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="application/soap+xml; charset=utf-8", extra=()):
        self.send_response(status)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        data = self.rfile.read(length)
        if self.path == "/_control":
            return self.control(json.loads(data or b"{}"))
        with lock:
            state["requests"].append({"path": self.path, "headers": dict(self.headers.items()),
                                      "body": data.decode("utf-8", errors="replace")})
            if not http_auth_ok(self.headers.get("Authorization")):
                state["challenges"] += 1
                realm = "fake"
                challenge = ('Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' % (realm, os.urandom(8).hex())
                             if state["http_mode"] == "digest" else 'Basic realm="%s"' % realm)
                return self.send(401, b"", "text/plain", [("WWW-Authenticate", challenge)])
            answer = state["answers"].pop(0) if state["answers"] else {"kind": "soap"}
            if answer.get("hold"):
                seen = state["releases"]
                released.wait_for(lambda: state["releases"] != seen, timeout=60)
            try:
                root = ET.fromstring(data)
            except ET.ParseError:
                return self.send(400, fault12("Not well-formed"))
            ns, op = operation_of(root)
            if state["required"] and op not in state["exempt"] and not answer.get("unsigned"):
                reason = check_security(root)
                if reason:
                    return self.send(400, fault12("Sender not authorized", reason))
        self.answer(answer, ns, op)

    def answer(self, answer, ns, op):
        kind = answer.get("kind", "soap")
        if kind == "soap":
            body = answer.get("body") or '<m:%sResponse xmlns:m="%s"/>' % (op, ns)
            self.send(200, envelope(body))
        elif kind == "fault12":
            self.send(answer.get("status", 500), fault12(answer.get("reason", ""), answer.get("detail", "")))
        elif kind == "fault11":
            self.send(500, envelope('<env:Fault><faultcode>env:Client</faultcode><faultstring>%s</faultstring>'
                                    '</env:Fault>' % answer.get("reason", "old"), SOAP11), "text/xml")
        elif kind == "nonxml":
            self.send(200, b"this is < not xml", "text/plain")
        elif kind == "empty":
            self.send(200, b"")
        elif kind == "large":
            self.send(200, b"<a>" + b"x" * int(answer.get("size", 1)) + b"</a>")
        else:
            self.send(int(answer.get("status", 200)), answer.get("body", "").encode())

    def control(self, command):
        action = command.get("action")
        reply = {}
        with lock:
            if action == "requests":
                reply = {"requests": state["requests"]}
            elif action == "reset":
                reset()
            elif action == "login":
                state["user"], state["password"] = command["user"], command["password"]
            elif action == "security":
                for key in ("required", "exempt", "window"):
                    if key in command:
                        state[key] = command[key]
            elif action == "http_auth":
                state["http_mode"] = command.get("mode", "none")
                state["always_fail"] = bool(command.get("always_fail"))
            elif action == "script":
                state["answers"].extend(command.get("answers", []))
            elif action == "release":
                state["releases"] += 1
                released.notify_all()
            elif action == "stats":
                reply = {"challenges": state["challenges"], "requests": len(state["requests"])}
        self.send(200, json.dumps(reply).encode(), "application/json")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("READY %d" % server.server_address[1], flush=True)
    # The test closes our stdin when it is done; that ends the camera even if the test dies.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
