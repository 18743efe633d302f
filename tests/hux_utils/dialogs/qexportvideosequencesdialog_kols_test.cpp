// The event video export dialog against the Kols plugin's own export object, which reads the
// recordings of the fake Kols server on a network thread of its own; ffprobe reads the files.

#include "dialogs/qexportvideosequencesdialog.h"

#include "fakehux.h"
#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakedevicemanager.h"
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

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <future>
#include <memory>
#include <thread>

namespace {

constexpr qint64 recordingStart = 132000000000000000;
constexpr qint64 frameStep = 400000; // 40 ms
constexpr int recordedFrames = 250;  // 10 s
qint64 frameTime(int n) { return QTimestamp::fromWindowsTime(recordingStart + n * frameStep); }

class KolsHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
};


class KolsExportDialogTest : public ::testing::Test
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
        QExportVideoSequencesDialog::setPollInterval(5);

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
        devices.find(QStringLiteral("srv1"))->setChannelName(QStringLiteral("video"), 0, QStringLiteral("Gate"));
        devices.find(QStringLiteral("srv1"))->setChannelName(QStringLiteral("video"), 1, QStringLiteral("Yard"));

        // Cameras 0 and 1 record the same ten seconds.
        const QString file = dir.filePath(QStringLiteral("rec.m4v"));
        ASSERT_TRUE(libavfixture::run({ "-f", "lavfi", "-i", "testsrc2=size=176x144:rate=25", "-frames:v",
            QString::number(recordedFrames), "-c:v", "mpeg4", "-g", "25", "-bf", "0", "-f", "m4v", file }));
        for (int camera : { 0, 1 })
            fake.command({ { "cmd", "recording" }, { "camera", camera }, { "file", file }, { "format", "m4v" },
                { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoMPEG4, 176, 144)) }, { "time", recordingStart },
                { "step", frameStep } });

        const QKolsServerAddress server = fake.address();
        QKolsArchiveEnv env;
        env.makeStream = [](QKolsArchiveConnection1*) { return std::unique_ptr<QKolsArchiveStreamBase>(); };
        // Made before the network thread runs, so nothing of it runs anywhere else meanwhile.
        archive = std::make_unique<QKolsArchive>(
            &app, &network.scheduler, &factory, server, device.get(), 0, 0, 0, env);
        ASSERT_NE(archive->exportConnection(), nullptr);
        ASSERT_EQ(archive->exportConnection()->objectName(), QStringLiteral("object.kolsAviExport.0..srv1"));
        network.start();
        hux.coreApp = &app;
    }
    void TearDown() override
    {
        if (archive) {
            EXPECT_TRUE(network.call([this] { archive.reset(); }));
        }
        network.stop();
        io.exit();
        codecs.exit();
        QExportVideoSequencesDialog::setPollInterval(0);
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    // ffprobe's view of the file: its format and first video stream.
    QJsonObject probe(const QString& file)
    {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/ffprobe"),
            { "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", file });
        if (!p.waitForFinished(30000))
            return {};
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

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
};

} // namespace

TEST_F(KolsExportDialogTest, TwoCamerasBecomeTwoFilesOfTheAskedRange)
{
    QExportVideoSequencesDialog d(&hux, nullptr, QStringLiteral("object.kolsAviExport.0"));
    const QString out = dir.filePath(QStringLiteral("out"));
    d.dir1LineEdit->setText(out + QStringLiteral("/%cam%"));
    d.fileNameEdit->setText(QStringLiteral("%cam%_event"));
    d.preExportSpinBox->setValue(2);
    d.postExportSpinBox->setValue(2);
    const qint64 event = frameTime(125);
    d.showForEvent(event, { QStringLiteral("video..live..0..srv1..0"), QStringLiteral("video..live..0..srv1..1") },
        "left", "right", "top", "bottom");
    ASSERT_TRUE(d.camCheckBoxes[0]->isChecked());
    ASSERT_TRUE(d.camCheckBoxes[1]->isChecked());

    BoxCloser closer;
    d.buttonBox->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
    ASSERT_TRUE(d.isExporting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isExporting(); }, 120000)) << "the export did not end";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closer.boxes.isEmpty(); }, 10000));
    EXPECT_EQ(closer.boxes, QStringList { QStringLiteral("Export finished: Export success") });
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isPolling());

    for (const char* camera : { "Gate", "Yard" }) {
        SCOPED_TRACE(camera);
        const QString file = QDir(out + '/' + camera).filePath(QString::fromLatin1(camera) + "_event.mp4");
        ASSERT_TRUE(QFile::exists(file)) << qPrintable(QDir(out).entryList().join(' '));
        const QJsonObject probed = probe(file);
        const QJsonArray streams = probed.value("streams").toArray();
        ASSERT_EQ(streams.size(), 1) << "one video stream";
        const QJsonObject video = streams.first().toObject();
        EXPECT_EQ(video.value("codec_type").toString(), QStringLiteral("video"));
        EXPECT_EQ(video.value("codec_name").toString(), QStringLiteral("mpeg4")) << "encoded again with the captions";
        EXPECT_EQ(video.value("width").toInt(), 176);
        EXPECT_EQ(video.value("height").toInt(), 144);
        // The writer takes its container from the name the pattern gave: ".mp4" was appended.
        EXPECT_TRUE(probed.value("format").toObject().value("format_name").toString().contains(QLatin1String("mp4")))
            << probed.value("format").toObject().value("format_name").toString().toStdString();
        // Frames 75 to 175 (two seconds either side of the event), both ends in: the start is a key
        // frame, and no frame past the end is written.
        const int frames = video.value("nb_read_frames").toString().toInt();
        EXPECT_EQ(frames, 101);
        const double seconds = probed.value("format").toObject().value("duration").toString().toDouble();
        EXPECT_GE(seconds, 3.99);
        EXPECT_LE(seconds, 4.09);
    }
    // Each camera was read from its own seek to the start of the range.
    fake.poll();
    QList<int> seekCameras;
    for (const QJsonObject& seek : fake.events(QStringLiteral("seek"))) {
        EXPECT_EQ(qint64(seek.value("time").toDouble()), QTimestamp::toWindowsTime(event - 2000));
        seekCameras << seek.value("mask").toInt();
    }
    EXPECT_EQ(seekCameras, QList<int>({ 1 << 0, 1 << 1 }));
}
