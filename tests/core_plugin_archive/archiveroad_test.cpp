// A camera recorded into the local archive and played back, inside a running engine: the hardware
// manager, "NetworkHttp", "NetworkRtsp", the RTSP camera plugin and the archive plugin as hux adds
// them, GStreamer's RTSP server on 127.0.0.1 and the storage library loaded from the build.

#include "archive/qarchivemessages.h"
#include "fakesettings.h"
#include "hardware/qhardwaremessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "libavappmakers.h"
#include "libavfixture.h"
#include "app/qapp.h"
#include "qarchivechannelwriter.h"
#include "qarchivelocalstream.h"
#include "qarchivescheduler.h"
#include "qarchivestoragecontroller.h"
#include "channels/qchannelobjecthelpers.h"
#include "tasks/qcmdwait.h"
#include "callbacks/qcorecallbackdirect.h"
#include "callbacks/qcorecallbackqueued.h"
#include "app/qcoreconnectionmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "qcorepluginhardwarertsp.h"
#include "qcorepluginnetworkhttp.h"
#include "qcorepluginnetworkrtsp.h"
#include "qpluginarchive.h"
#include "requiretool.h"
#include "rtspcamera/qrtspcameramessages.h"
#include "rtsptesting.h"
#include "rtsptestserverprocess.h"
#include "testtime.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <mutex>

namespace {

const QString kHardware = QStringLiteral("object.hardware..hux");
const QString kStorage = QStringLiteral("object.archive.local.storage..hux");

struct Picture
{
    qint64 time;
    bool key;
    QByteArray bytes;
};

// Keeps every encoded picture of a video stream (text frames left out).
class Pictures
{
public:
    explicit Pictures(IfVideoStream* stream)
        : m_stream(stream)
    {
        m_stream->encActivate(this, 0, 0);
        m_callback.connectFrame(m_stream->encodedNotifier(), this, &Pictures::onFrame, 0, 0);
    }
    ~Pictures()
    {
        m_callback.disconnectAll();
        m_stream->encRelease(this);
    }
    void onFrame(IfFrame* frame, int)
    {
        IfFrameMeta* meta = frame->meta();
        if (!meta || meta->codec() == IfFrame::VideoText)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pictures.push_back(Picture { meta->time(), meta->frameType() == IfFrameMeta::KeyFrame,
            QByteArray(reinterpret_cast<const char*>(frame->data()), frame->size()) });
    }
    std::vector<Picture> taken() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pictures;
    }
    size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pictures.size();
    }

private:
    IfVideoStream* m_stream;
    QCoreCallback m_callback;
    mutable std::mutex m_mutex;
    std::vector<Picture> m_pictures;
};

