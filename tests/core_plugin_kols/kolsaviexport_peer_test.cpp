// The AVI export against the fake Kols server: the file of a range read back by ffprobe (codec,
// size, the range's frames and none past its end, the key frame before the start first; a range
// outside the recording, one across the clock put back to standard time),
// the re-encoded form with the overlay, the start statuses, progress, cancel, the closing texts,
// and where a peer may write.

#include "callbacks/qcorecallbackqueued.h"
#include "fakesocketfactory.h"
#include "fakeuser.h"
#include "kolsenginekit.h"
#include "libavfixture.h"
#include "qkolsarchive.h"
#include "qkolsarchivestreambase.h"
#include "qkolsaviexportconnection.h"
#include "qkolsrecorderrecords.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmsgorigin.h"
#include "requiretool.h"
#include "texts/qtimestamp.h"
#include "zonescope.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cstring>

#include <csignal>
#include <limits>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr qint64 recordingStart = 132000000000000000;
constexpr qint64 frameStep = 400000; // 40 ms
qint64 frameTime(int n) { return QTimestamp::fromWindowsTime(recordingStart + n * frameStep); }

// Collects the closing texts posted on the export object.
class Listener
{
public:
    void finished(IfKolsExportAviFinished* msg)
    {
        if (msg)
            texts << msg->data().message;
    }
    QStringList texts;
};

class Export : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        if (libavfixture::ffmpeg().isEmpty() || !QFile::exists(QStringLiteral("/usr/bin/ffprobe")))
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg or ffprobe is missing";
        ASSERT_TRUE(dir.isValid());
        codecs.addBackend(new QMediaBackendLibAV(&options));
        codecs.init();
        app.setCodecs(&codecs);
        ASSERT_NO_FATAL_FAILURE(startEngine());
        configure(0, QJsonObject());
        env.makeStream = [](QKolsArchiveConnection1*) { return std::unique_ptr<QKolsArchiveStreamBase>(); };
        remote = dir.filePath(QStringLiteral("remote"));
        options.set(QStringLiteral("kolsExport.remoteFolder"), remote);

        const QString file = dir.filePath(QStringLiteral("rec.m4v"));
        ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v", "75", "-c:v",
            "mpeg4", "-g", "25", "-bf", "0", "-f", "m4v", file }));
        fake.command({ { "cmd", "recording" }, { "camera", 2 }, { "file", file }, { "format", "m4v" },
            { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) }, { "time", recordingStart },
            { "step", frameStep } });
        set = std::make_unique<QKolsArchive>(&app, &loop.scheduler, &factory, server, device.get(), 0x4, 0, 0, env);
        ASSERT_NE(set->exportConnection(), nullptr);
        proxy = objects.fallback.proxy(set->exportConnection()->objectName());
        ASSERT_TRUE(proxy);
        callbacks.connect(proxy->messageNotifier(), &listener, &Listener::finished);
    }
    void TearDown() override
    {
        callbacks.disconnectAll();
        set.reset();
        KolsEngineKit::TearDown();
        codecs.exit();
    }
    QIfPtr<IfKolsExportAviStart> startCmd(int first, int last, const QString& path, const QString& name = "out.avi")
    {
        IfKolsExportAviStart* cmd = nullptr;
        EXPECT_TRUE(io.create(&cmd));
        QIfPtr<IfKolsExportAviStart> held = QIfPtr<IfKolsExportAviStart>::adopt(cmd);
        cmd->req().camera = 2;
        cmd->req().cameraName = QStringLiteral("Gate");
        cmd->req().path = path;
        cmd->req().fileName = name;
        cmd->req().startTime = frameTime(first);
        cmd->req().endTime = frameTime(last);
        return held;
    }
    int run(IfCmdBase* cmd)
    {
        proxy->send(cmd);
        loop.waitFor([&] { return cmd->isFinished(); }, 5000);
        return cmd->state();
    }
    int progress()
    {
        IfKolsExportAviProgress* cmd = nullptr;
        EXPECT_TRUE(io.create(&cmd));
        QIfPtr<IfKolsExportAviProgress> held = QIfPtr<IfKolsExportAviProgress>::adopt(cmd);
        EXPECT_EQ(run(cmd), int(IfCmdBase::Success));
        return cmd->res().progress;
    }
    bool finished() { return fake.waitFor([&] { return !listener.texts.isEmpty(); }, 15000); }
    // A start the recorder's side refused: status 2 with the closing text as its reason, that text
    // posted once and logged once.
    void expectRefused(IfKolsExportAviStart* cmd, const QString& text)
    {
        EXPECT_EQ(cmd->state(), int(IfCmdBase::Failed));
        EXPECT_EQ(cmd->errorText(), text);
        EXPECT_EQ(listener.texts, QStringList { text });
        int lines = 0;
        for (const FakeLog::Line& line : log.lines())
            lines += line.text == text && line.source == QLatin1String("kols archive export");
        EXPECT_EQ(lines, 1) << text.toStdString();
        log.clear();
    }
    // ffprobe's view of the file's video stream.
    QJsonObject probe(const QString& file)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/ffprobe"), { "-v", "error", "-count_frames", "-select_streams", "v:0",
            "-show_streams", "-of", "json", file });
        if (!p.waitForFinished(30000))
            return {};
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("streams").toArray().first().toObject();
    }

    QTemporaryDir dir;
    QString remote;
    QMediaCodecFactory codecs { nullptr, nullptr, nullptr, nullptr, &allocator };
    QKolsArchiveEnv env;
    std::unique_ptr<QKolsArchive> set;
    QIfPtr<FakeObjectProxy> proxy;
    Listener listener;
    QCoreCallback callbacks;
};

} // namespace

