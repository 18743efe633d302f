// The archive video export dialog against the Kols plugin's own export object, which reads the
// recording of the fake Kols server on a network thread of its own; ffprobe reads the file.

#include "archive/qexportavidialog.h"

#include "interfaces/archiveinterface.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakedevicemanager.h"
#include "fakehux.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "interfaces/ifdeviceinfo.h"
#include "kols/qkolsmessages.h"
#include "libavfixture.h"
#include "messageboxcloser.h"
#include "networkthread.h"
#include "dialogs/qcmddialog.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "app/qhuxfiledialog.h"
#include "objects/qiomanager.h"
#include "qkolsarchive.h"
#include "qkolsarchivestreambase.h"
#include "qkolsaviexportconnection.h"
#include "qmediabackendlibav.h"
#include "qmediacodecfactory.h"
#include "qmediaframeallocator.h"
#include "qnetworkscheduler.h"
#include "qnetworksocketfactory.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "texts/qtimestamp.h"
#include "requiretool.h"
#include "spawnedtool.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <future>
#include <memory>
#include <thread>

namespace {

constexpr qint64 recordingStart = 132000000000000000;
constexpr qint64 frameStep = 400000; // 40 ms
constexpr int recordedFrames = 250; // 10 s
qint64 frameTime(int n) { return QTimestamp::fromWindowsTime(recordingStart + n * frameStep); }

class KolsHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
};

// The player whose map range the dialog offers: seconds 2 to 6 of the recording.
class RangePlayer : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override { begin = from, end = to; }
    int playerNo() const override { return 0; }
    qint64 begin = 0;
    qint64 end = 0;
};


class KolsExportAviDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (libavfixture::ffmpeg().isEmpty() || !QFile::exists(QStringLiteral("/usr/bin/ffprobe")))
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg or ffprobe is missing";
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0);
        QCmdDialog::setDelays(30000, 100);
        QExportAviDialog::setPollInterval(5);
        QExportAviDialog::resetExportCounter();

        codecs.addBackend(new QMediaBackendLibAV(&options));
        codecs.init();
        registerKolsMessages(&io);
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setCodecs(&codecs);
        app.setIoManager(&io);
        app.setObjects(&registry);
        app.setDevices(&devices);
        io.init(&app);
        ASSERT_TRUE(registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get()));
        QIfPtr<IfDeviceInfo> device;
        ASSERT_TRUE(devices.device(QStringLiteral("srv1"), device.out()));
        devices.find(QStringLiteral("srv1"))->setName(QStringLiteral("North"));
        devices.find(QStringLiteral("srv1"))
            ->setChannelName(QStringLiteral("video"), 0, QStringLiteral("Gate"));

        // Camera 0 records ten seconds.
        const QString file = dir.filePath(QStringLiteral("rec.m4v"));
        ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v",
            QString::number(recordedFrames), "-c:v", "mpeg4", "-g", "25", "-bf", "0", "-f", "m4v", file }));
        fake.command({ { "cmd", "recording" }, { "camera", 0 }, { "file", file }, { "format", "m4v" },
            { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) }, { "time", recordingStart },
            { "step", frameStep } });

        const QKolsServerAddress server = fake.address();
        QKolsArchiveEnv env;
        env.makeStream = [](QKolsArchiveConnection1*) { return std::unique_ptr<QKolsArchiveStreamBase>(); };
        archive = std::make_unique<QKolsArchive>(
            &app, &network.scheduler, &factory, server, device.get(), 0, 0, 0, env);
        ASSERT_NE(archive->exportConnection(), nullptr);
        ASSERT_EQ(archive->exportConnection()->objectName(), QStringLiteral("object.kolsAviExport.0..srv1"));
        network.start();
        hux.coreApp = &app;
        player.begin = frameTime(50);
        player.end = frameTime(150);
    }
    void TearDown() override
    {
        if (archive) {
            EXPECT_TRUE(network.call([this] { archive.reset(); }));
        }
        network.stop();
        io.exit();
        codecs.exit();
        QExportAviDialog::setPollInterval(0);
        QExportAviDialog::resetExportCounter();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    QJsonObject probe(const QString& file)
    {
        // Spawned while the codecs' threads run (see spawnedtool.h).
        const hux_test::SpawnedRun p = hux_test::runSpawned(QStringLiteral("/usr/bin/ffprobe"),
            { "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", file }, 30000);
        if (!p.finished)
            return {};
        return QJsonDocument::fromJson(p.output).object();
    }
    QPushButton* ok(QExportAviDialog& d) { return d.buttonBox->button(QDialogButtonBox::Ok); }

    QTemporaryDir dir;
    FakeKolsServer fake;
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QMediaCodecFactory codecs { nullptr, nullptr, nullptr, nullptr, &allocator };
    QIoManager io;
    QCoreObjectManager registry;
    FakeDeviceManager devices;
    NetworkThread network;
    QNetworkSocketFactory factory { &log, nullptr, &network.scheduler, network.io };
    std::unique_ptr<QKolsArchive> archive;
    KolsHux hux;
    RangePlayer player;
};

} // namespace