// The bound only catches what never comes; it is scaled for the build and the machine.
bool waitUntil(const std::function<bool()>& condition, int msec = 30000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

class ArchiveRoadTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        if (m_app) {
            m_app->coreConnectionManager()->disconnect();
            m_app->exit();
        }
        m_app.reset();
    }
    void startEngine()
    {
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false, hux_test::libavAppMakers()));
        ASSERT_TRUE(m_app->pluginManager()->addObject(
            new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true)));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QCorePluginNetworkHttp()));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QCorePluginNetworkRtsp()));
        ASSERT_TRUE(m_app->pluginManager()->addObject(new QCorePluginHardwareRtsp()));
        m_archive = new QPluginArchive(QStringLiteral("hux"), QStringLiteral(STRONGBOX_DIR));
        ASSERT_TRUE(m_app->pluginManager()->addObject(m_archive));
        m_app->init();
        ASSERT_TRUE(m_app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        ASSERT_TRUE(waitUntil([this] { return m_archive->controller() != nullptr; }));
    }
    template <class If> QIfPtr<If> make()
    {
        QIfPtr<If> made = qCreateChannelMessage<If>(&*m_app);
        EXPECT_TRUE(made);
        return made;
    }
    int send(const QString& name, IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!m_app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 60000, true);
        return command->state();
    }
    QString addCamera(QString* hardwareId = nullptr)
    {
        auto cmd = make<IfRtspAddCamera>();
        cmd->req().config.address = QStringLiteral("127.0.0.1");
        cmd->req().config.stream1.uri = QStringLiteral("/h264");
        cmd->req().config.stream1.port = m_server.port();
        cmd->req().config.stream1.transport = 1;
        cmd->req().config.enabled = true;
        EXPECT_EQ(send(kHardware, cmd.get()), IfCmdBase::Success);
        if (hardwareId)
            *hardwareId = cmd->res().hardwareId;
        auto list = make<IfHardwareChannelList>();
        EXPECT_EQ(send(kHardware, list.get()), IfCmdBase::Success);
        for (const QHardwareChannelConnection& c : list->res().channelList) {
            if (c.channelType == QStringLiteral("video") && c.hardwareId == cmd->res().hardwareId) {
                IfDeviceInfo* device = nullptr;
                EXPECT_TRUE(m_app->devices()->device(QStringLiteral("hux"), &device));
                const QIfPtr<IfDeviceInfo> held = QIfPtr<IfDeviceInfo>::adopt(device);
                return device->channelObject(QStringLiteral("video"), c.deviceChannel, -1);
            }
        }
        return QString();
    }
    // The archive made by its first path (a folder of its own), then sized.
    void makeArchive(const QString& data, qint64 sizeMb)
    {
        ASSERT_TRUE(QDir().mkpath(data));
        auto addPath = make<IfArchiveAddPath>();
        addPath->req().path = data;
        ASSERT_EQ(send(kStorage, addPath.get()), IfCmdBase::Success);
        auto size = make<IfArchiveSetPathSize>();
        size->req().path = data;
        size->req().sizeMb = sizeMb;
        ASSERT_EQ(send(kStorage, size.get()), IfCmdBase::Success);
    }
    int setChannel(const QString& id, int queueSize)
    {
        auto cmd = make<IfArchiveAddChannel>();
        cmd->req().info.id = id;
        cmd->req().info.recMode = 2;
        cmd->req().info.bufferSize = queueSize;
        return send(kStorage, cmd.get());
    }
    IfVideoStream* stream(const QString& object)
    {
        IfVideoChannel* raw = nullptr;
        if (!m_app->objects()->object(object, &raw) || !raw)
            return nullptr;
        const QIfPtr<IfVideoChannel> video = QIfPtr<IfVideoChannel>::adopt(raw);
        return video->stream(0);
    }

    QTemporaryDir m_dir;
    RtspTestServer m_server;
    std::unique_ptr<QApp> m_app;
    QPluginArchive* m_archive = nullptr;
};