TEST_F(Export, ARangeBecomesAnAviThatFfprobeReads)
{
    EXPECT_EQ(set->exportConnection()->objectName(), device->configItemObject(QStringLiteral("object.kolsAviExport.0")));
    EXPECT_EQ(progress(), 0) << "idle";
    const QString out = dir.filePath(QStringLiteral("plain"));
    // Held in the middle of its range: a range this short is otherwise written before the checks.
    fake.command({ { "cmd", "archive_hold" }, { "at", 15 } });
    QIfPtr<IfKolsExportAviStart> cmd = startCmd(10, 20, out);
    ASSERT_EQ(run(cmd.get()), int(IfCmdBase::Success));
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("archive_held")).isEmpty(); }));
    EXPECT_TRUE(set->exportConnection()->isRunning());
    // A second start while it runs: busy, the first goes on.
    QIfPtr<IfKolsExportAviStart> second = startCmd(30, 40, out, QStringLiteral("other.avi"));
    EXPECT_EQ(run(second.get()), int(IfCmdBase::ServerBusy));
    EXPECT_TRUE(listener.texts.isEmpty());
    fake.command({ { "cmd", "archive_release" } });
    ASSERT_TRUE(finished());
    EXPECT_EQ(listener.texts, QStringList { "Export success" });
    EXPECT_FALSE(set->exportConnection()->hasSocket());

    const QJsonObject stream = probe(QDir(out).filePath(QStringLiteral("out.avi")));
    EXPECT_EQ(stream.value("codec_name").toString(), QStringLiteral("mpeg4"));
    EXPECT_EQ(stream.value("width").toInt(), 176);
    EXPECT_EQ(stream.value("height").toInt(), 144);
    // From the key frame before the start (0) to the last frame of the range (20).
    EXPECT_EQ(stream.value("nb_read_frames").toString().toInt(), 21);
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("other.avi"))));

    // The fake saw the seek to the start, with no flags, and one frame asked for at a time.
    const QJsonObject seek = fake.events(QStringLiteral("seek")).last();
    EXPECT_EQ(qint64(seek.value("time").toDouble()), QTimestamp::toWindowsTime(frameTime(10)));
    EXPECT_EQ(seek.value("mask").toInt(), 1 << 2);
    EXPECT_EQ(seek.value("flags").toInt(), 0);
    for (const auto& r : fake.frames(1003, seek.value("sock").toInt()))
        EXPECT_EQ(qFromLittleEndian<qint32>(r.data.constData()), 1);
}

