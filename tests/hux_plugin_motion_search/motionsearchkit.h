#pragma once

// The motion-search tests: the workstation engine (ClientEngine, named "hux") with the
// motion-search family, the events views' GUI root with the real action manager, the real current
// item and one archive player that records what it is asked, the recording server "kols.001"
// (alias "rec7" at its peer; cameras 0 "Gate", 1 "Yard", 2 "Dock") and two fake engines on the
// network thread: the server's and the local device's.

#include "../hux_plugin_dvr_events/dvreventskit.h"
#include "channels/qchannelinfo.h"
#include "fakemotionsearchengine.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "services/qactionmanager.h"
#include "services/qcurrentitem.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <memory>

// The player's signals come from this object, as the GUI archive service's players give them.
class MotionPlayer : public QObject, public MarkingPlayer
{
    Q_OBJECT

public:
    int playerNo() const override { return number; }
    bool isSyncing() const override { return syncing; }
    qint64 currentTime() const override { return position; }
    void stop() override
    {
        ++stops;
        playing = false;
    }
    void playEvents(const QList<ArchivePlayerEvent>& events) override
    {
        replays << events;
        playing = true;
    }
    bool isPlayingEvents() const override { return playing; }
    ArchivePlayerEvent currentEvent() const override { return current; }

    void announceRange(qint64 from, qint64 to)
    {
        setMapRange(from, to);
        emit mapRangeChanged(from, to);
    }
    void announceEvent(const ArchivePlayerEvent& event)
    {
        current = event;
        emit currEventChanged();
    }

    int number = 0;
    bool syncing = false;
    bool playing = false;
    qint64 position = 0;
    int stops = 0;
    ArchivePlayerEvent current;
    QList<QList<ArchivePlayerEvent>> replays;

signals:
    void mapRangeChanged(qint64 from, qint64 to);
    void currEventChanged();
};

class MotionArchive : public ArchiveInterface
{
public:
    int playerCount() const override { return 2; }
    ArchivePlayerInterface* player(int index) override
    {
        return index == 0 ? &player0 : index == 1 ? &player1 : nullptr;
    }
    QObject* playerObject(int index) override { return index == 0 ? &player0 : index == 1 ? &player1 : nullptr; }
    MotionPlayer player0;
    MotionPlayer player1;
};

class MotionHux : public EventsHux
{
public:
    MotionHux()
        : currentItem(this, nullptr)
    {
        actionManager.init();
        actionManager.addCategory(QStringLiteral("Server"), QStringLiteral("Other"), QString());
        archives.player1.number = 1;
        realArchive = &archives;
    }
    ActionManagerInterface* actions() override { return &actionManager; }
    CurrentItemInterface* current() override { return &currentItem; }
    QActionManager actionManager;
    QCurrentItem currentItem;
    MotionArchive archives;
};

inline const char* motionRecorderSchema()
{
    return R"(<device name="DVR"><types>
  <type id="video" name="Video" liveMask="111" archMask="111">
    <item number="0" name="Gate"/><item number="1" name="Yard"/><item number="2" name="Dock"/></type>
</types></device>)";
}

struct MotionKit
{
    static QString device() { return QStringLiteral("kols.001"); }
    static QString channel(int camera, int archive) { return QChannelInfo(device(), QStringLiteral("video"), camera, archive).name(); }

    ClientEngine client;
    MotionHux hux;
    std::unique_ptr<FakeMotionSearchEngine> server;
    std::unique_ptr<FakeMotionSearchEngine> local;

    MotionKit()
    {
        registerMotionSearchMessages(&client.io);
        hux.coreApp = &client.app;
        client.start();
        IfDeviceInfo* created = nullptr;
        if (client.devices->device(device(), &created) && created) {
            created->loadSchema(QString::fromUtf8(motionRecorderSchema()));
            created->setAlias(QStringLiteral("rec7"));
            created->setName(QStringLiteral("North"));
            created->release();
        }
        server.reset(new FakeMotionSearchEngine(&client.app, client.network->scheduler(), device()));
        local.reset(new FakeMotionSearchEngine(&client.app, client.network->scheduler(), QStringLiteral("hux")));
    }
    ~MotionKit()
    {
        server.reset();
        local.reset();
    }
    bool bind() { return server->bind() && local->bind(); }

    // Whether the device reports the meta-channel property on a camera.
    bool hasMotionData(int camera)
    {
        IfDeviceInfo* d = nullptr;
        if (!client.devices->device(device(), &d) || !d)
            return false;
        const bool on = d->hasItemProperty(QStringLiteral("video"), camera, QStringLiteral("motionData"));
        d->release();
        return on;
    }
    void setMotionData(int camera, bool on)
    {
        IfDeviceInfo* d = nullptr;
        if (!client.devices->device(device(), &d) || !d)
            return;
        if (on)
            d->addItemProperty(QStringLiteral("video"), camera, QStringLiteral("motionData"));
        else
            d->removeItemProperty(QStringLiteral("video"), camera, QStringLiteral("motionData"));
        d->release();
    }
};

inline QByteArray jpegOf(const QColor& colour, int width = 160, int height = 120)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// One recorded motion event of a camera: level at the listed cells, nothing elsewhere.
inline QMotionSearchResult motionEvent(int camera, qint64 time1, qint64 time2, const QList<int>& cells, int level,
    const QByteArray& image = QByteArray())
{
    QMotionSearchResult r;
    r.camera = camera;
    r.time1 = time1;
    r.time2 = time2;
    for (int c : cells)
        r.motionMask[std::size_t(c)] = level;
    r.image = image;
    return r;
}
