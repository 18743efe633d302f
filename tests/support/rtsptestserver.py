#!/usr/bin/python3
"""A GStreamer RTSP server for the client tests: rtsptestserver.py PORT [auth] [--timeout=SECONDS]
[--record=FILE], --check, or --decode-jpeg FILE.

Mounts: /h264 (H.264 video + PCMU audio), /jpeg (JPEG video) and, when the encoders exist,
/h265 (H.265 video + AAC audio, --check-h265 tells). With "auth" every request
needs Digest credentials (user "user", password "pass"). --timeout sets the session time-out the
server announces in its SETUP answers. --record makes it an ONVIF server with the single mount
/backchannel (H.264 video and a PCMU audio back channel) that writes the back-channel sound it
receives, depayloaded, to FILE; --record-codec=G726-32 makes that channel G.726 at 32 kbit/s
(written as the RTP payload carries it, four bits a sample, low nibble first: the depayloader,
left to its default, copies the bytes) in place of PCMU; --no-rtcp
keeps the server from sending RTCP. /ending (H.264) stops after two seconds of pictures; the server
then says goodbye with an RTCP BYE. --bench adds /bench1080: one shared 1080p H.264 stream for every
client, so that many clients cost the server one encoder (a ball on black), and so /bars1080 (moving
colour bars), /camera1080 (the bars with CABAC and the deblocking filter, as cameras encode), /bench2160
and /bars2160 (the ball and the bars at 3840x2160). --bars=WxH (repeatable) adds /bars/WxH: the
moving bars at that size, a media of its own for each client. --colour=RRGGBB (repeatable) adds
/colour/RRGGBB/0, /1 and /2: solid-colour 320x240 H.264 (--colour-size=WxH for another size), stream 2
at half brightness so that a picture tells which stream it came from. --lens adds /lens: a 640x480 H.264 picture of four
solid quadrants (red top left, green top right, blue bottom left, yellow bottom right), the test
picture of a fisheye lens. --y444=WxH (repeatable) adds /y444/WxH: a solid colour in H.264 High
4:4:4 at that size. --latency adds /latency25 and /latency1
(640x480 H.264 at 25 and at 1 picture a second) and prints, for each media made, "MEDIA n", and for
each picture as its last packet leaves the payloader, "SENT n k microseconds" (media n, picture k
from 1, the wall clock of CLOCK_REALTIME). Prints READY once it listens on
127.0.0.1:PORT.
"""
import sys
import time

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
OPTIONAL = ["x265enc", "rtph265pay", "voaacenc", "rtpmp4gpay"]
have_h265 = all(Gst.ElementFactory.find(n) is not None for n in OPTIONAL)
if sys.argv[1:] == ["--check-h265"]:
    sys.exit(0 if have_h265 else 77)
if sys.argv[1:2] == ["--decode-jpeg"]:
    # Exit 0 only when GStreamer's JPEG decoder turns the file into a picture.
    pipeline = Gst.parse_launch("filesrc name=src ! jpegdec ! fakesink name=sink signal-handoffs=true")
    pipeline.get_by_name("src").set_property("location", sys.argv[2])
    pictures = []
    pipeline.get_by_name("sink").connect("handoff", lambda *args: pictures.append(1))
    pipeline.set_state(Gst.State.PLAYING)
    message = pipeline.get_bus().timed_pop_filtered(10 * Gst.SECOND, Gst.MessageType.EOS | Gst.MessageType.ERROR)
    pipeline.set_state(Gst.State.NULL)
    sys.exit(0 if message and message.type == Gst.MessageType.EOS and pictures else 1)

H264 = ("( videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=25/1 "
        "! x264enc tune=zerolatency key-int-max=25 speed-preset=ultrafast ! rtph264pay name=pay0 pt=96 "
        "audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! mulawenc ! rtppcmupay name=pay1 pt=0 )")
H265 = ("( videotestsrc is-live=true ! video/x-raw,format=I420,width=320,height=240,framerate=25/1 "
        "! x265enc tune=zerolatency key-int-max=25 speed-preset=ultrafast ! rtph265pay name=pay0 pt=96 "
        "audiotestsrc is-live=true ! audio/x-raw,rate=16000,channels=1 ! voaacenc ! rtpmp4gpay name=pay1 pt=97 )")
ENDING = ("( videotestsrc is-live=true num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 "
          "! x264enc tune=zerolatency key-int-max=25 speed-preset=ultrafast ! rtph264pay name=pay0 pt=96 )")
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


