#!/usr/bin/python3
"""A GStreamer RTSP server for the client tests: rtsptestserver.py PORT [auth], or --check.

Mounts: /h264 (H.264 video + PCMU audio) and /jpeg (JPEG video). With "auth" every request
needs Digest credentials (user "user", password "pass"). Prints READY once it listens on
127.0.0.1:PORT.
"""
import sys

try:
    import gi
    gi.require_version("Gst", "1.0")
    gi.require_version("GstRtspServer", "1.0")
    gi.require_version("GstRtsp", "1.0")
    from gi.repository import GLib, Gst, GstRtsp, GstRtspServer
except Exception as e:  # missing bindings: the test skips
    print("unavailable:", e)
    sys.exit(77)

Gst.init(None)
NEEDED = ["x264enc", "rtph264pay", "jpegenc", "rtpjpegpay", "mulawenc", "rtppcmupay", "videotestsrc", "audiotestsrc"]
missing = [n for n in NEEDED if Gst.ElementFactory.find(n) is None]
if missing:
    print("missing elements:", " ".join(missing))
    sys.exit(77)
if sys.argv[1:] == ["--check"]:
    sys.exit(0)

H264 = ("( videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=25/1 "
        "! x264enc tune=zerolatency key-int-max=25 speed-preset=ultrafast ! rtph264pay name=pay0 pt=96 "
        "audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! mulawenc ! rtppcmupay name=pay1 pt=0 )")
JPEG = ("( videotestsrc is-live=true ! video/x-raw,format=I420,width=320,height=240,framerate=25/1 "
        "! jpegenc ! rtpjpegpay name=pay0 pt=26 )")


def factory(launch, role="anonymous"):
    f = GstRtspServer.RTSPMediaFactory()
    f.set_launch(launch)
    f.set_shared(False)
    permissions = GstRtspServer.RTSPPermissions()
    permissions.add_role(role)
    permissions.add_permission_for_role(role, "media.factory.access", True)
    permissions.add_permission_for_role(role, "media.factory.construct", True)
    f.set_permissions(permissions)
    return f


secure = sys.argv[2:] == ["auth"]
role = "user" if secure else "anonymous"

server = GstRtspServer.RTSPServer()
server.set_address("127.0.0.1")
server.set_service(sys.argv[1])
mounts = server.get_mount_points()
mounts.add_factory("/h264", factory(H264, role))
mounts.add_factory("/jpeg", factory(JPEG, role))

auth = GstRtspServer.RTSPAuth()
token = GstRtspServer.RTSPToken.new()
token.set_string("media.factory.role", "user")
auth.add_digest("user", "pass", token)
auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
if not secure:
    anonymous = GstRtspServer.RTSPToken.new()
    anonymous.set_string("media.factory.role", "anonymous")
    auth.set_default_token(anonymous)
server.set_auth(auth)

if server.attach(None) == 0:
    print("attach failed")
    sys.exit(1)
print("READY", flush=True)
GLib.MainLoop().run()