TEST_F(ArchiveRoadTest, ACameraIsRecordedFromItsPrealarmAndPlayedBackByteForByte)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    ASSERT_TRUE(m_server.start());
    startEngine();
    const QString live = addCamera();
    ASSERT_FALSE(live.isEmpty());
    const QString id = archiveChannelId(live);

    // The archive is made by its first path, then sized.
    const QString data = m_dir.path() + QStringLiteral("/rec");
    ASSERT_NO_FATAL_FAILURE(makeArchive(data, 64));
    ASSERT_EQ(setChannel(id, 5), IfCmdBase::Success);

    // What the writer receives, as another consumer of the same stream sees it.
    IfVideoStream* source = stream(live);
    ASSERT_NE(source, nullptr);
    Pictures received(source);
    ASSERT_TRUE(waitUntil([&] { return received.count() >= 25 * 8; }, 60000));

    // The record action of a task that becomes active.
    QIfPtr<FakeSettings> settings(new FakeSettings(QStringLiteral("action")));
    settings->setValue(QStringLiteral("channelId"), archivePlayerObject(id, 1));
    settings->setValue(QStringLiteral("mode"), 0);
    const qint64 requested = received.taken().back().time;
    auto action = std::make_unique<QArchiveScheduler>(
        m_app.get(), nullptr, settings.get(), m_app->mainThread(), QStringLiteral("QArchiveScheduler.001"));
    action->start();
    const size_t atRequest = received.count();
    ASSERT_TRUE(waitUntil([&] { return received.count() >= atRequest + 25 * 3; }, 60000));
    // New settings make a new writer: the old one writes what it released before it goes.
    ASSERT_EQ(setChannel(id, 6), IfCmdBase::Success);
    const qint64 changed = received.taken().back().time;
    // Reopened: the library has closed its files, and the channel comes back from the settings.
    auto open = make<IfArchiveOpen>();
    open->req().masterPath = m_archive->controller()->path();
    ASSERT_EQ(send(kStorage, open.get()), IfCmdBase::Success);

    // Played back through the local stream of player 1.
    QArchiveLocalStream* local = m_archive->controller()->channelStream(id);
    ASSERT_NE(local, nullptr);
    IfVideoStream* player = stream(archivePlayerObject(id, 1));
    ASSERT_NE(player, nullptr);
    std::vector<Picture> played;
    // A view that comes is given what lies at the player's position, on the archive's queue and so
    // maybe after the seeks below: the position is put before the recording first, where there is
    // nothing to give.
    local->seek(requested - 60000);
    bool complete = false;
    {
        Pictures view(player);
        complete = waitUntil(
            [&] {
                const size_t from = view.count();
                if (!local->seek(requested - 60000))
                    return false;
                while (local->next()) { }
                const std::vector<Picture> taken = view.taken();
                played.assign(taken.begin() + std::ptrdiff_t(from), taken.end());
                return played.size() >= size_t(25 * 8);
            },
            60000);
    }
    // What the writers received, once the play is over: every picture played was received first.
    const std::vector<Picture> sent = received.taken();
    IfArchiveStorage* storage = m_archive->storage();
    if (!complete) {
        QString p, q;
        for (const Picture& x : played)
            p += QString::number((x.time - requested) / 40) + (x.key ? "K " : " ");
        for (const Picture& x : sent)
            q += QString::number((x.time - requested) / 40) + (x.key ? "K " : " ");
        ADD_FAILURE() << "played " << p.toStdString() << "\nsent " << q.toStdString();
    }
    ASSERT_TRUE(complete) << played.size() << " sent " << sent.size() << " open " << storage->isOpen()
                          << " rec " << storage->isRecOk() << " time1 " << storage->time1() << " time2 "
                          << storage->time2() << " requested " << requested;
    ASSERT_TRUE(played.front().key);
    EXPECT_LE(played.front().time, requested - 4000);
    // Through the seconds recorded after the request.
    EXPECT_GE(played.back().time, requested + 2500);

    // The pictures near one, in frames from the request.
    const auto around = [&](const std::vector<Picture>& list, size_t at) {
        std::string text;
        for (size_t i = at < 4 ? 0 : at - 4; i < list.size() && i < at + 5; ++i)
            text += std::to_string(list[i].time - requested) + (list[i].key ? "K" : "") + "/"
                + QCryptographicHash::hash(list[i].bytes, QCryptographicHash::Md5).toHex().left(4).toStdString() + " ";
        return text;
    };
    size_t at = 0;
    while (at < sent.size() && sent[at].time != played.front().time)
        ++at;
    ASSERT_LT(at, sent.size());
    // Up to the change of settings one writer recorded every picture it received, byte for byte; the
    // next writer's recording joins at a key picture.
    for (size_t i = 0; i < played.size(); ++i, ++at) {
        if (played[i].time > changed && at < sent.size() && sent[at].time != played[i].time) {
            ASSERT_TRUE(played[i].key) << i << ", played around it " << around(played, i);
            while (at < sent.size() && sent[at].time < played[i].time)
                ++at;
        }
        ASSERT_LT(at, sent.size()) << i << ", played around it " << around(played, i);
        ASSERT_EQ(played[i].time, sent[at].time) << i << ", played around it " << around(played, i) << ", sent "
                                                 << around(sent, at);
        ASSERT_EQ(played[i].bytes, sent[at].bytes) << i;
    }

    // Decoded by the engine for a viewer of the player, they are ffmpeg's decoding of the same
    // pictures as an elementary stream.
    if (libavfixture::ffmpeg().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "ffmpeg is not installed";
    const QString file = m_dir.path() + QStringLiteral("/played.h264");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (const Picture& picture : played)
            out.write(picture.bytes);
    }
    const QList<QByteArray> expected = libavfixture::frameMd5(file);
    ASSERT_EQ(size_t(expected.size()), played.size());
    std::mutex decodedMutex;
    QList<QByteArray> decoded;
    struct Viewer
    {
        std::mutex* mutex;
        QList<QByteArray>* sums;
        void onRaw(IfFrame* frame, int)
        {
            if (!frame->meta() || frame->meta()->codec() != IfFrame::RawVideo)
                return;
            const QByteArray sum = libavfixture::md5(libavfixture::packedPlanes(frame));
            std::lock_guard<std::mutex> lock(*mutex);
            *sums << sum;
        }
    } viewer { &decodedMutex, &decoded };
    QCoreCallback rawCallback;
    local->seek(requested - 60000);
    ASSERT_TRUE(player->rawActivate(&viewer, 320, 240));
    rawCallback.connectFrame(player->rawNotifier(), &viewer, &Viewer::onRaw, 0, 0);
    // One picture at a time, as a player paces them: a viewer's decoder keeps only what it can.
    auto decodedCount = [&] {
        std::lock_guard<std::mutex> lock(decodedMutex);
        return decoded.size();
    };
    // The camera still records into the channel: pictures written since the ones played above follow
    // them, and are handed too until the decoder has given back all the played ones (it may hold the
    // last of them until the next comes). Only the played ones are compared. The next picture goes
    // once the decoder has given back the ones before it, however long a loaded machine takes.
    int handed = 1;
    ASSERT_TRUE(local->seek(requested - 60000));
    while (decodedCount() < expected.size()) {
        ASSERT_TRUE(waitUntil([&] { return decodedCount() + 2 >= handed; }, 60000))
            << decodedCount() << " decoded of " << handed;
        if (!local->next())
            break;
        ++handed;
    }
    const bool all = waitUntil([&] {
        std::lock_guard<std::mutex> lock(decodedMutex);
        return decoded.size() >= expected.size();
    });
    rawCallback.disconnectAll();
    player->rawRelease(&viewer);
    ASSERT_TRUE(all) << decoded.size();
    decoded = decoded.mid(0, expected.size());
    // The first picture that differs says more than the lists do (the printer cuts them at 32).
    int differs = -1;
    for (int i = 0; i < qMin(decoded.size(), expected.size()) && differs < 0; ++i) {
        if (decoded[i] != expected[i])
            differs = i;
    }
    EXPECT_EQ(decoded.size(), expected.size());
    // Shortened sums from the start to just past the first difference.
    const auto sums = [&](const QList<QByteArray>& list) {
        QStringList cut;
        for (const QByteArray& sum : list.mid(0, qMin(differs + 3, 12)))
            cut << QString::fromLatin1(sum.left(8));
        return cut.join(' ').toStdString();
    };
    EXPECT_EQ(differs, -1) << "of " << expected.size() << " pictures, decoded " << sums(decoded) << " against "
                           << sums(expected);
    action.reset();
}

