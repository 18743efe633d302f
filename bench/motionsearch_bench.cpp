// The archive player's engine side on real folders: a full and a fast motion search of one camera's
// recording, and the open of a folder of many channels, each through the file-archive plugin and the
// motion-search plugin of an engine made as the player makes it (over the loaded libstrongbox.so, the
// FFmpeg back end, the task pool), driven by the commands the player sends. bench/motionsearch_bench.sh
// runs it next to ffmpeg and sqlite3 on the same files and prints the medians.
//
//   motionsearch_bench record <clip.mp4> <folder> [repeat [channels]]
//       writes the clip's H.264 through the storage as the local archive writes it, camera 0 of
//       device "hux" (with "channels", cameras 0..channels-1), the clip repeated "repeat" times one
//       after another; every key frame carries the motion levels since the previous one, as the
//       fast-search channel stores them while recording (the clip is decoded for that)
//   motionsearch_bench search <folder> full|fast
//       opens the folder, searches camera 0 over its whole range; prints "cpu_s", "events", "error"
//   motionsearch_bench open <folder>
//       prints "open_s" (wall seconds until the open is answered, its last progress "Archive open")
//       and "cpu_s"
// Each figure is of that step only (the engine's start and the folder's open before a search are
// not counted).

#include "../tests/support/annexbclip.h"
#include "../tests/support/libavappmakers.h"
#include "archive/qarchivemessages.h"
#include "benchutil.h"
#include "channels/qchannelinfo.h"
#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/ifmediacodecfactory.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "ifmediaobject.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "qarchivestoragecontrollerfile.h"
#include "qcorepluginmotionsearch.h"
#include "qkolsarchivestoragefactory.h"
#include "qmotiondetector.h"
#include "qpluginarchivefile.h"
#include "tasks/qcmdwait.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <memory>

namespace {

using namespace benchutil;

const QString kDevice = QStringLiteral("hux");
const QString kStorageObject = QStringLiteral("object.archive.file.storage..hux");
constexpr int DeltaFrame = 2;
constexpr int MaxInFlight = 3000;

QString cameraChannel(int camera) { return QChannelInfo(kDevice, QStringLiteral("video"), camera, 0).name(); }

class Quiet : public IfArchiveStorageObserver
{
public:
    bool progress(const QString& text) override
    {
        last = text;
        return true;
    }
    void error(const QString& text) override { std::fprintf(stderr, "storage: %s\n", qPrintable(text)); }
    QString last;
};

// The player's engine: its two engine plugins on the storage library built beside the programs.
class Engine
{
public:
    explicit Engine(const QString& dir)
        : m_app(new QApp(dir,
            { QStringLiteral("revuon"), QStringLiteral("-settings_path"), dir + "/settings",
                QStringLiteral("-log_path"), dir + "/logs" },
            kDevice, false, false, hux_test::libavAppMakers()))
    {
        m_archive = new QPluginArchiveFile(kDevice, QStringLiteral(STRONGBOX_DIR));
        m_app->pluginManager()->addObject(m_archive);
        m_app->pluginManager()->addObject(new QCorePluginMotionSearch(kDevice, nullptr));
        m_app->init();
        m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString());
        QElapsedTimer wait;
        wait.start();
        while (!m_archive->controller() && wait.elapsed() < 20000)
            QThread::msleep(5);
    }
    ~Engine()
    {
        m_app->coreConnectionManager()->disconnect();
        m_app->exit();
    }
    bool ready() const { return m_archive->controller() != nullptr; }
    QApp* app() const { return m_app.get(); }

    template <class If> QIfPtr<If> make()
    {
        IfMsgBase* raw = nullptr;
        m_app->ioManager()->create(If::IID, &raw);
        If* typed = nullptr;
        if (raw)
            raw->queryInterface(If::IID, reinterpret_cast<void**>(&typed));
        const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(raw);
        return QIfPtr<If>::adopt(typed);
    }
    int send(const QString& name, IfCmdBase* command, quint32 msec = 600000)
    {
        IfObjectProxy* raw = nullptr;
        if (!command || !m_app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, msec, true);
        return command->state();
    }
    bool open(const QString& folder)
    {
        auto open = make<IfArchiveOpen>();
        open->req().masterPath = folder;
        return send(kStorageObject, open.get()) == IfCmdBase::Success;
    }
    QString searchObject() const
    {
        IfDeviceInfo* device = nullptr;
        if (!m_app->devices()->device(kDevice, &device) || !device)
            return QString();
        const QString name = device->configItemObject(QLatin1String(QCorePluginMotionSearch::ObjectName));
        device->release();
        return name;
    }

private:
    std::unique_ptr<QApp> m_app;
    QPluginArchiveFile* m_archive = nullptr;
};