TEST_F(Export, AnAskedSizeIsEncodedAgainAndAFileNobodyCouldWriteIsNoSuccess)
{
    const QString out = dir.filePath(QStringLiteral("scaled"));
    QIfPtr<IfKolsExportAviStart> cmd = startCmd(0, 10, out);
    cmd->req().cx = 352;
    cmd->req().cy = 288;
    ASSERT_EQ(run(cmd.get()), int(IfCmdBase::Success));
    ASSERT_TRUE(finished());
    EXPECT_EQ(listener.texts, QStringList { "Export success" });
    const QJsonObject stream = probe(QDir(out).filePath(QStringLiteral("out.avi")));
    EXPECT_EQ(stream.value("codec_name").toString(), QStringLiteral("mpeg4"));
    EXPECT_EQ(stream.value("width").toInt(), 352);
    EXPECT_EQ(stream.value("height").toInt(), 288);
    EXPECT_EQ(stream.value("nb_read_frames").toString().toInt(), 11);

    // The overlay needs a GUI application, which this test program is not: every frame is refused,
    // no file is made, and the export must not call that a success.
    listener.texts.clear();
    const QString text = dir.filePath(QStringLiteral("text"));
    QIfPtr<IfKolsExportAviStart> overlay = startCmd(0, 10, text);
    overlay->req().drawText = true;
    ASSERT_EQ(run(overlay.get()), int(IfCmdBase::Success));
    ASSERT_TRUE(finished());
    EXPECT_EQ(listener.texts, QStringList { "Error creating the output file!" });
    EXPECT_TRUE(QDir(text).entryList(QDir::Files).isEmpty());
}

TEST_F(Export, RefusedStartsLeaveOnlyTheirStatus)
{
    // Equal times: 5, after the folder test made the folder.
    const QString made = dir.filePath(QStringLiteral("made/here"));
    QIfPtr<IfKolsExportAviStart> equal = startCmd(10, 10, made);
    EXPECT_EQ(run(equal.get()), int(IfCmdBase::InvalidArgument));
    EXPECT_TRUE(QDir(made).exists());
    EXPECT_TRUE(QDir(made).entryList(QDir::Files).isEmpty());
    // Times a Windows file time cannot hold: 5, before any arithmetic on them.
    const qint64 lowest = std::numeric_limits<qint64>::min();
    const qint64 highest = std::numeric_limits<qint64>::max();
    for (const auto& range : { std::pair(lowest, highest), std::pair(frameTime(10), highest),
             std::pair(lowest, frameTime(20)), std::pair(qint64(-11644473600000LL), frameTime(20)) }) {
        QIfPtr<IfKolsExportAviStart> outside = startCmd(10, 20, made);
        outside->req().startTime = range.first;
        outside->req().endTime = range.second;
        EXPECT_EQ(run(outside.get()), int(IfCmdBase::InvalidArgument)) << range.first << " " << range.second;
    }
    // A folder that cannot be written: 4.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QIfPtr<IfKolsExportAviStart> unwritable = startCmd(10, 20, dir.filePath(QStringLiteral("file/below")));
    EXPECT_EQ(run(unwritable.get()), int(IfCmdBase::PermissionDenied));
    EXPECT_FALSE(set->exportConnection()->isRunning());
    EXPECT_TRUE(listener.texts.isEmpty());
    EXPECT_TRUE(fake.events(QStringLiteral("seek")).isEmpty());
}

TEST_F(Export, APeerNeedsTheCameraRightAndAPathUnderTheRemoteFolder)
{
    QIfPtr<FakeUser> user(new FakeUser);
    auto fromPeer = [&](IfMsgBase* msg) {
        QPeerUser peer;
        ASSERT_TRUE(QPeerUser::make(user.get(), &peer));
        ASSERT_TRUE(qStampFromPeer(msg, peer, QStringLiteral("10.0.0.9")));
    };
    QIfPtr<IfKolsExportAviStart> noRight = startCmd(10, 20, remote + QStringLiteral("/a"));
    fromPeer(noRight.get());
    EXPECT_EQ(run(noRight.get()), int(IfCmdBase::PermissionDenied));
    EXPECT_FALSE(QDir(remote + QStringLiteral("/a")).exists()) << "nothing made for a refused sender";

    user->allowDevice(QStringLiteral("kols.1"));
    user->grant(QStringLiteral("kols.1"), QStringLiteral("video"), 2);
    QDir().mkpath(remote);
    ASSERT_TRUE(QFile::link(dir.path(), remote + QStringLiteral("/link")));
    for (const QString& path : { dir.filePath(QStringLiteral("elsewhere")), remote + QStringLiteral("/../escape"),
             remote + QStringLiteral("/link/through"), QStringLiteral("relative/path") }) {
        SCOPED_TRACE(path.toStdString());
        QIfPtr<IfKolsExportAviStart> bad = startCmd(10, 20, path);
        fromPeer(bad.get());
        EXPECT_EQ(run(bad.get()), int(IfCmdBase::PermissionDenied));
    }
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("through"))).exists()) << "no folder made through the link";
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("escape"))).exists());

    QIfPtr<IfKolsExportAviStart> good = startCmd(10, 12, remote + QStringLiteral("/cases/1"));
    fromPeer(good.get());
    EXPECT_EQ(run(good.get()), int(IfCmdBase::Success));
    ASSERT_TRUE(finished());
    EXPECT_EQ(listener.texts, QStringList { "Export success" });
    EXPECT_TRUE(QFile::exists(remote + QStringLiteral("/cases/1/out.avi")));
}