TEST_F(KolsExportAviDialogTest, TheRangeBecomesAFileOfItsDuration)
{
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(QStringLiteral("video..live..0..srv1..0")));
    ASSERT_TRUE(d.hasExportObject());
    EXPECT_EQ(d.beginAtDateTimeEdit->dateTime().toMSecsSinceEpoch(), frameTime(50));
    EXPECT_EQ(d.finishAtDateTimeEdit->dateTime().toMSecsSinceEpoch(), frameTime(150));
    const QString file = dir.filePath(QStringLiteral("gate.mp4"));
    d.fileNameLineEdit->setText(file);

    BoxCloser closer;
    ok(d)->click();
    ASSERT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
    ASSERT_TRUE(d.isExporting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isExporting(); }, 120000)) << "the export did not end";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }, 10000));
    EXPECT_EQ(closer.boxes, QStringList { QStringLiteral("Export finished: Export success") });
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isPolling());

    ASSERT_TRUE(QFile::exists(file));
    const QJsonObject probed = probe(file);
    const QJsonArray streams = probed.value("streams").toArray();
    ASSERT_EQ(streams.size(), 1) << "one video stream";
    const QJsonObject video = streams.first().toObject();
    EXPECT_EQ(video.value("codec_type").toString(), QStringLiteral("video"));
    EXPECT_EQ(video.value("width").toInt(), 176);
    EXPECT_EQ(video.value("height").toInt(), 144);
    // Frames 50 to 150, both ends in: the start is a key frame, and no frame past the end is written.
    const int frames = video.value("nb_read_frames").toString().toInt();
    EXPECT_EQ(frames, 101);
    const double seconds = probed.value("format").toObject().value("duration").toString().toDouble();
    EXPECT_GE(seconds, 3.99);
    EXPECT_LE(seconds, 4.09);
    // The camera was read from its seek to the start of the range.
    fake.poll();
    const QVector<QJsonObject> seeks = fake.events(QStringLiteral("seek"));
    ASSERT_FALSE(seeks.isEmpty());
    EXPECT_EQ(qint64(seeks.first().value("time").toDouble()), QTimestamp::toWindowsTime(frameTime(50)));
    EXPECT_EQ(seeks.first().value("mask").toInt(), 1);
}

// The range as the dialog shows it, to whole seconds: a player's range that ends at .999 (shown
// as the second before) held almost a second more of pictures in the file. The file's pictures
// run from the asked first to the asked last, both in.
TEST_F(KolsExportAviDialogTest, TheFileHoldsTheRangeTheDialogShows)
{
    player.begin = frameTime(50);
    player.end = frameTime(100) + 999;
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(QStringLiteral("video..live..0..srv1..0")));
    EXPECT_EQ(d.finishAtDateTimeEdit->text(), QDateTime::fromMSecsSinceEpoch(frameTime(100)).toString(d.finishAtDateTimeEdit->displayFormat()));
    const QString file = dir.filePath(QStringLiteral("shown.mp4"));
    d.fileNameLineEdit->setText(file);
    BoxCloser closer;
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isExporting(); }, 120000)) << "the export did not end";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }, 10000));
    EXPECT_EQ(closer.boxes, QStringList { QStringLiteral("Export finished: Export success") });
    // The pictures' times in the file, first to last.
    const hux_test::SpawnedRun p = hux_test::runSpawned(QStringLiteral("/usr/bin/ffprobe"),
        { "-v", "error", "-select_streams", "v", "-show_entries", "frame=pts_time", "-of", "csv=p=0", file }, 30000);
    ASSERT_TRUE(p.finished);
    QList<double> times;
    for (const QByteArray& line : p.output.split('\n'))
        if (!line.trimmed().isEmpty())
            times << line.trimmed().toDouble();
    ASSERT_EQ(times.size(), 51) << "frames 50 to 100, both in: " << p.output.constData();
    EXPECT_NEAR(times.last() - times.first(), 2.0, 0.001) << "the asked range, first to last picture";
    fake.poll();
    const QVector<QJsonObject> seeks = fake.events(QStringLiteral("seek"));
    ASSERT_FALSE(seeks.isEmpty());
    EXPECT_EQ(qint64(seeks.first().value("time").toDouble()), QTimestamp::toWindowsTime(frameTime(50))) << "the first picture asked";
}

TEST_F(KolsExportAviDialogTest, CancelEndsTheExportWithItsText)
{
    // A minute of recording on camera 1, so the export is still reading when the cancel arrives.
    const QString longFile = dir.filePath(QStringLiteral("long.m4v"));
    ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v", "1500",
        "-c:v", "mpeg4", "-g", "25", "-bf", "0", "-f", "m4v", longFile }));
    fake.command({ { "cmd", "recording" }, { "camera", 1 }, { "file", longFile }, { "format", "m4v" },
        { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) }, { "time", recordingStart },
        { "step", frameStep } });
    devices.find(QStringLiteral("srv1"))->setChannelName(QStringLiteral("video"), 1, QStringLiteral("Yard"));
    player.begin = frameTime(0);
    player.end = frameTime(1475);
    QExportAviDialog d(&hux, &player);
    ASSERT_TRUE(d.prepare(QStringLiteral("video..live..0..srv1..1")));
    const QString file = dir.filePath(QStringLiteral("yard.mp4"));
    d.fileNameLineEdit->setText(file);
    BoxCloser closer;
    ok(d)->click();
    ASSERT_TRUE(d.isExporting());
    d.buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(d.isVisible()) << "kept until the object tells the end";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }, 60000));
    EXPECT_EQ(closer.boxes, QStringList { QStringLiteral("Export finished: Export canceled") });
    EXPECT_FALSE(d.isExporting());
    EXPECT_FALSE(d.isVisible());
}