// A recorded camera removed and its archive channel deleted: its recordings keep the device channel
// number, the library channel number and the hardware id from the camera added next, so that the
// new camera neither records on nor plays back as the removed one.
TEST_F(ArchiveRoadTest, ADeletedArchiveChannelOfARemovedCameraKeepsItsNumbersWhileItsRecordingsLast)
{
    if (!RtspTestServer::available())
        HUX_SKIP_WITHOUT_TOOL() << "GStreamer's RTSP server is not installed";
    ASSERT_TRUE(m_server.start());
    startEngine();
    QString first;
    const QString live = addCamera(&first);
    ASSERT_EQ(live, QStringLiteral("video..live..0..hux..0"));
    const QString id = archiveChannelId(live);
    const QString data = m_dir.path() + QStringLiteral("/rec");
    ASSERT_NO_FATAL_FAILURE(makeArchive(data, 64));
    ASSERT_EQ(setChannel(id, 5), IfCmdBase::Success);
    QIfPtr<FakeSettings> settings(new FakeSettings(QStringLiteral("action")));
    settings->setValue(QStringLiteral("channelId"), archivePlayerObject(id, 1));
    settings->setValue(QStringLiteral("mode"), 0);
    auto action = std::make_unique<QArchiveScheduler>(
        m_app.get(), nullptr, settings.get(), m_app->mainThread(), QStringLiteral("QArchiveScheduler.001"));
    action->start();
    // The library's channel 0 holds a recording once a media file carries its number; some seconds of it.
    const auto recordedFiles = [&](int channel) {
        QStringList names;
        for (QDirIterator it(data, { QStringLiteral("m%1.*.vsd").arg(channel, 3, 10, QLatin1Char('0')) }, QDir::Files,
                 QDirIterator::Subdirectories);
             it.hasNext();)
            names << it.next();
        return names;
    };
    ASSERT_TRUE(waitUntil([&] { return !recordedFiles(0).isEmpty(); }, 60000));
    const QString channels = m_archive->controller()->path() + QStringLiteral("/channels.ini");
    // The index holds its row as a recording (a time past the free files' serial numbers), which is
    // what the archive asks when the channel goes.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "sqlite3 is not installed";
    const auto indexed = [&] {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
            { m_archive->controller()->path() + QStringLiteral("/index.vdb"),
                QStringLiteral("SELECT count(*) FROM files WHERE channel = 0 AND time >= 94354848000000000;") });
        return sqlite.waitForFinished(10000) && sqlite.readAllStandardOutput().trimmed().toInt() > 0;
    };
    ASSERT_TRUE(waitUntil(indexed, 60000));
    action.reset();

    // The camera removed, then its archive channel deleted: the operator stops recording it.
    auto remove = make<IfHardwareRemove>();
    remove->req().hardwareId = first;
    ASSERT_EQ(send(kHardware, remove.get()), IfCmdBase::Success);
    auto del = make<IfArchiveDelChannel>();
    del->req().id = id;
    ASSERT_EQ(send(kStorage, del.get()), IfCmdBase::Success);
    // Its number and name stay in the archive's channel file, with its recordings.
    EXPECT_EQ(QSettings(channels, QSettings::IniFormat).value(QStringLiteral("numbers/") + id), QVariant(0));
    EXPECT_FALSE(recordedFiles(0).isEmpty());

    // The next camera: another hardware id and another device channel; recorded, another library channel.
    QString next;
    const QString nextLive = addCamera(&next);
    EXPECT_NE(next, first);
    EXPECT_EQ(nextLive, QStringLiteral("video..live..0..hux..1"));
    ASSERT_EQ(setChannel(archiveChannelId(nextLive), 5), IfCmdBase::Success);
    const QSettings numbers(channels, QSettings::IniFormat);
    EXPECT_EQ(numbers.value(QStringLiteral("numbers/") + id).toInt(), 0);
    EXPECT_EQ(numbers.value(QStringLiteral("numbers/") + archiveChannelId(nextLive)).toInt(), 1);
}

} // namespace