TEST_F(Export, CancelAndEveryFailureEndWithExactlyOneClosingText)
{
    // Cancel while idle does nothing.
    IfKolsExportAviCancel* idle = nullptr;
    ASSERT_TRUE(io.create(&idle));
    QIfPtr<IfKolsExportAviCancel> idleHeld = QIfPtr<IfKolsExportAviCancel>::adopt(idle);
    proxy->send(idle);
    loop.spin(20);
    EXPECT_TRUE(listener.texts.isEmpty());

    struct Case
    {
        const char* what;
        std::function<void(QIfPtr<IfKolsExportAviStart>&)> prepare;
        std::function<void()> during;
        const char* text;
        bool started; // the start answered with success: pictures of the range were written
    };
    const Case cases[] = {
        // Camera 1's recording comes with camera 3 in its frame heads.
        { "another camera", [](QIfPtr<IfKolsExportAviStart>& c) { c->req().camera = 1; }, nullptr,
            "Archive read error!", false },
        { "no data at the seek", [](QIfPtr<IfKolsExportAviStart>& c) { c->req().camera = 5; }, nullptr,
            "Archive seek error!", false },
        { "a recording that stops inside the range, its pictures written", [](QIfPtr<IfKolsExportAviStart>& c) {
             c->req().endTime = frameTime(200);
         }, nullptr, "Export success", true },
        { "login code 2", nullptr, nullptr, "KOLS authorization error!", false },
        { "login code 7", nullptr, nullptr, "KOLS authorization error!", false },
        { "cancel", [](QIfPtr<IfKolsExportAviStart>& c) { c->req().endTime = frameTime(74); }, nullptr,
            "Export canceled", true },
    };
    fake.command({ { "cmd", "recording" }, { "camera", 1 }, { "file", dir.filePath(QStringLiteral("rec.m4v")) },
        { "format", "m4v" }, { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) }, { "time", recordingStart },
        { "step", frameStep }, { "as_camera", 3 } });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.texts.clear();
        const QString what = QString::fromLatin1(c.what);
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"),
            what == "login code 2" ? 2 : what == "login code 7" ? 7 : 0);
        const QString folder = dir.filePath(QStringLiteral("c%1").arg(n++));
        QIfPtr<IfKolsExportAviStart> cmd = startCmd(10, 20, folder);
        if (c.prepare)
            c.prepare(cmd);
        // Held in the middle of its range, so that the cancel comes before its end.
        if (what == "cancel")
            fake.command({ { "cmd", "archive_hold" }, { "at", 40 } });
        if (!c.started) {
            EXPECT_EQ(run(cmd.get()), int(IfCmdBase::Failed));
            EXPECT_EQ(cmd->errorText(), QString::fromLatin1(c.text));
        } else {
            ASSERT_EQ(run(cmd.get()), int(IfCmdBase::Success));
        }
        if (what == "cancel") {
            ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("archive_held")).isEmpty(); }));
            IfKolsExportAviCancel* stop = nullptr;
            ASSERT_TRUE(io.create(&stop));
            QIfPtr<IfKolsExportAviCancel> held = QIfPtr<IfKolsExportAviCancel>::adopt(stop);
            proxy->send(stop);
        }
        ASSERT_TRUE(finished());
        if (what == "cancel")
            fake.command({ { "cmd", "archive_release" } });
        loop.spin(30);
        EXPECT_EQ(listener.texts, QStringList { QString::fromLatin1(c.text) });
        EXPECT_FALSE(set->exportConnection()->isRunning());
        // Only an export that reached its end leaves a file; a cancelled one leaves none, not even
        // its part written so far.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.size(), what == "cancel" || !c.started ? 0 : 1) << left.join(' ').toStdString();
    }
    bool loggedRefusal = false;
    for (const FakeLog::Line& line : log.lines())
        loggedRefusal |= line.text == QLatin1String("Maximum connection count") && line.source == QLatin1String("kols archive export");
    EXPECT_TRUE(loggedRefusal);
}