options = sys.argv[2:]
secure = "auth" in options
timeout = next((int(o.split("=", 1)[1]) for o in options if o.startswith("--timeout=")), 0)
record = next((o.split("=", 1)[1] for o in options if o.startswith("--record=")), None)
record_codec = next((o.split("=", 1)[1] for o in options if o.startswith("--record-codec=")), "PCMU")
role = "user" if secure else "anonymous"

server = GstRtspServer.RTSPOnvifServer() if record else GstRtspServer.RTSPServer()
server.set_address("127.0.0.1")
server.set_service(sys.argv[1])
mounts = server.get_mount_points()
if record:
    onvif = GstRtspServer.RTSPOnvifMediaFactory()
    # A video stream that a back-channel client leaves alone must not stop the media with a
    # not-linked error (taking the back channel with it): the tee swallows it.
    onvif.set_launch("( videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=25/1 "
                     "! tee allow-not-linked=true ! x264enc tune=zerolatency speed-preset=ultrafast "
                     "! rtph264pay name=pay0 pt=96 )")
    if record_codec == "G726-32":
        back_caps, back_depay = "payload=97, clock-rate=8000, encoding-name=G726-32", "rtpg726depay"
    else:
        back_caps, back_depay = "payload=0, clock-rate=8000, encoding-name=PCMU", "rtppcmudepay"
    onvif.set_backchannel_launch(
        "( capsfilter caps=\"application/x-rtp, media=audio, " + back_caps + "\" "
        "name=depay_backchannel ! " + back_depay
        + " ! filesink async=false sync=false buffer-mode=unbuffered location=" + record + " )")
    onvif.set_shared(False)
    if "--no-rtcp" in options:
        onvif.set_enable_rtcp(False)
    onvif.set_media_gtype(GstRtspServer.RTSPOnvifMedia.__gtype__)
    permissions = GstRtspServer.RTSPPermissions()
    permissions.add_role(role)
    permissions.add_permission_for_role(role, "media.factory.access", True)
    permissions.add_permission_for_role(role, "media.factory.construct", True)
    onvif.set_permissions(permissions)
    mounts.add_factory("/backchannel", onvif)
