// The player's motion search over a real folder: a clip made by ffmpeg (a grey picture, a white
// square that stands still, moves from 10 s to 20 s and stands still again) written as H.264 through
// the storage library as the local archive writes it, then opened and searched by the engine plugins
// the player adds (its file archive over the loaded library, its motion search, FFmpeg decoding),
// driven by the commands the player's GUI sends.

#include "../support/annexbclip.h"
#include "../support/libavappmakers.h"
#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "archive/qarchivemessages.h"
#include "channels/qchannelinfo.h"
#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "qcorepluginmotionsearch.h"
#include "qkolsarchivestoragefactory.h"
#include "qplayerstartup.h"
#include "requiretool.h"
#include "tasks/qcmdwait.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace {

const QString kDevice = QStringLiteral("hux");
const QString kStorageObject = QStringLiteral("object.archive.file.storage..hux");
constexpr int DeltaFrame = 2;

// The clip: 320 x 240 at 25 pictures a second for 30 s, a 40 x 40 square at row 100 whose left edge
// goes from column 20 to column 260 between 10 s and 20 s.
constexpr int Width = 320;
constexpr int Height = 240;
constexpr int Side = 40;
constexpr int Top = 100;
constexpr int FirstLeft = 20;
constexpr int LastLeft = 260;

class Observer : public IfArchiveStorageObserver
{
public:
    bool progress(const QString&) override { return true; }
    void error(const QString& text) override { last = text; }
    QString last;
};

struct Search
{
    bool finished = false;
    QString error;
    QList<QMotionSearchResult> results;
};

class PlayerMotionSearchTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            return;
        const QString clip = s_dir->path() + "/square.mp4";
        const QString overlay = QStringLiteral("overlay=x='%1+%2*min(max(t-10\\,0)\\,10)':y=%3:shortest=1")
                                    .arg(FirstLeft)
                                    .arg((LastLeft - FirstLeft) / 10)
                                    .arg(Top);
        const QString graph = QStringLiteral("color=c=gray:s=%1x%2:r=25:d=30[bg];color=c=white:s=%3x%3:r=25:d=30[sq];"
                                             "[bg][sq]")
                                  .arg(Width)
                                  .arg(Height)
                                  .arg(Side)
            + overlay;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            { "-v", "error", "-y", "-f", "lavfi", "-i", graph, "-c:v", "libx264", "-preset", "veryfast", "-g", "25",
                "-keyint_min", "25", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-threads", "2", clip });
        if (ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0)
            s_clip = clip;
        else
            s_failure = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        if (s_clip.isEmpty() && s_failure.isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        ASSERT_TRUE(dir.isValid());
        engine.reset(new QApp(dir.path(),
            { "revuon", "-settings_path", dir.path() + "/settings", "-log_path", dir.path() + "/logs" }, kDevice, false,
            false, hux_test::libavAppMakers()));
        QPlayerStartup::addEnginePlugins(*engine, QStringLiteral(STRONGBOX_DIR));
        engine->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString());
        // The file archive's objects come with its thread.
        QDeadlineTimer deadline(60000);
        IfObjectProxy* proxy = nullptr;
        while (!engine->objects()->object(kStorageObject, &proxy) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_NE(proxy, nullptr) << "no file archive";
        proxy->release();
    }
    void TearDown() override
    {
        if (!engine)
            return;
        engine->coreConnectionManager()->disconnect();
        engine->exit();
        engine.reset();
    }

    template <class If> QIfPtr<If> make()
    {
        IfMsgBase* raw = nullptr;
        engine->ioManager()->create(If::IID, &raw);
        If* typed = nullptr;
        if (raw)
            raw->queryInterface(If::IID, reinterpret_cast<void**>(&typed));
        const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(raw);
        return QIfPtr<If>::adopt(typed);
    }
    // Sends the command to the named object and waits for its completion; its state.
    int send(const QString& name, IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!command || !engine->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 120000, true);
        return command->state();
    }
    QString searchObject() const
    {
        IfDeviceInfo* device = nullptr;
        if (!engine->devices()->device(kDevice, &device) || !device)
            return QString();
        const QString name = device->configItemObject(QLatin1String(QCorePluginMotionSearch::ObjectName));
        device->release();
        return name;
    }

    // Writes the clip into a new archive folder as camera 0 of the device; the time of its first
    // picture, 0 on failure (reported).
    qint64 record(const QString& folder)
    {
        IfFrameAllocator* frames = engine->frameAllocator();
        QKolsArchiveStorageFactory factory(frames, engine->log(), QStringLiteral(STRONGBOX_DIR));
        Observer observer;
        if (!factory.load()) {
            ADD_FAILURE() << "the storage library did not load";
            return 0;
        }
        const QString data = folder + "/rec";
        QDir().mkpath(data);
        IfArchiveStorageBuilder* builder = factory.createBuilder();
        const bool built = builder && builder->begin(folder, true, &observer) && builder->addPath(data)
            && builder->setPathSize(data, 256) && builder->end();
        if (builder)
            builder->destroy();
        IfArchiveStorage* storage = factory.createStorage();
        if (!built || !storage || !storage->open(folder, false, &observer)) {
            ADD_FAILURE() << "no archive: " << observer.last.toStdString();
            if (storage)
                storage->destroy();
            return 0;
        }
        const QString channel = QChannelInfo(kDevice, QStringLiteral("video"), 0, 0).name();
        storage->setDeviceName(kDevice, QStringLiteral("Square"));
        storage->addChannel(channel, QStringLiteral("Camera 1"), -1);
        IfArchiveStorageWriter* writer = storage->writer(channel);
        AnnexBClip clip(QFile::encodeName(s_clip).constData());
        const qint64 t0 = (QDateTime::currentMSecsSinceEpoch() - 3600000) / 1000 * 1000;
        int written = 0;
        const bool ok = writer && clip.ok() && clip.forEach([&](const uchar* bytes, int size, qint64 ms, bool key) {
            IfFrame* raw = nullptr;
            if (!frames->allocate(size, &raw) || !raw)
                return false;
            const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(raw);
            frame->setSize(size);
            std::copy(bytes, bytes + size, frame->data());
            IfFrameMeta* meta = frame->meta();
            meta->setCodec(IfFrame::VideoH264);
            meta->setTime(t0 + ms);
            meta->setCx(Width);
            meta->setCy(Height);
            meta->setFrameType(key ? IfFrameMeta::KeyFrame : DeltaFrame);
            // The writer's queue is bounded for a live pace: a refused frame waits for it to drain.
            QDeadlineTimer deadline(30000);
            bool queued = writer->write(frame.get());
            while (!queued && !deadline.hasExpired()) {
                QThread::msleep(1);
                queued = writer->write(frame.get());
            }
            written += queued ? 1 : 0;
            return queued;
        });
        storage->close();
        storage->destroy();
        EXPECT_TRUE(ok) << "the clip was not written";
        EXPECT_EQ(written, 750);
        return ok ? t0 : 0;
    }

    // A full search of camera 0 over the range, as the player's search view asks for it; the player
    // polls until it is finished.
    Search search(qint64 from, qint64 to, int sensitivity, int minInterval)
    {
        Search out;
        const QString object = searchObject();
        auto start = make<IfMotionSearchStart>();
        if (!start) {
            ADD_FAILURE() << "no command";
            return out;
        }
        QMotionSearchStartReq& r = start->req();
        r.device = kDevice;
        r.camera = 0;
        r.from = from;
        r.to = to;
        r.fastSearch = false;
        r.sensitivity = sensitivity;
        r.minInterval = minInterval;
        r.thumbnailCx = 160;
        r.thumbnailCy = 120;
        r.timeout = 60;
        if (send(object, start.get()) != IfCmdBase::Success) {
            ADD_FAILURE() << "the search was refused: " << start->state();
            return out;
        }
        QDeadlineTimer deadline(300000);
        while (!out.finished && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            auto get = make<IfMotionSearchGetState>();
            get->req().id = start->res().id;
            get->req().images = true;
            if (send(object, get.get()) != IfCmdBase::Success) {
                ADD_FAILURE() << "a poll was refused: " << get->state();
                return out;
            }
            out.finished = get->res().finished;
            out.error = get->res().error;
            out.results = get->res().results;
        }
        EXPECT_TRUE(out.finished) << "the search did not end";
        return out;
    }

    static QTemporaryDir* s_dir;
    static QString s_clip;
    static QString s_failure;
    QTemporaryDir dir;
    std::unique_ptr<QApp> engine;
};