// A recorder that no longer answers: the start waits for the range's first picture; its caller
// giving up (a closed wait, a timed-out request) ends the export, with no file.
TEST_F(Export, AStartItsCallerGaveUpOnEndsTheExport)
{
    fake.command({ { "cmd", "archive_silent" }, { "on", true } });
    const QString out = dir.filePath(QStringLiteral("silent"));
    QIfPtr<IfKolsExportAviStart> cmd = startCmd(10, 20, out);
    proxy->send(cmd.get());
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("archive_unanswered")).isEmpty(); }, 10000));
    EXPECT_FALSE(cmd->isFinished()) << "no picture of the range yet";
    EXPECT_TRUE(set->exportConnection()->isRunning());
    cmd->cancel();
    ASSERT_TRUE(finished());
    loop.spin(10);
    EXPECT_EQ(listener.texts, QStringList { "Export canceled" });
    EXPECT_FALSE(set->exportConnection()->isRunning());
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    fake.command({ { "cmd", "archive_silent" }, { "on", false } });
}

TEST_F(Export, ProgressFollowsTheServerTimeOfTheFrameWrittenLast)
{
    // The export on fake sockets, fed by hand: the fake server is not used here.
    set.reset();
    FakeSocketFactory sockets;
    set = std::make_unique<QKolsArchive>(&app, &loop.scheduler, &sockets, server, device.get(), 0x4, 0, 0, env);
    QKolsAviExportConnection* exporter = set->exportConnection();
    proxy = objects.fallback.proxy(exporter->objectName());
    ASSERT_TRUE(proxy);
    callbacks.disconnectAll();
    callbacks.connect(proxy->messageNotifier(), &listener, &Listener::finished);
    EXPECT_EQ(progress(), 0);
    QIfPtr<IfKolsExportAviStart> cmd = startCmd(0, 50, dir.filePath(QStringLiteral("p")));
    proxy->send(cmd.get());
    loop.waitFor([&] { return exporter->isRunning(); }, 5000);
    ASSERT_TRUE(exporter->isRunning());
    EXPECT_FALSE(cmd->isFinished()) << "answered once the recorder shows the range's pictures";
    FakeMsgSocket* s = sockets.last();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->port, fake.port() + 1);
    s->setState(IfMsgSocket::Connected);
    exporter->stateChanged(0, IfMsgSocket::Connected);
    kols::QKolsLoginReply ok;
    const QByteArray login = ok.toBytes();
    exporter->dataReceived(0, 21, login.constData(), quint32(login.size()));
    QByteArray seekDone(36, '\0');
    qToLittleEndian<qint64>(1, seekDone.data() + 8);
    exporter->dataReceived(0, 1002, seekDone.constData(), quint32(seekDone.size()));
    EXPECT_EQ(s->frames.last().kind, 1003u);
    EXPECT_EQ(progress(), 0) << "running, nothing written yet";
    // One frame whose server time is the middle of the range.
    QByteArray picture = QByteArray::fromHex("000001b0f5000001b509000001000000012000c48d8800cd3204709443000001b24c61766335"
                                             "382e35342e313030000001b658");
    QByteArray body(8, '\0');
    qToLittleEndian<quint32>(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144), body.data());
    body += picture;
    kols::QKolsReadReply head;
    head.camera = 2;
    head.time = QTimestamp::toWindowsTime(frameTime(25));
    head.frameType = 1;
    head.dataSize = body.size();
    QByteArray record = head.toBytes() + body;
    qToLittleEndian<qint64>(QTimestamp::toWindowsTime(frameTime(25)), record.data() + 32);
    exporter->dataReceived(0, 1004, record.constData(), quint32(record.size()));
    EXPECT_EQ(cmd->state(), int(IfCmdBase::Success)) << "its first picture is written";
    EXPECT_EQ(progress(), 50);
    EXPECT_TRUE(exporter->isRunning());
    // The recorder's time of the next frame is any value: far before the range it shows 0 %.
    qToLittleEndian<qint64>(std::numeric_limits<qint64>::min() + 1, record.data() + 32);
    exporter->dataReceived(0, 1004, record.constData(), quint32(record.size()));
    EXPECT_TRUE(exporter->isRunning());
    EXPECT_EQ(progress(), 0);
    // A socket error while running ends it; while idle it only closes the socket.
    s->error = QStringLiteral("Connection reset");
    s->setState(IfMsgSocket::Error);
    exporter->stateChanged(0, IfMsgSocket::Error);
    loop.spin(20);
    EXPECT_EQ(listener.texts, QStringList { "KOLS connection error!" });
    EXPECT_FALSE(exporter->isRunning());
    EXPECT_EQ(progress(), 0);
    set.reset();
}