int record(const char* clipPath, const QString& folder, int repeat, int channels)
{
    QTemporaryDir dir;
    Engine engine(dir.path());
    AnnexBClip clip(clipPath);
    if (!engine.ready() || !clip.ok()) {
        std::fprintf(stderr, "no engine or clip\n");
        return 1;
    }
    IfApp* app = engine.app();
    IfFrameAllocator* frames = app->frameAllocator();
    const QString data = folder + QStringLiteral("/rec");
    QDir().mkpath(folder);
    QDir().mkpath(data);
    QKolsArchiveStorageFactory factory(frames, app->log(), QStringLiteral(STRONGBOX_DIR));
    Quiet quiet;
    if (!factory.load())
        return 1;
    IfArchiveStorageBuilder* builder = factory.createBuilder();
    const QFileInfo clipFile(QString::fromLocal8Bit(clipPath));
    // The clip's size with room for the index and the last open file.
    const qint64 sizeMb = 256 + clipFile.size() * repeat * channels / (1 << 20) * 5 / 4;
    const bool built = builder && builder->begin(folder, true, &quiet) && builder->addPath(data)
        && builder->setPathSize(data, sizeMb) && builder->end();
    if (builder)
        builder->destroy();
    IfArchiveStorage* storage = factory.createStorage();
    if (!built || !storage || !storage->open(folder, false, &quiet)) {
        std::fprintf(stderr, "no storage\n");
        return 1;
    }
    storage->setDeviceName(kDevice, QStringLiteral("Revuon bench"));
    std::vector<IfArchiveStorageWriter*> writers;
    for (int c = 0; c < channels; ++c) {
        storage->addChannel(cameraChannel(c), QStringLiteral("Camera %1").arg(c + 1), -1);
        writers.push_back(storage->writer(cameraChannel(c)));
        if (!writers.back())
            return 1;
    }
    // The levels the fast-search channel would collect while recording: every picture decoded and
    // fed to the detector, the highest level per cell handed to the next key frame.
    IfMediaObject* decoder = app->codecs()->createDecoder(frames);
    QMotionDetector detector(frames);
    QMotionLevels collected = qMotionLevelsZero();
    qint64 firstTime = 0;
    const qint64 t0 = (QDateTime::currentMSecsSinceEpoch() - qint64(repeat + 1) * 3600000) / 1000 * 1000;
    qint64 written = 0;
    qint64 span = 0;
    for (int r = 0; r < repeat; ++r) {
        const qint64 offset = t0 + r * span;
        qint64 last = 0;
        const bool ok = clip.forEach([&](const uchar* bytes, int size, qint64 ms, bool key) {
            // The library drops what its queues cannot hold: faster than a live pace, the writing
            // waits while many frames are in flight.
            while (frames->usedFrames() > MaxInFlight)
                QThread::usleep(200);
            IfFrame* raw = nullptr;
            if (!frames->allocate(size, &raw) || !raw)
                return false;
            const QIfPtr<IfFrame> frame = QIfPtr<IfFrame>::adopt(raw);
            frame->setSize(size);
            std::copy(bytes, bytes + size, frame->data());
            IfFrameMeta* meta = frame->meta();
            meta->setCodec(IfFrame::VideoH264);
            meta->setTime(offset + ms);
            meta->setCx(clip.width());
            meta->setCy(clip.height());
            meta->setFrameType(key ? IfFrameMeta::KeyFrame : DeltaFrame);
            last = qMax(last, ms);
            if (key && channels == 1) {
                IfMotionSearchMetaMsg* message = nullptr;
                if (app->ioManager()->create(&message) && message) {
                    message->data().time = firstTime;
                    message->data().motionMask = collected;
                    meta->setExData(IfFrameMeta::MOTION, message);
                    message->release();
                }
                collected.fill(0);
                firstTime = 0;
            }
            // The writer's queue is bounded for a live pace; faster than that, a refused frame waits
            // for the queue to drain.
            for (IfArchiveStorageWriter* writer : writers) {
                bool queued = writer->write(frame.get());
                for (int wait = 0; !queued && wait < 2000; ++wait) {
                    QThread::usleep(500);
                    queued = writer->write(frame.get());
                }
                written += queued ? 1 : 0;
            }
            if (channels != 1 || !decoder)
                return true;
            IfFrame* decoded = nullptr;
            if (decoder->process(frame.get(), &decoded) && decoded) {
                const QIfPtr<IfFrame> picture = QIfPtr<IfFrame>::adopt(decoded);
                if (detector.process(picture.get())) {
                    const QMotionLevels levels = detector.levels();
                    for (int i = 0; i < kMotionGridSize; ++i)
                        collected[size_t(i)] = qMax(collected[size_t(i)], levels[size_t(i)]);
                    if (firstTime == 0)
                        firstTime = detector.referenceTime();
                }
            } else if (decoded) {
                decoded->release();
            }
            return true;
        });
        if (!ok)
            return 1;
        span = last + 40;
    }
    if (decoder)
        decoder->destroy();
    storage->close();
    storage->destroy();
    std::printf("written %lld frames, %lld s per channel\n", static_cast<long long>(written),
        static_cast<long long>(span * repeat / 1000));
    return 0;
}