else:
    mounts.add_factory("/h264", factory(H264, role))
    mounts.add_factory("/jpeg", factory(JPEG, role))
    mounts.add_factory("/ending", factory(ENDING, role))
    if have_h265:
        mounts.add_factory("/h265", factory(H265, role))
    if "--latency" in options:
        media_count = [0]

        def on_configure(_factory, media):
            media_count[0] += 1
            number = media_count[0]
            pictures = [0]
            print("MEDIA %d" % number, flush=True)

            def on_buffer(_pad, info):
                buffer = info.get_buffer()
                if buffer.has_flags(Gst.BufferFlags.MARKER):
                    pictures[0] += 1
                    print("SENT %d %d %d" % (number, pictures[0], time.time_ns() // 1000), flush=True)
                return Gst.PadProbeReturn.OK

            pay = media.get_element().get_by_name("pay0")
            pay.get_static_pad("src").add_probe(Gst.PadProbeType.BUFFER, on_buffer)

        for rate in (25, 1):
            f = factory("( videotestsrc is-live=true pattern=ball ! video/x-raw,width=640,height=480,framerate=%d/1 "
                        "! x264enc tune=zerolatency key-int-max=%d speed-preset=ultrafast "
                        "! rtph264pay name=pay0 pt=96 config-interval=-1 )" % (rate, max(rate, 2)), role)
            f.connect("media-configure", on_configure)
            mounts.add_factory("/latency%d" % rate, f)
    if "--bench" in options:
        bench = factory("( videotestsrc is-live=true pattern=ball ! video/x-raw,width=1920,height=1080,framerate=25/1 "
                        "! x264enc tune=zerolatency key-int-max=25 speed-preset=ultrafast bitrate=4000 "
                        "! rtph264pay name=pay0 pt=96 config-interval=-1 )", role)
        bench.set_shared(True)
        mounts.add_factory("/bench1080", bench)
        # The same elsewhere: moving colour bars (more to decode than the ball), both at 4K, and the bars
        # as a camera encodes them (CABAC and the deblocking filter, which ultrafast leaves out).
        for mount, pattern, size, bitrate, preset in (
                ("/bars1080", "smpte horizontal-speed=4", (1920, 1080), 4000, "ultrafast"),
                ("/camera1080", "smpte horizontal-speed=4", (1920, 1080), 4000, "veryfast"),
                ("/bench2160", "ball", (3840, 2160), 16000, "ultrafast"),
                ("/bars2160", "smpte horizontal-speed=8", (3840, 2160), 16000, "ultrafast")):
            f = factory("( videotestsrc is-live=true pattern=%s ! video/x-raw,width=%d,height=%d,framerate=25/1 "
                        "! x264enc tune=zerolatency key-int-max=25 speed-preset=%s bitrate=%d "
                        "! rtph264pay name=pay0 pt=96 config-interval=-1 )"
                        % (pattern, size[0], size[1], preset, bitrate), role)
            f.set_shared(True)
            mounts.add_factory(mount, f)

    # /bars/WxH: the moving bars of a camera of its own for each client (not shared: several clients
    # setting up one shared media at once abort the server now and then, in gst_rtsp_media_get_rates).
    for size in [o.split("=", 1)[1] for o in options if o.startswith("--bars=")]:
        width, height = (int(v) for v in size.split("x"))
        mounts.add_factory("/bars/%s" % size, factory(
            "( videotestsrc is-live=true pattern=smpte horizontal-speed=4 ! video/x-raw,width=%d,height=%d,framerate=25/1 "
            "! x264enc tune=zerolatency key-int-max=25 speed-preset=ultrafast bitrate=4000 "
            "! rtph264pay name=pay0 pt=96 config-interval=-1 )" % (width, height), role))

    colours = [o.split("=", 1)[1] for o in options if o.startswith("--colour=")]
    colour_size = next((o.split("=", 1)[1] for o in options if o.startswith("--colour-size=")), "320x240")
    colour_width, colour_height = (int(v) for v in colour_size.split("x"))
    for colour in colours:
        rgb = int(colour, 16)
        for stream in range(3):
            if stream == 2:
                rgb = ((rgb >> 1) & 0x7f7f7f)
            f = factory("( videotestsrc is-live=true pattern=solid-color foreground-color=0x%08x "
                        "! video/x-raw,width=%d,height=%d,framerate=25/1 "
                        "! x264enc tune=zerolatency key-int-max=25 speed-preset=ultrafast "
                        "! rtph264pay name=pay0 pt=96 config-interval=-1 )"
                        % (0xff000000 | rgb, colour_width, colour_height), role)
            mounts.add_factory("/colour/%s/%d" % (colour.lower(), stream), f)

    # A camera of H.264 High 4:4:4: one solid colour (0x3366cc, both chroma planes away from grey).
    for size in [o.split("=", 1)[1] for o in options if o.startswith("--y444=")]:
        width, height = (int(v) for v in size.split("x"))
        f = factory("( videotestsrc is-live=true pattern=solid-color foreground-color=0xff3366cc "
                    "! video/x-raw,format=Y444,width=%d,height=%d,framerate=25/1 "
                    "! x264enc tune=zerolatency key-int-max=25 speed-preset=ultrafast "
                    "! video/x-h264,profile=high-4:4:4 ! rtph264pay name=pay0 pt=96 config-interval=-1 )"
                    % (width, height), role)
        mounts.add_factory("/y444/%s" % size, f)

    if "--lens" in options:
        # One raw I420 picture, frozen into a live stream; one slice a picture: with x264's sliced
        # threads at this size ffmpeg showed the last slice's colours in the slices above it.
        import tempfile
        width, height = 640, 480
        yuv = [(81, 90, 240), (145, 54, 34), (41, 240, 110), (210, 16, 146)]  # red, green, blue, yellow
        planes = []
        for p, (w, h) in enumerate([(width, height), (width // 2, height // 2), (width // 2, height // 2)]):
            rows = []
            for y in range(h):
                half = 2 if y >= h // 2 else 0
                rows.append(bytes([yuv[half][p]]) * (w // 2) + bytes([yuv[half + 1][p]]) * (w // 2))
            planes.append(b"".join(rows))
        # Unlinked at once, reached through this process's descriptor: nothing is left behind.
        lens = tempfile.TemporaryFile()
        lens.write(b"".join(planes))
        lens.flush()
        f = factory("( filesrc location=/proc/self/fd/%d ! rawvideoparse width=%d height=%d format=i420 framerate=25/1 "
                    "! imagefreeze is-live=true ! x264enc tune=zerolatency threads=1 key-int-max=25 speed-preset=ultrafast "
                    "! rtph264pay name=pay0 pt=96 config-interval=-1 )" % (lens.fileno(), width, height), role)
        mounts.add_factory("/lens", f)

if timeout > 0:
    def on_client(_server, client):
        client.connect("new-session", lambda _client, session: session.set_timeout(timeout))
    server.connect("client-connected", on_client)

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