TEST_F(Export, AFullDiskEndsWithAWriteErrorNotWithSuccess)
{
    // The process may write files of at most 16 KiB while the export runs; a write past that fails
    // with EFBIG (the signal that would end the process is ignored).
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit low = saved;
    low.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    QIfPtr<IfKolsExportAviStart> cmd = startCmd(0, 70, dir.filePath(QStringLiteral("full")));
    const int started = run(cmd.get());
    const bool ended = started == int(IfCmdBase::Success) && finished();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(started, int(IfCmdBase::Success));
    ASSERT_TRUE(ended);
    // The system's reason below the text, and no cut file left.
    EXPECT_EQ(listener.texts,
        QStringList { "Error writing the output file!\n" + QString::fromLocal8Bit(strerror(EFBIG)) });
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("full"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Ranges against the recording of 75 frames with a key picture every 25: the pictures of a range
// begin at the key picture that opens it and end at its last; one that holds nothing says so and
// leaves no file.
TEST_F(Export, ARangeHoldsItsOwnPicturesAndAnEmptyOneIsSaidToBe)
{
    struct Case
    {
        int first;
        int last;
        int frames; // 0: nothing recorded there
    };
    const Case cases[] = {
        { 30, 40, 16 }, // from the key picture 25
        { 25, 25 + 1, 2 },
        { -10, 5, 6 }, // begins before the recording
        { 60, 74, 25 }, // ends with the recording's last picture
        { 100, 110, 0 }, // after the recording
        { 77, 90, 0 },
        { -100, -90, 0 }, // before it
        { -3, -1, 0 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.first).arg(c.last).toStdString());
        listener.texts.clear();
        const QString out = dir.filePath(QStringLiteral("r%1").arg(n++));
        QIfPtr<IfKolsExportAviStart> cmd = startCmd(c.first, c.last, out);
        run(cmd.get());
        ASSERT_TRUE(finished());
        loop.spin(10);
        if (c.frames == 0) {
            expectRefused(cmd.get(), QStringLiteral("No recording in this time range!"));
            EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
            continue;
        }
        EXPECT_EQ(cmd->state(), int(IfCmdBase::Success));
        EXPECT_EQ(listener.texts, QStringList { "Export success" });
        EXPECT_EQ(probe(QDir(out).filePath(QStringLiteral("out.avi"))).value("nb_read_frames").toString().toInt(),
            c.frames);
    }
}

// A recorder in Warsaw records 2 s before the clock is put back at 03:00 summer time and 1 s after
// (frames 50 to 74 have the local times 02:00:00 to 02:00:00.96 again). A range across the change
// is exported whole, and so is one that begins in the hour's second pass: the recorder's seek lands
// on the first pass's local time, and the pictures' times going back show where the second begins.
// Only a recording that never shows the clock put back cannot tell the passes apart, and the answer
// says so.
TEST_F(Export, ARangeAcrossTheClockPutBackIsExportedAndItsSecondPassToo)
{
    ZoneScope zone("Europe/Warsaw");
    const qint64 wall = QDateTime(QDate(2027, 10, 31), QTime(2, 59, 58), Qt::UTC).toMSecsSinceEpoch();
    const qint64 fileTime = (wall + 11644473600000LL) * 10000;
    fake.command({ { "cmd", "recording" }, { "camera", 2 }, { "file", dir.filePath(QStringLiteral("rec.m4v")) },
        { "format", "m4v" }, { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) },
        { "time", fileTime }, { "step", frameStep }, { "back_at", 50 } });
    // Frame n of the recording in engine time: 00:59:58 UTC plus 40 ms a frame.
    const qint64 first = QDateTime(QDate(2027, 10, 31), QTime(0, 59, 58), Qt::UTC).toMSecsSinceEpoch();
    auto at = [&](int n) { return first + n * 40; };
    struct Case
    {
        const char* what;
        qint64 from;
        qint64 to;
        int frames; // 0: the answer says the hour is unclear
    };
    const Case cases[] = {
        { "across the change", at(25), at(62) + 20, 38 },
        { "the first pass", at(12) + 20, at(37) + 20, 38 },
        { "from before the change into the second pass", at(40), at(74), 50 },
        // From the key picture 50, the first of the second pass.
        { "the second pass", at(55), at(65), 16 },
        { "the second pass to the recording's end", at(50), at(74) + 500, 25 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.texts.clear();
        const QString out = dir.filePath(QStringLiteral("dst%1").arg(n++));
        QIfPtr<IfKolsExportAviStart> cmd = startCmd(0, 1, out);
        cmd->req().startTime = c.from;
        cmd->req().endTime = c.to;
        ASSERT_EQ(run(cmd.get()), int(IfCmdBase::Success));
        ASSERT_TRUE(finished());
        loop.spin(10);
        EXPECT_EQ(listener.texts, QStringList { "Export success" });
        EXPECT_EQ(probe(QDir(out).filePath(QStringLiteral("out.avi"))).value("nb_read_frames").toString().toInt(),
            c.frames);
    }

    // A range of the first pass is kept only once the recording shows its pictures were of it: one
    // that goes on past 03:00 without the clock put back was of the second pass (nothing of the
    // range is recorded), one that ends inside the hour cannot tell; nor can it tell a range of the
    // second pass. A range of the second pass in a recording that went back before it holds nothing.
    struct Other
    {
        const char* what;
        qint64 recorded; // the recording's first local time
        qint64 from;
        qint64 to;
        const char* text;
    };
    const qint64 twoFiftyEight = QDateTime(QDate(2027, 10, 31), QTime(2, 58), Qt::UTC).toMSecsSinceEpoch();
    const qint64 firstPass258 = QDateTime(QDate(2027, 10, 31), QTime(0, 58), Qt::UTC).toMSecsSinceEpoch();
    const qint64 secondPass258 = firstPass258 + 3600000;
    const Other others[] = {
        { "on past the hour", wall, at(12) + 20, at(37) + 20, "No recording in this time range!" },
        { "ending inside the hour", twoFiftyEight, firstPass258 + 500, firstPass258 + 1500,
            "The recorder's times cannot tell this hour from the hour before the clock was put back!" },
        { "the second pass, ending inside the hour", twoFiftyEight, secondPass258 + 500, secondPass258 + 1500,
            "The recorder's times cannot tell this hour from the hour before the clock was put back!" },
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.what);
        fake.command({ { "cmd", "recording" }, { "camera", 2 }, { "file", dir.filePath(QStringLiteral("rec.m4v")) },
            { "format", "m4v" }, { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) },
            { "time", (o.recorded + 11644473600000LL) * 10000 }, { "step", frameStep } });
        listener.texts.clear();
        const QString out = dir.filePath(QStringLiteral("dst%1").arg(n++));
        QIfPtr<IfKolsExportAviStart> cmd = startCmd(0, 1, out);
        cmd->req().startTime = o.from;
        cmd->req().endTime = o.to;
        run(cmd.get());
        ASSERT_TRUE(finished());
        loop.spin(10);
        expectRefused(cmd.get(), QString::fromLatin1(o.text));
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
    // The recording that went back at frame 50, asked for a second-pass second after its end.
    fake.command({ { "cmd", "recording" }, { "camera", 2 }, { "file", dir.filePath(QStringLiteral("rec.m4v")) },
        { "format", "m4v" }, { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) },
        { "time", fileTime }, { "step", frameStep }, { "back_at", 50 } });
    listener.texts.clear();
    const QString out = dir.filePath(QStringLiteral("dst%1").arg(n++));
    QIfPtr<IfKolsExportAviStart> after = startCmd(0, 1, out);
    after->req().startTime = at(74) + 1000;
    after->req().endTime = at(74) + 2000;
    run(after.get());
    ASSERT_TRUE(finished());
    loop.spin(10);
    expectRefused(after.get(), QStringLiteral("No recording in this time range!"));
}
