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
  {"action": "http_auth", "mode": "none" | "digest" | "basic", "always_fail": b, "stale": b}
                                               ("stale": every Digest challenge says stale=true)
  {"action": "script", "answers": [answer, ...]}  answers for the next requests, in order
  {"action": "release"}                        lets held answers go
  {"action": "stats"}                          -> {"challenges": n, "requests": n, "streamed": n}

  {"action": "device", ...}                    the camera's own model (below); keys given replace
                                               those held

With a model, operations the model knows are answered from it unless a scripted answer is queued:
"video_sources" [token], "audio_sources" [{"token", "channels"}], "profiles" [{"token", "name",
"video_source", "video_config", "encoder", "audio_source", "audio_config", "audio_encoder",
"audio_output", "audio_decoder", "ptz", "uri"}] ("uri" a path on the RTSP server, or a whole URL;
"{rtsp}" and "{http}" stand for the ports), "encoders" {token: {"name", "encoding", "width", "height",
"quality", "rate", "interval", "bitrate", "multicast", "port", "ttl", "timeout"}}, "audio_encoders"
{token: {...}}, "refuse_encoder" (SetVideo/AudioEncoderConfiguration answered with a fault),
"system_log" text, "imaging" {source token: {"options": {"Brightness": [min, max], ...}, "settings":
{"Brightness": v, ...}, "absolute": [min, max], "continuous": [min, max], "focus": v}}, "ptz_nodes"
{token: {"pan", "tilt", "zoom": [min, max], "relative", "absolute", "absolute_zoom", "home",
"fixed_home", "fov" (bools), "max_presets", "max_tours", "aux" [text], "tour_ops" [text]}},
"presets" and "tours" {profile: [[token, name], ...]} (SetPreset appends "T<n>", RemovePreset drops its token), "inputs" [token], "relays" [{"token", "mode",
"delay", "idle"} (no "mode": no Properties)], "refuse_relay" (SetRelayOutputState and
SetRelayOutputSettings answered with a fault), "serial_ports" [{"token", "type", "baud", "parity",
"chars", "stop", "bauds", "parities", "lengths", "stops"}], "serial_answer" {"string" or "binary"}, "events" (a pull point: CreatePullPointSubscription
answers an address of its own and a reference parameter, nested "deep_reference" levels deep and
holding "reference_filler" characters of text when given; PullMessages hands out what
{"action": "notify", "messages": [{"topic", "source": [[name, value]], "data": [...], "key": [...],
"utc"}]} queued, at once), "refuse_subscriptions" n (that many SubscribeCreationFailedFaults),
"fail_pulls" n (that many pulls answered with a fault), "pull_limit" [limit, timeout] (the next pull
answered with a PullMessagesFaultResponse), "clock" (GetSystemDateAndTime: {"utc":
"YYYY-MM-DDTHH:MM:SSZ", "tz", "dst"}), "info" {"manufacturer", "model", "firmware", "model_repeat" n
(the model's text n times over, as a camera whose model is megabytes long)},
"capabilities" {service: address or "" or absent, "recording", "search" and "replay" under Extension;
"{http}" stands for the port}, "recordings" [{"token", "source_id", "name", "description", "status",
"from", "to"}] (the search and replay services: FindRecordings answers "search_token", each
GetRecordingSearchResults the next of "search_pages" [{"state", "recordings"}], the last one again,
or all recordings "Completed"; GetReplayUri "replay_uris" {token: uri} or the RTSP "/replay"), "protocols"
[[name, enabled, port]], "interfaces" {"token", "link_local"}, "reboot_needed" (the answer to
SetNetworkInterfaces asks for a reboot), "refuse_address" (SetNetworkInterfaces answered with a fault).
"--rtsp" starts GStreamer's RTSP server in this process (READY then names both
ports): /h264 (H.264 and PCMU), /second (H.264 only) and, with --record=FILE, /backchannel (H.264
and an ONVIF PCMU back channel written to FILE) and /replay (an edge recording: H.264 that seeks to
a clock Range, with ONVIF replay support). The SETUP and PLAY requests of every mount are recorded:
  {"action": "rtsp"} -> {"rtsp": [{"method", "path", "require", "rate_control", "frames", "immediate",
      "range"}]} (a header the request lacks is null).

An answer is {"kind": k, ...}: "soap" (default: the operation's response, or "body"), "fault12"
("reason", "detail"), "fault11", "nonxml", "empty", "large" ("size" bytes), "status" ("status",
"body"), "deep" (an envelope whose Body nests "depth" elements), "wide" (device information whose
Model carries "attributes" attributes), "endless" (a body without a length that goes on until the
client closes, or with "bytes": n stops after n bytes and holds the connection open, unended, until
the client closes; "stats" counts its bytes as "streamed"); any answer may carry "hold": true
to wait for "release" before it is sent, and "op": an operation's name, so that only a request of
that operation takes it (others pass it by, in the order they come).
With --discovery it also answers WS-Discovery Probes on UDP: on 127.0.0.1 with a free port, printed
as "DISCOVERY <port>" before READY, or with --discovery=multicast on port 3702 in 239.255.255.250.
Every Probe is checked and recorded; each answer is a ProbeMatch that relates to its MessageID:
  {"action": "discovery", "matches": [{"xaddrs": text, "scopes": text}], "repeat": n}
      the answers to every probe, each sent n times (1; 0 stays silent). "{http}" stands for the port;
      a match's "relates_to" replaces the probe's MessageID in its RelatesTo.
  {"action": "probes"}                         -> {"probes": [{"message_id", "problems": [...]}]}
"""

import base64
import hashlib
import json
import os
import re
import socket
import sys
import threading
import uuid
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
                 http_mode="none", always_fail=False, stale=False, releases=0, device={}, notifications=[], subscriptions=0,
                 rtsp=[], streamed=0)


ports = {"http": 0, "rtsp": 0}
TT = "http://www.onvif.org/ver10/schema"


def text_of(root, local):
    """The text of the first element of that local name in the request, or ""."""
    for element in root.iter():
        if element.tag.rpartition("}")[2] == local:
            return (element.text or "").strip()
    return ""


def esc(value):
    return str(value).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def video_encoder_xml(tag, token, e):
    return ('<%s token="%s"><tt:Name>%s</tt:Name><tt:Encoding>%s</tt:Encoding><tt:Resolution><tt:Width>%s'
            '</tt:Width><tt:Height>%s</tt:Height></tt:Resolution><tt:Quality>%s</tt:Quality><tt:RateControl>'
            '<tt:FrameRateLimit>%s</tt:FrameRateLimit><tt:EncodingInterval>%s</tt:EncodingInterval>'
            '<tt:BitrateLimit>%s</tt:BitrateLimit></tt:RateControl><tt:Multicast><tt:Address><tt:Type>IPv4'
            '</tt:Type><tt:IPv4Address>%s</tt:IPv4Address></tt:Address><tt:Port>%s</tt:Port><tt:TTL>%s</tt:TTL>'
            '<tt:AutoStart>false</tt:AutoStart></tt:Multicast><tt:SessionTimeout>%s</tt:SessionTimeout></%s>'
            % (tag, esc(token), esc(e.get("name", token)), esc(e.get("encoding", "H264")), e.get("width", 320),
               e.get("height", 240), e.get("quality", 5), e.get("rate", 25), e.get("interval", 1),
               e.get("bitrate", 1024), esc(e.get("multicast", "0.0.0.0")), e.get("port", 0), e.get("ttl", 1),
               esc(e.get("timeout", "PT60S")), tag))


def audio_encoder_xml(tag, token, e):
    return ('<%s token="%s"><tt:Name>%s</tt:Name><tt:Encoding>%s</tt:Encoding><tt:Bitrate>%s</tt:Bitrate>'
            '<tt:SampleRate>%s</tt:SampleRate><tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>'
            '%s</tt:IPv4Address></tt:Address><tt:Port>%s</tt:Port><tt:TTL>%s</tt:TTL><tt:AutoStart>false'
            '</tt:AutoStart></tt:Multicast><tt:SessionTimeout>%s</tt:SessionTimeout></%s>'
            % (tag, esc(token), esc(e.get("name", token)), esc(e.get("encoding", "G711")), e.get("bitrate", 64),
               e.get("sample_rate", 8), esc(e.get("multicast", "0.0.0.0")), e.get("port", 0), e.get("ttl", 1),
               esc(e.get("timeout", "PT60S")), tag))


def profile_xml(p, d):
    parts = ['<trt:Profiles token="%s" fixed="true"><tt:Name>%s</tt:Name>' % (esc(p["token"]), esc(p.get("name", p["token"])))]
    if p.get("video_source"):
        parts.append('<tt:VideoSourceConfiguration token="%s"><tt:Name>v</tt:Name><tt:UseCount>1</tt:UseCount>'
                     '<tt:SourceToken>%s</tt:SourceToken></tt:VideoSourceConfiguration>'
                     % (esc(p.get("video_config", "VSC_" + p["video_source"])), esc(p["video_source"])))
    if p.get("audio_source"):
        parts.append('<tt:AudioSourceConfiguration token="%s"><tt:Name>a</tt:Name><tt:UseCount>1</tt:UseCount>'
                     '<tt:SourceToken>%s</tt:SourceToken></tt:AudioSourceConfiguration>'
                     % (esc(p.get("audio_config", "ASC_" + p["audio_source"])), esc(p["audio_source"])))
    if p.get("encoder"):
        parts.append(video_encoder_xml("tt:VideoEncoderConfiguration", p["encoder"],
                                       d.get("encoders", {}).get(p["encoder"], {})))
    if p.get("audio_encoder"):
        parts.append(audio_encoder_xml("tt:AudioEncoderConfiguration", p["audio_encoder"],
                                       d.get("audio_encoders", {}).get(p["audio_encoder"], {})))
    if p.get("ptz"):
        n = d.get("ptz_nodes", {}).get(p["ptz"], {})
        spaces = ""
        if n.get("absolute"):
            spaces += "<tt:DefaultAbsolutePantTiltPositionSpace>http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace</tt:DefaultAbsolutePantTiltPositionSpace>"
        if n.get("absolute_zoom"):
            spaces += "<tt:DefaultAbsoluteZoomPositionSpace>http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace</tt:DefaultAbsoluteZoomPositionSpace>"
        if n.get("relative"):
            spaces += "<tt:DefaultRelativePanTiltTranslationSpace>http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationGenericSpace</tt:DefaultRelativePanTiltTranslationSpace>"
        pan, tilt, zoom = n.get("pan", [0, 0]), n.get("tilt", [0, 0]), n.get("zoom", [0, 0])
        parts.append('<tt:PTZConfiguration token="PC_%s"><tt:Name>p</tt:Name><tt:NodeToken>%s</tt:NodeToken>%s'
                     '<tt:DefaultPTZSpeed><tt:PanTilt x="0.5" y="0.25"/><tt:Zoom x="1"/></tt:DefaultPTZSpeed>'
                     '<tt:PanTiltLimits><tt:Range><tt:URI>x</tt:URI><tt:XRange><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max>'
                     '</tt:XRange><tt:YRange><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max></tt:YRange></tt:Range></tt:PanTiltLimits>'
                     '<tt:ZoomLimits><tt:Range><tt:URI>z</tt:URI><tt:XRange><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max>'
                     '</tt:XRange></tt:Range></tt:ZoomLimits></tt:PTZConfiguration>'
                     % (esc(p["ptz"]), esc(p["ptz"]), spaces, pan[0], pan[1], tilt[0], tilt[1], zoom[0], zoom[1]))
    if p.get("audio_output") or p.get("audio_decoder"):
        parts.append("<tt:Extension>")
        if p.get("audio_output"):
            parts.append('<tt:AudioOutputConfiguration token="%s"><tt:Name>o</tt:Name></tt:AudioOutputConfiguration>'
                         % esc(p["audio_output"]))
        if p.get("audio_decoder"):
            parts.append('<tt:AudioDecoderConfiguration token="%s"><tt:Name>d</tt:Name></tt:AudioDecoderConfiguration>'
                         % esc(p["audio_decoder"]))
        parts.append("</tt:Extension>")
    parts.append("</trt:Profiles>")
    return "".join(parts)


def stream_uri(p):
    uri = p.get("uri", "/h264")
    if "://" not in uri:
        uri = "rtsp://127.0.0.1:{rtsp}" + uri
    return uri.replace("{rtsp}", str(ports["rtsp"])).replace("{http}", str(ports["http"]))


def recording_xml(r):
    """One RecordingInformation: a video track from "from" to "to" (ISO texts), and an audio track
    that starts earlier, which the reader must not take for the video's."""
    return ('<tt:RecordingInformation><tt:RecordingToken>%s</tt:RecordingToken><tt:Source><tt:SourceId>%s'
            '</tt:SourceId><tt:Name>%s</tt:Name><tt:Location>here</tt:Location><tt:Description>%s</tt:Description>'
            '<tt:Address>x</tt:Address></tt:Source><tt:EarliestRecording>%s</tt:EarliestRecording>'
            '<tt:LatestRecording>%s</tt:LatestRecording><tt:Content>c</tt:Content>'
            '<tt:Track><tt:TrackToken>a</tt:TrackToken><tt:TrackType>Audio</tt:TrackType><tt:Description/>'
            '<tt:DataFrom>2000-01-01T00:00:00Z</tt:DataFrom><tt:DataTo>%s</tt:DataTo></tt:Track>'
            '<tt:Track><tt:TrackToken>v</tt:TrackToken><tt:TrackType>Video</tt:TrackType><tt:Description/>'
            '<tt:DataFrom>%s</tt:DataFrom><tt:DataTo>%s</tt:DataTo></tt:Track>'
            '<tt:RecordingStatus>%s</tt:RecordingStatus></tt:RecordingInformation>'
            % (esc(r.get("token", "")), esc(r.get("source_id", "")), esc(r.get("name", "")),
               esc(r.get("description", "")), esc(r.get("from", "")), esc(r.get("to", "")), esc(r.get("to", "")),
               esc(r.get("from", "")), esc(r.get("to", "")), esc(r.get("status", "Recording"))))


def model_answer(root, op):
    """The model's answer body to an operation, a ("fault", reason) pair, or None when it has none."""
    d = state["device"]
    if not d:
        return None
    profiles = {p["token"]: p for p in d.get("profiles", [])}
    trt = 'xmlns:trt="http://www.onvif.org/ver10/media/wsdl"'
    if op == "GetVideoSources":
        return '<trt:GetVideoSourcesResponse %s>%s</trt:GetVideoSourcesResponse>' % (trt, "".join(
            '<trt:VideoSources token="%s"><tt:Framerate>25</tt:Framerate><tt:Resolution><tt:Width>320</tt:Width>'
            '<tt:Height>240</tt:Height></tt:Resolution></trt:VideoSources>' % esc(t) for t in d.get("video_sources", [])))
    if op == "GetAudioSources":
        return '<trt:GetAudioSourcesResponse %s>%s</trt:GetAudioSourcesResponse>' % (trt, "".join(
            '<trt:AudioSources token="%s"><tt:Channels>%s</tt:Channels></trt:AudioSources>'
            % (esc(a["token"]), a.get("channels", 1)) for a in d.get("audio_sources", [])))
    if op == "GetProfiles":
        return '<trt:GetProfilesResponse %s>%s</trt:GetProfilesResponse>' % (
            trt, "".join(profile_xml(p, d) for p in d.get("profiles", [])))
    if op == "GetStreamUri":
        p = profiles.get(text_of(root, "ProfileToken"))
        if p is None:
            return ("fault", "No such profile")
        return ('<trt:GetStreamUriResponse %s><trt:MediaUri><tt:Uri>%s</tt:Uri><tt:InvalidAfterConnect>false'
                '</tt:InvalidAfterConnect></trt:MediaUri></trt:GetStreamUriResponse>' % (trt, esc(stream_uri(p))))
    if op == "GetSnapshotUri":
        token = text_of(root, "ProfileToken")
        return ('<trt:GetSnapshotUriResponse %s><trt:MediaUri><tt:Uri>http://127.0.0.1:%d/snapshot/%s</tt:Uri>'
                '</trt:MediaUri></trt:GetSnapshotUriResponse>' % (trt, ports["http"], esc(token)))
    if op in ("GetVideoEncoderConfiguration", "GetAudioEncoderConfiguration"):
        token = text_of(root, "ConfigurationToken")
        video = op.startswith("GetVideo")
        table = d.get("encoders" if video else "audio_encoders", {})
        if token not in table:
            return ("fault", "No such configuration")
        xml = (video_encoder_xml if video else audio_encoder_xml)("trt:Configuration", token, table[token])
        return '<trt:%sResponse %s>%s</trt:%sResponse>' % (op, trt, xml, op)
    if op in ("SetVideoEncoderConfiguration", "SetAudioEncoderConfiguration"):
        if d.get("refuse_encoder"):
            return ("fault", "Configuration refused")
        video = op.startswith("SetVideo")
        config = next((e for e in root.iter() if e.tag.rpartition("}")[2] == "Configuration"), None)
        if config is not None:
            token = config.get("token", "")
            table = d.setdefault("encoders" if video else "audio_encoders", {})
            entry = table.setdefault(token, {})
            for key, local in (("name", "Name"), ("encoding", "Encoding"), ("width", "Width"), ("height", "Height"),
                               ("quality", "Quality"), ("rate", "FrameRateLimit"), ("interval", "EncodingInterval"),
                               ("bitrate", "BitrateLimit" if video else "Bitrate"), ("sample_rate", "SampleRate"),
                               ("multicast", "IPv4Address"), ("port", "Port"), ("ttl", "TTL"), ("timeout", "SessionTimeout")):
                value = text_of(config, local)
                if value:
                    entry[key] = value
        return '<trt:%sResponse %s/>' % (op, trt)
    timg = 'xmlns:timg="http://www.onvif.org/ver20/imaging/wsdl"'
    tptz = 'xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl"'
    imaging = d.get("imaging", {}).get(text_of(root, "VideoSourceToken"))
    if op == "GetOptions" and imaging is not None:
        return '<timg:GetOptionsResponse %s><timg:ImagingOptions>%s</timg:ImagingOptions></timg:GetOptionsResponse>' % (
            timg, "".join('<tt:%s><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max></tt:%s>' % (k, v[0], v[1], k)
                          for k, v in imaging.get("options", {}).items()))
    if op == "GetImagingSettings" and imaging is not None:
        return ('<timg:GetImagingSettingsResponse %s><timg:ImagingSettings>%s</timg:ImagingSettings>'
                '</timg:GetImagingSettingsResponse>' % (timg, "".join(
                    '<tt:%s>%s</tt:%s>' % (k, v, k) for k, v in imaging.get("settings", {}).items())))
    if op == "SetImagingSettings" and imaging is not None:
        settings = imaging.setdefault("settings", {})
        for key in ("Brightness", "ColorSaturation", "Contrast", "Sharpness"):
            value = next((e.text for e in root.iter() if e.tag.rpartition("}")[2] == key and e.text), None)
            if value is not None:
                settings[key] = value
        return '<timg:SetImagingSettingsResponse %s/>' % timg
    if op == "GetMoveOptions" and imaging is not None:
        parts = ""
        if "absolute" in imaging:
            parts += "<tt:Absolute><tt:Position><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max></tt:Position></tt:Absolute>" % tuple(imaging["absolute"])
        if "continuous" in imaging:
            parts += "<tt:Continuous><tt:Speed><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max></tt:Speed></tt:Continuous>" % tuple(imaging["continuous"])
        return '<timg:GetMoveOptionsResponse %s><timg:MoveOptions>%s</timg:MoveOptions></timg:GetMoveOptionsResponse>' % (timg, parts)
    if op == "GetStatus" and imaging is not None:
        return ('<timg:GetStatusResponse %s><timg:Status><tt:FocusStatus20><tt:Position>%s</tt:Position>'
                '</tt:FocusStatus20></timg:Status></timg:GetStatusResponse>' % (timg, imaging.get("focus", 0)))
    if op == "GetNode":
        n = d.get("ptz_nodes", {}).get(text_of(root, "NodeToken"))
        if n is None:
            return ("fault", "No such node")
        tours = ""
        if n.get("max_tours"):
            tours = ("<tt:Extension><tt:SupportedPresetTour><tt:MaximumNumberOfPresetTours>%d</tt:MaximumNumberOfPresetTours>%s"
                     "</tt:SupportedPresetTour></tt:Extension>" % (n["max_tours"], "".join(
                         "<tt:PTZPresetTourOperation>%s</tt:PTZPresetTourOperation>" % esc(o) for o in n.get("tour_ops", []))))
        fov = ("<tt:RelativePanTiltTranslationSpace><tt:URI>http://www.onvif.org/ver10/tptz/PanTiltSpaces/TranslationSpaceFov"
               "</tt:URI></tt:RelativePanTiltTranslationSpace>" if n.get("fov") else "")
        return (('<tptz:GetNodeResponse %s><tptz:PTZNode token="%s"><tt:SupportedPTZSpaces>%s</tt:SupportedPTZSpaces>'
                '<tt:MaximumNumberOfPresets>%d</tt:MaximumNumberOfPresets><tt:HomeSupported>%s</tt:HomeSupported>%s%s'
                '</tptz:PTZNode></tptz:GetNodeResponse>' % (
                    tptz, esc(text_of(root, "NodeToken")), fov, n.get("max_presets", 0),
                    "true" if n.get("home") else "false",
                    "".join("<tt:AuxiliaryCommands>%s</tt:AuxiliaryCommands>" % esc(a) for a in n.get("aux", [])), tours))
                .replace("</tt:HomeSupported>", "</tt:HomeSupported><tt:FixedHomePosition>%s</tt:FixedHomePosition>"
                         % ("true" if n.get("fixed_home") else "false")))
    if op in ("GetPresets", "GetPresetTours"):
        presets = op == "GetPresets"
        entries = d.get("presets" if presets else "tours", {}).get(text_of(root, "ProfileToken"), [])
        item = "Preset" if presets else "PresetTour"
        return '<tptz:%sResponse %s>%s</tptz:%sResponse>' % (op, tptz, "".join(
            '<tptz:%s token="%s"><tt:Name>%s</tt:Name></tptz:%s>' % (item, esc(t), esc(n), item) for t, n in entries), op)
    if op == "SetPreset":
        entries = d.setdefault("presets", {}).setdefault(text_of(root, "ProfileToken"), [])
        n = len(entries) + 1
        while any(e[0] == "T%d" % n for e in entries):
            n += 1
        entries.append(["T%d" % n, text_of(root, "PresetName")])
        return '<tptz:SetPresetResponse %s><tptz:PresetToken>%s</tptz:PresetToken></tptz:SetPresetResponse>' % (tptz, entries[-1][0])
    if op == "RemovePreset":
        entries = d.get("presets", {}).get(text_of(root, "ProfileToken"), [])
        entries[:] = [e for e in entries if e[0] != text_of(root, "PresetToken")]
        return '<tptz:RemovePresetResponse %s/>' % tptz
    if op == "GetSystemDateAndTime" and "clock" in d:
        c = d["clock"]
        when = datetime.strptime(c["utc"], "%Y-%m-%dT%H:%M:%SZ")
        return ('<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>'
                '<tt:DaylightSavings>%s</tt:DaylightSavings><tt:TimeZone><tt:TZ>%s</tt:TZ></tt:TimeZone><tt:UTCDateTime>'
                '<tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second></tt:Time><tt:Date>'
                '<tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date></tt:UTCDateTime>'
                '</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>'
                % (esc(c.get("dst", "false")), esc(c.get("tz", "UTC0")), when.hour, when.minute, when.second,
                   when.year, when.month, when.day))
    if op == "GetDeviceInformation" and "info" in d:
        i = d["info"]
        return ('<tds:GetDeviceInformationResponse><tds:Manufacturer>%s</tds:Manufacturer><tds:Model>%s</tds:Model>'
                '<tds:FirmwareVersion>%s</tds:FirmwareVersion><tds:SerialNumber>1</tds:SerialNumber><tds:HardwareId>1'
                '</tds:HardwareId></tds:GetDeviceInformationResponse>'
                % (esc(i.get("manufacturer", "")), esc(i.get("model", "") * int(i.get("model_repeat", 1))),
                   esc(i.get("firmware", ""))))
    if op == "GetCapabilities" and "capabilities" in d:
        caps = d["capabilities"]
        tags = [("Analytics", "analytics"), ("Device", "device"), ("Events", "events"), ("Imaging", "imaging"),
                ("Media", "media"), ("PTZ", "ptz")]
        parts = []
        for tag, key in tags:
            if key not in caps:
                continue
            extra = ""
            if tag == "Device":
                extra = ("<tt:System><tt:SupportedVersions><tt:Major>2</tt:Major><tt:Minor>0</tt:Minor></tt:SupportedVersions>"
                         "<tt:SupportedVersions><tt:Major>2</tt:Major><tt:Minor>40</tt:Minor></tt:SupportedVersions></tt:System>")
            if tag == "Media":
                extra = ("<tt:StreamingCapabilities><tt:RTPMulticast>true</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP>"
                         "<tt:RTP_RTSP_TCP>false</tt:RTP_RTSP_TCP></tt:StreamingCapabilities>")
            parts.append("<tt:%s><tt:XAddr>%s</tt:XAddr>%s</tt:%s>"
                         % (tag, esc(caps[key].replace("{http}", str(ports["http"]))), extra, tag))
        ext = [(tag, key) for tag, key in (("Recording", "recording"), ("Search", "search"), ("Replay", "replay"))
               if key in caps]
        if ext:
            parts.append("<tt:Extension>%s</tt:Extension>" % "".join(
                "<tt:%s><tt:XAddr>%s</tt:XAddr></tt:%s>" % (tag, esc(caps[key].replace("{http}", str(ports["http"]))), tag)
                for tag, key in ext))
        if "deviceio" in caps:
            parts.append("<tt:Extension><tt:DeviceIO><tt:XAddr>%s</tt:XAddr></tt:DeviceIO></tt:Extension>"
                         % esc(caps["deviceio"].replace("{http}", str(ports["http"]))))
        return '<tds:GetCapabilitiesResponse><tds:Capabilities>%s</tds:Capabilities></tds:GetCapabilitiesResponse>' % "".join(parts)
    if op == "FindRecordings" and "recordings" in d:
        return ('<tse:FindRecordingsResponse xmlns:tse="http://www.onvif.org/ver10/search/wsdl"><tse:SearchToken>'
                '%s</tse:SearchToken></tse:FindRecordingsResponse>' % esc(d.get("search_token", "search-1")))
    if op == "GetRecordingSearchResults" and "recordings" in d:
        pages = d.get("search_pages") or [{"state": "Completed", "recordings": d["recordings"]}]
        page = pages.pop(0) if len(pages) > 1 else pages[0]
        d["search_pages"] = pages
        return ('<tse:GetRecordingSearchResultsResponse xmlns:tse="http://www.onvif.org/ver10/search/wsdl">'
                '<tse:ResultList><tt:SearchState>%s</tt:SearchState>%s</tse:ResultList>'
                '</tse:GetRecordingSearchResultsResponse>' % (esc(page.get("state", "Completed")), "".join(
                    recording_xml(r) for r in page.get("recordings", []))))
    if op == "GetReplayUri" and "recordings" in d:
        token = text_of(root, "RecordingToken")
        uri = d.get("replay_uris", {}).get(token, "rtsp://127.0.0.1:{rtsp}/replay")
        return ('<trp:GetReplayUriResponse xmlns:trp="http://www.onvif.org/ver10/replay/wsdl"><trp:Uri>%s</trp:Uri>'
                '</trp:GetReplayUriResponse>' % esc(uri.replace("{rtsp}", str(ports["rtsp"]))))
    if op == "GetNetworkProtocols" and "protocols" in d:
        return '<tds:GetNetworkProtocolsResponse>%s</tds:GetNetworkProtocolsResponse>' % "".join(
            "<tds:NetworkProtocols><tt:Name>%s</tt:Name><tt:Enabled>%s</tt:Enabled><tt:Port>%s</tt:Port></tds:NetworkProtocols>"
            % (esc(n), "true" if e else "false", p) for n, e, p in d["protocols"])
    if op == "SetNetworkInterfaces" and d.get("refuse_address"):
        return ("fault", "Address refused")
    if op == "SetNetworkInterfaces":
        return ('<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>%s</tds:RebootNeeded></tds:SetNetworkInterfacesResponse>'
                % ("true" if d.get("reboot_needed") else "false"))
    if op == "GetNetworkInterfaces" and "interfaces" in d:
        i = d["interfaces"]
        return ('<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token="%s"><tt:Enabled>true</tt:Enabled><tt:IPv4>'
                '<tt:Enabled>true</tt:Enabled><tt:Config><tt:LinkLocal><tt:Address>%s</tt:Address></tt:LinkLocal>'
                '</tt:Config></tt:IPv4></tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>'
                % (esc(i.get("token", "eth0")), esc(i.get("link_local", ""))))
    tmd = 'xmlns:tmd="http://www.onvif.org/ver10/deviceIO/wsdl"'
    if op == "GetDigitalInputs" and "inputs" in d:
        return '<tmd:GetDigitalInputsResponse %s>%s</tmd:GetDigitalInputsResponse>' % (tmd, "".join(
            '<tmd:DigitalInputs token="%s"/>' % esc(t) for t in d["inputs"]))
    if op == "GetRelayOutputs" and "relays" in d:
        def relay(r):
            if "mode" not in r:
                return '<tmd:RelayOutputs token="%s"/>' % esc(r["token"])
            return ('<tmd:RelayOutputs token="%s"><tt:Properties><tt:Mode>%s</tt:Mode><tt:DelayTime>%s</tt:DelayTime>'
                    '<tt:IdleState>%s</tt:IdleState></tt:Properties></tmd:RelayOutputs>'
                    % (esc(r["token"]), esc(r["mode"]), esc(r.get("delay", "")), esc(r.get("idle", "open"))))
        return '<tmd:GetRelayOutputsResponse %s>%s</tmd:GetRelayOutputsResponse>' % (tmd, "".join(relay(r) for r in d["relays"]))
    if op in ("SetRelayOutputState", "SetRelayOutputSettings") and d.get("refuse_relay"):
        return ("fault", "Relay refused")
    if op == "SetRelayOutputSettings" and "relays" in d:
        token = text_of(root, "RelayOutputToken")
        for r in d["relays"]:
            if r["token"] == token:
                r.update(mode=text_of(root, "Mode"), delay=text_of(root, "DelayTime"), idle=text_of(root, "IdleState"))
        return '<tmd:SetRelayOutputSettingsResponse %s/>' % tmd
    ports_ = {p["token"]: p for p in d.get("serial_ports", [])}
    if op == "GetSerialPorts" and "serial_ports" in d:
        return '<tmd:GetSerialPortsResponse %s>%s</tmd:GetSerialPortsResponse>' % (tmd, "".join(
            '<tmd:SerialPort token="%s"/>' % esc(p["token"]) for p in d["serial_ports"]))
    if op == "GetSerialPortConfiguration":
        p = ports_.get(text_of(root, "SerialPortToken"))
        if p is None:
            return ("fault", "No such port")
        return ('<tmd:GetSerialPortConfigurationResponse %s><tmd:SerialPortConfiguration token="%s" type="%s">'
                '<tt:BaudRate>%s</tt:BaudRate><tt:ParityBit>%s</tt:ParityBit><tt:CharacterLength>%s</tt:CharacterLength>'
                '%s</tmd:SerialPortConfiguration></tmd:GetSerialPortConfigurationResponse>'
                % (tmd, esc(p["token"]), esc(p.get("type", "RS485HalfDuplex")), p.get("baud", 9600), esc(p.get("parity", "None")),
                   p.get("chars", 8), "<tt:StopBit>%s</tt:StopBit>" % p["stop"] if "stop" in p else ""))
    if op == "GetSerialPortConfigurationOptions":
        p = ports_.get(text_of(root, "SerialPortToken"))
        if p is None:
            return ("fault", "No such port")
        items = lambda tag, values: "<tt:%s>%s</tt:%s>" % (tag, "".join("<tt:Items>%s</tt:Items>" % v for v in values), tag)
        return ('<tmd:GetSerialPortConfigurationOptionsResponse %s><tmd:SerialPortOptions token="%s">%s%s%s%s'
                '</tmd:SerialPortOptions></tmd:GetSerialPortConfigurationOptionsResponse>'
                % (tmd, esc(p["token"]), items("BaudRateList", p.get("bauds", [])), items("ParityBitList", p.get("parities", [])),
                   items("CharacterLengthList", p.get("lengths", [])), items("StopBitList", p.get("stops", []))))
    if op == "SetSerialPortConfiguration":
        config = next((e for e in root.iter() if e.tag.rpartition("}")[2] == "SerialPortConfiguration"), None)
        p = ports_.get(config.get("token", "") if config is not None else "")
        if p is not None:
            p.update(baud=text_of(config, "BaudRate"), parity=text_of(config, "ParityBit"),
                     chars=text_of(config, "CharacterLength"), stop=text_of(config, "StopBit"))
        return '<tmd:SetSerialPortConfigurationResponse %s/>' % tmd
    if op == "SendReceiveSerialCommand" and "serial_answer" in d:
        a = d["serial_answer"]
        inner = "<tt:String>%s</tt:String>" % esc(a["string"]) if "string" in a else "<tt:String/><tt:Binary>%s</tt:Binary>" % a.get("binary", "")
        return ('<tmd:SendReceiveSerialCommandResponse %s><tmd:SerialData>%s</tmd:SerialData>'
                '</tmd:SendReceiveSerialCommandResponse>' % (tmd, inner))
    tev = 'xmlns:tev="http://www.onvif.org/ver10/events/wsdl" xmlns:wsnt="http://docs.oasis-open.org/wsn/b-2" ' \
          'xmlns:wsa="http://www.w3.org/2005/08/addressing" xmlns:tns1="http://www.onvif.org/ver10/topics"'
    if op == "CreatePullPointSubscription" and d.get("events"):
        if d.get("refuse_subscriptions", 0) > 0:
            d["refuse_subscriptions"] -= 1
            return ("raw", 400, '<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text '
                    'xml:lang="en">Refused</env:Text></env:Reason><env:Detail><wsnt:SubscribeCreationFailedFault %s>'
                    '<wsnt:Description>No more subscriptions</wsnt:Description></wsnt:SubscribeCreationFailedFault>'
                    '</env:Detail></env:Fault>' % tev)
        state["subscriptions"] += 1
        n = state["subscriptions"]
        deep = int(d.get("deep_reference", 0))
        filler = "f" * int(d.get("reference_filler", 0))
        return ('<tev:CreatePullPointSubscriptionResponse %s><tev:SubscriptionReference><wsa:Address>'
                'http://127.0.0.1:%d/onvif/pullpoint/%d</wsa:Address><wsa:ReferenceParameters>'
                '%s<tt:SubscriptionId xmlns:tt="http://www.onvif.org/ver10/schema">%d%s</tt:SubscriptionId>%s'
                '<tt:Other xmlns:tt="http://www.onvif.org/ver10/schema">x</tt:Other></wsa:ReferenceParameters>'
                '</tev:SubscriptionReference><wsnt:CurrentTime>2026-01-01T00:00:00Z</wsnt:CurrentTime>'
                '<wsnt:TerminationTime>2026-01-01T01:00:00Z</wsnt:TerminationTime></tev:CreatePullPointSubscriptionResponse>'
                % (tev, ports["http"], n, "<r>" * deep, n, filler, "</r>" * deep))
    if op == "PullMessages" and d.get("events"):
        if d.get("fail_pulls", 0) > 0:
            d["fail_pulls"] -= 1
            return ("fault", "Subscription gone")
        if d.get("pull_limit"):
            limit, timeout = d.pop("pull_limit")
            return ('<tev:PullMessagesFaultResponse %s><tev:MaxTimeout>%s</tev:MaxTimeout><tev:MaxMessageLimit>%s'
                    '</tev:MaxMessageLimit></tev:PullMessagesFaultResponse>' % (tev, timeout, limit))
        queued, state["notifications"] = state["notifications"], []
        def items(tag, pairs):
            return "<tt:%s>%s</tt:%s>" % (tag, "".join('<tt:SimpleItem Name="%s" Value="%s"/>' % (esc(a), esc(b)) for a, b in pairs), tag) if pairs else ""
        body = "".join(
            '<wsnt:NotificationMessage><wsnt:Topic Dialect="http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet">%s'
            '</wsnt:Topic><wsnt:Message><tt:Message UtcTime="%s" PropertyOperation="Changed">%s%s%s</tt:Message>'
            '</wsnt:Message></wsnt:NotificationMessage>'
            % (esc(m["topic"]), esc(m.get("utc", "2026-01-01T00:00:00Z")), items("Source", m.get("source", [])),
               items("Key", m.get("key", [])), items("Data", m.get("data", []))) for m in queued)
        return ('<tev:PullMessagesResponse %s xmlns:tt="http://www.onvif.org/ver10/schema"><tev:CurrentTime>'
                '2026-01-01T00:00:00Z</tev:CurrentTime><tev:TerminationTime>2026-01-01T01:00:00Z</tev:TerminationTime>'
                '%s</tev:PullMessagesResponse>' % (tev, body))
    if op == "Unsubscribe" and d.get("events"):
        return '<wsnt:UnsubscribeResponse %s/>' % tev
    if op == "GetSystemLog" and "system_log" in d:
        return ('<tds:GetSystemLogResponse><tds:SystemLog><tt:String>%s</tt:String></tds:SystemLog>'
                '</tds:GetSystemLogResponse>' % esc(d["system_log"]))
    return None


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


def take_answer(data):
    """The first scripted answer for this request: one naming an "op" waits for that operation,
    one without is taken by the next request of any kind; none left gives the model's."""
    try:
        _, op = operation_of(ET.fromstring(data))
    except ET.ParseError:
        op = None
    for n, answer in enumerate(state["answers"]):
        if answer.get("op") in (None, op):
            return state["answers"].pop(n)
    return {"kind": "model"}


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
                if state["stale"] and state["http_mode"] == "digest":
                    challenge += ", stale=true"
                return self.send(401, b"", "text/plain", [("WWW-Authenticate", challenge)])
            answer = take_answer(data)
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
            if answer.get("kind") == "model":
                body = model_answer(root, op)
                if isinstance(body, tuple) and body[0] == "raw":
                    answer = {"kind": "status", "status": body[1], "body": envelope(body[2]).decode()}
                elif isinstance(body, tuple):
                    answer = {"kind": "fault12", "reason": body[1], "status": 400}
                else:
                    answer = {"kind": "soap", "body": body}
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
        elif kind == "deep":
            depth = int(answer.get("depth", 1))
            self.send(200, envelope("<a>" * depth + "</a>" * depth))
        elif kind == "large":
            self.send(200, b"<a>" + b"x" * int(answer.get("size", 1)) + b"</a>")
        elif kind == "wide":
            attributes = "".join(' a%d="v"' % i for i in range(int(answer.get("attributes", 1))))
            self.send(200, envelope('<tds:GetDeviceInformationResponse><tds:Manufacturer>Acme</tds:Manufacturer>'
                                    '<tds:Model%s>m</tds:Model></tds:GetDeviceInformationResponse>' % attributes))
        elif kind == "endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/soap+xml; charset=utf-8")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            chunk = b"<a>" + b"x" * 65533
            limit = answer.get("bytes")
            sent = 0
            try:
                while limit is None or sent < int(limit):
                    part = chunk if limit is None else chunk[:int(limit) - sent]
                    self.wfile.write(part)
                    sent += len(part)
                    with lock:
                        state["streamed"] += len(part)
                while self.connection.recv(65536):
                    pass
            except OSError:
                pass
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
                state["stale"] = bool(command.get("stale"))
            elif action == "script":
                state["answers"].extend(command.get("answers", []))
            elif action == "release":
                state["releases"] += 1
                released.notify_all()
            elif action == "notify":
                state["notifications"].extend(command.get("messages", []))
            elif action == "device":
                state["device"].update({k: v for k, v in command.items() if k != "action"})
            elif action == "discovery":
                for key in ("matches", "repeat"):
                    if key in command:
                        discovery[key] = command[key]
            elif action == "rtsp":
                reply = {"rtsp": state["rtsp"]}
            elif action == "probes":
                reply = {"probes": discovery["probes"]}
            elif action == "stats":
                reply = {"challenges": state["challenges"], "requests": len(state["requests"]),
                         "streamed": state["streamed"]}
        self.send(200, json.dumps(reply).encode(), "application/json")


RTSP_HEADERS = (("require", "Require"), ("rate_control", "Rate-Control"), ("frames", "Frames"),
                ("immediate", "Immediate"), ("range", "Range"))


def start_rtsp(record):
    """GStreamer's RTSP server on a free port of 127.0.0.1, run by a GLib loop of its own thread."""
    import gi
    gi.require_version("Gst", "1.0")
    gi.require_version("GstRtspServer", "1.0")
    gi.require_version("GstRtsp", "1.0")
    from gi.repository import GLib, Gst, GstRtsp, GstRtspServer
    Gst.init(None)
    server = GstRtspServer.RTSPOnvifServer()
    server.set_address("127.0.0.1")
    server.set_service("0")
    mounts = server.get_mount_points()

    def add(path, launch, factory=None):
        f = factory or GstRtspServer.RTSPMediaFactory()
        f.set_launch(launch)
        f.set_shared(False)
        mounts.add_factory(path, f)
        return f

    video = ("videotestsrc is-live=true pattern=%s ! video/x-raw,width=320,height=240,framerate=25/1 "
             "! x264enc tune=zerolatency key-int-max=25 speed-preset=ultrafast ! rtph264pay name=pay0 pt=96")
    add("/h264", "( " + video % "smpte" + " audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 "
        "! mulawenc ! rtppcmupay name=pay1 pt=0 )")
    add("/second", "( " + video % "ball" + " )")
    # The replay of an edge recording: a test source that can seek, so a clock Range is honoured.
    replay = GstRtspServer.RTSPOnvifMediaFactory()
    replay.set_replay_support(True)
    replay.set_media_gtype(GstRtspServer.RTSPOnvifMedia.__gtype__)
    add("/replay", "( " + (video % "ball").replace("is-live=true ", "") + " )", replay)

    def header(request, name):
        result, value = request.get_header_by_name(name, 0)
        return value if result == GstRtsp.RTSPResult.OK else None

    def note(client, context, method):
        request = context.request
        uri = request.parse_request()[2]
        with lock:
            state["rtsp"].append({"method": method, "path": "/" + uri.split("/", 3)[-1] if uri else "",
                                  **{key: header(request, name) for key, name in RTSP_HEADERS}})
        return GstRtsp.RTSPStatusCode.OK

    def connected(_, client):
        client.connect("pre-setup-request", lambda c, ctx: note(c, ctx, "SETUP"))
        client.connect("pre-play-request", lambda c, ctx: note(c, ctx, "PLAY"))
    server.connect("client-connected", connected)
    if record:
        onvif = GstRtspServer.RTSPOnvifMediaFactory()
        onvif.set_backchannel_launch(
            "( capsfilter caps=\"application/x-rtp, media=audio, payload=0, clock-rate=8000, encoding-name=PCMU\" "
            "name=depay_backchannel ! rtppcmudepay ! filesink async=false sync=false buffer-mode=unbuffered "
            "location=" + record + " )")
        onvif.set_media_gtype(GstRtspServer.RTSPOnvifMedia.__gtype__)
        add("/backchannel", "( " + (video % "snow").replace("! x264enc", "! tee allow-not-linked=true ! x264enc")
            + " )", onvif)
    context = GLib.MainContext.new()
    if server.attach(context) == 0:
        raise RuntimeError("attach failed")
    loop = GLib.MainLoop.new(context, False)
    threading.Thread(target=loop.run, daemon=True).start()
    return server.get_bound_port()


WSD = "http://schemas.xmlsoap.org/ws/2005/04/discovery"
WSA04 = "http://schemas.xmlsoap.org/ws/2004/08/addressing"
DN = "http://www.onvif.org/ver10/network/wsdl"
discovery = {"matches": [{"xaddrs": "http://127.0.0.1:{http}/onvif/device_service",
                          "scopes": "onvif://www.onvif.org/name/Fake onvif://www.onvif.org/hardware/FC-1"}],
             "repeat": 1, "probes": []}


def check_probe(data):
    """The probe's MessageID and what is wrong with it."""
    problems = []
    try:
        root = ET.fromstring(data)
    except ET.ParseError:
        return "", ["not XML"]
    header = root.find("{%s}Header" % SOAP12)
    body = root.find("{%s}Body" % SOAP12)
    if header is None or body is None:
        return "", ["no SOAP 1.2 envelope"]
    message_id = (header.findtext("{%s}MessageID" % WSA04) or "").strip()
    if not re.fullmatch(r"uuid:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}", message_id):
        problems.append("MessageID " + message_id)
    if (header.findtext("{%s}Action" % WSA04) or "").strip() != WSD + "/Probe":
        problems.append("Action")
    if (header.findtext("{%s}To" % WSA04) or "").strip() != "urn:schemas-xmlsoap-org:ws:2005:04:discovery":
        problems.append("To")
    probe = body.find("{%s}Probe" % WSD)
    types = "" if probe is None else (probe.findtext("{%s}Types" % WSD) or "").strip()
    prefix, _, local = types.rpartition(":")
    if local != "NetworkVideoTransmitter" or (DN not in data.decode("utf-8", "replace")):
        problems.append("Types " + types)
    if probe is None or probe.find("{%s}Scopes" % WSD) is None:
        problems.append("Scopes")
    return message_id, problems


def probe_match(message_id, match):
    message_id = match.get("relates_to", message_id)
    return ('<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s" xmlns:wsa="%s" '
            'xmlns:d="%s" xmlns:dn="%s"><SOAP-ENV:Header><wsa:MessageID>uuid:%s</wsa:MessageID><wsa:RelatesTo>%s'
            '</wsa:RelatesTo><wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>'
            '<wsa:Action>%s/ProbeMatches</wsa:Action></SOAP-ENV:Header><SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch>'
            '<wsa:EndpointReference><wsa:Address>urn:uuid:fake-camera</wsa:Address></wsa:EndpointReference>'
            '<d:Types>dn:NetworkVideoTransmitter</d:Types><d:Scopes>%s</d:Scopes><d:XAddrs>%s</d:XAddrs>'
            '<d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch></d:ProbeMatches></SOAP-ENV:Body>'
            '</SOAP-ENV:Envelope>'
            % (SOAP12, WSA04, WSD, DN, uuid.uuid4(), esc(message_id), WSD, esc(match.get("scopes", "")),
               esc(match.get("xaddrs", "").replace("{http}", str(ports["http"]))))).encode()


def serve_discovery(sock):
    while True:
        data, peer = sock.recvfrom(65536)
        message_id, problems = check_probe(data)
        with lock:
            discovery["probes"].append({"message_id": message_id, "problems": problems})
            matches, repeat = list(discovery["matches"]), discovery["repeat"]
        if problems:
            continue
        for match in matches:
            for _ in range(repeat):
                sock.sendto(probe_match(message_id, match), peer)


def start_discovery(multicast):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if multicast:
        sock.bind(("0.0.0.0", 3702))
        group = socket.inet_aton("239.255.255.250") + socket.inet_aton("0.0.0.0")
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, group)
    else:
        sock.bind(("127.0.0.1", 0))
    threading.Thread(target=serve_discovery, args=(sock,), daemon=True).start()
    return sock.getsockname()[1]


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    ports["http"] = server.server_address[1]
    for option in sys.argv[1:]:
        if option.startswith("--discovery"):
            print("DISCOVERY %d" % start_discovery(option == "--discovery=multicast"), flush=True)
    if "--rtsp" in sys.argv[1:]:
        record = next((o.split("=", 1)[1] for o in sys.argv[1:] if o.startswith("--record=")), None)
        ports["rtsp"] = start_rtsp(record)
        print("READY %d %d" % (ports["http"], ports["rtsp"]), flush=True)
    else:
        print("READY %d" % server.server_address[1], flush=True)
    # The test closes our stdin when it is done; that ends the camera even if the test dies.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