QTemporaryDir* PlayerMotionSearchTest::s_dir = nullptr;
QString PlayerMotionSearchTest::s_clip;
QString PlayerMotionSearchTest::s_failure;

// The cells (32 x 32 over the picture) the square covers on its way, with one cell of margin for the
// scaling to 64 x 64.
bool onThePath(int cell)
{
    const int row = cell / 32, column = cell % 32;
    const int firstRow = Top * 32 / Height - 1, lastRow = (Top + Side - 1) * 32 / Height + 1;
    const int firstColumn = FirstLeft * 32 / Width - 1, lastColumn = (LastLeft + Side - 1) * 32 / Width + 1;
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
}

TEST_F(PlayerMotionSearchTest, TheMovingSquareIsOneEventFromTenToTwentySecondsOnItsPath)
{
    const QString folder = dir.path() + "/square";
    const qint64 t0 = record(folder);
    ASSERT_GT(t0, 0);
    auto open = make<IfArchiveOpen>();
    open->req().masterPath = folder;
    ASSERT_EQ(send(kStorageObject, open.get()), IfCmdBase::Success);

    struct Case
    {
        const char* name;
        int sensitivity;
        int minInterval;
        // The one event's span in ms from the first picture; no event when begin is negative.
        qint64 begin, end;
        bool pathOnly; // every cell that moved lies on the square's path
    };
    const Case cases[] = {
        // The square moves at 24 pixels a second: every analysed picture (four a second) differs.
        { "min interval 0", 200, 0, 10000, 20000, true },
        { "min interval 2", 200, 2, 10000, 20000, true },
        // White over grey differs by about 110, far below 254.
        { "sensitivity 1", 1, 0, -1, -1, true },
        // The threshold 0 makes every analysed picture a hit: one event over the whole clip.
        { "sensitivity 255", 255, 0, 0, 29750, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Search s = search(t0 - 60000, t0 + 60000, c.sensitivity, c.minInterval);
        // The range goes past the recording's end.
        EXPECT_EQ(s.error, "Archive end reached!");
        if (c.begin < 0) {
            EXPECT_TRUE(s.results.isEmpty()) << s.results.size();
            continue;
        }
        ASSERT_EQ(s.results.size(), 1);
        const QMotionSearchResult& e = s.results.first();
        EXPECT_EQ(e.camera, 0);
        // About: the detector compares pictures 250 ms apart, the first moved one with the still one
        // before it, and the event ends at the last hit.
        EXPECT_NEAR(double(e.time1 - t0), double(c.begin), 500.0);
        EXPECT_NEAR(double(e.time2 - t0), double(c.end), 500.0);
        int moved = 0;
        for (int cell = 0; cell < kMotionGridSize; ++cell) {
            if (e.motionMask[size_t(cell)] == 0)
                continue;
            ++moved;
            if (c.pathOnly) {
                EXPECT_TRUE(onThePath(cell)) << "cell " << cell << " level " << e.motionMask[size_t(cell)];
            }
        }
        if (c.pathOnly) {
            // The row through the square's middle moved from the start of its way to the end.
            const int row = (Top + Side / 2) * 32 / Height;
            for (int column = (FirstLeft + Side) * 32 / Width; column < LastLeft * 32 / Width; ++column)
                EXPECT_GE(e.motionMask[size_t(row * 32 + column)], 55) << "column " << column;
        }
        EXPECT_GT(moved, 0);
        // The thumbnail of the event's first picture, at most the asked size.
        const QImage thumbnail = QImage::fromData(e.image, "JPG");
        EXPECT_EQ(thumbnail.size(), QSize(160, 120));
    }
}

} // namespace