int search(const QString& folder, bool fast)
{
    QTemporaryDir dir;
    Engine engine(dir.path());
    if (!engine.ready() || !engine.open(folder)) {
        std::fprintf(stderr, "no engine or folder\n");
        return 1;
    }
    const QString object = engine.searchObject();
    auto start = engine.make<IfMotionSearchStart>();
    QMotionSearchStartReq& r = start->req();
    r.device = kDevice;
    r.camera = 0;
    r.from = 1;
    r.to = QDateTime::currentMSecsSinceEpoch();
    r.fastSearch = fast;
    r.sensitivity = 200;
    r.minInterval = 1;
    r.thumbnailCx = 160;
    r.thumbnailCy = 90;
    r.timeout = 60;
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    if (engine.send(object, start.get()) != IfCmdBase::Success) {
        std::fprintf(stderr, "start refused: %d\n", start->state());
        return 1;
    }
    QMotionSearchGetStateRes state;
    for (;;) {
        // The player's poll: the state and the results so far, without pictures.
        QThread::msleep(200);
        auto get = engine.make<IfMotionSearchGetState>();
        get->req().id = start->res().id;
        if (engine.send(object, get.get()) != IfCmdBase::Success)
            return 1;
        state = get->res();
        if (state.finished)
            break;
    }
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    // The clips move all the time: one event over the whole recording.
    qint64 covered = 0;
    for (const QMotionSearchResult& result : state.results)
        covered += result.time2 - result.time1;
    std::printf("cpu_s %.3f wall_s %.3f events %d in_events_s %.1f error \"%s\"\n", cpu,
        double(wall.elapsed()) / 1000, state.totalCount, double(covered) / 1000, qPrintable(state.error));
    return 0;
}

int openFolder(const QString& folder)
{
    QTemporaryDir dir;
    Engine engine(dir.path());
    if (!engine.ready())
        return 1;
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    if (!engine.open(folder)) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    auto status = engine.make<IfArchiveGetStatus>();
    engine.send(QStringLiteral("object.archive.file.status..hux"), status.get());
    std::printf("open_s %.3f cpu_s %.3f status \"%s\"\n", seconds, cpu, qPrintable(status->res().status));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("record") && argc >= 4)
        return record(argv[2], QString::fromLocal8Bit(argv[3]), argc > 4 ? qMax(1, atoi(argv[4])) : 1,
            argc > 5 ? qBound(1, atoi(argv[5]), 64) : 1);
    if (mode == QLatin1String("search") && argc >= 4)
        return search(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "fast");
    if (mode == QLatin1String("open") && argc >= 3)
        return openFolder(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: %s record CLIP FOLDER [REPEAT [CHANNELS]] | search FOLDER full|fast | open FOLDER\n",
        argv[0]);
    return 2;
}
