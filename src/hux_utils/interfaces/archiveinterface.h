#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>

// One marker on the archive time bar, added by a search view or browser (owner) for one camera
// channel (channel empty: no single camera). Times are ms since 1970 (UTC).
struct ArchivePlayerEvent
{
    const void* owner = nullptr;
    qint64 startTime = 0;
    qint64 endTime = 0;
    QColor color;
    QString text;
    QString channel;
};

// One archive player of the GUI archive service. Its map range is signalled as
// mapRangeChanged(qint64 begin, qint64 end) by the player's object; the player object also signals
// stateChanged(), syncingChanged(), eventListChanged(), seeking(qint64) and currEventChanged().
//
// The playback operations have inert defaults so that views and tests that only need the map range
// can offer a player without playback.
class ArchivePlayerInterface
{
public:
    enum State { PlayForw, PlayBack, StepForw, StepBack, FastPlayForw, FastPlayBack, Stopped, Error };
    // Sixteenths of real time: 2, 4, 8, 16 (real time), 32, 64, 128.
    typedef int Speed;

    virtual ~ArchivePlayerInterface() = default;
    virtual QString name() const = 0;
    virtual qint64 mapBegin() const = 0;
    virtual qint64 mapEnd() const = 0;
    // Ignored unless from < to and the range is shorter than 90 days.
    virtual void setMapRange(qint64 from, qint64 to) = 0;

    virtual int playerNo() const { return 0; }
    virtual bool isSyncing() const { return false; }
    virtual State state() const { return Stopped; }
    // The time of the frame shown last.
    virtual qint64 currentTime() const { return 0; }
    // The recorded range of the player's cameras; 0 when none.
    virtual qint64 minTime() const { return 0; }
    virtual qint64 maxTime() const { return 0; }
    virtual void setPlaybackSpeed(Speed) { }
    virtual Speed playbackSpeed() const { return 16; }
    // Commands: they return once the archive thread has carried them out.
    virtual void seek(qint64) { }
    virtual void stepForw() { }
    virtual void stepBack() { }
    virtual void playForw() { }
    virtual void playBack() { }
    virtual void fastPlayForw() { }
    virtual void fastPlayBack() { }
    virtual void stop() { }
    virtual void addEvents(const QList<ArchivePlayerEvent>&) { }
    virtual void removeEvents(const void*) { }
    // The events of one channel ("" for those of no camera), in the order added.
    virtual QList<ArchivePlayerEvent> events(const QString&) const { return {}; }
    // The event playlist: plays the events one after the other, from the earliest.
    virtual void playChannelEvents(const QString&) { }
    virtual void playEvents(const QList<ArchivePlayerEvent>&) { }
    virtual bool isPlayingEvents() const { return false; }
    virtual ArchivePlayerEvent currentEvent() const { return {}; }
};

// The GUI archive service (archive() of the GUI root).
class ArchiveInterface
{
public:
    virtual ~ArchiveInterface() = default;
    virtual int playerCount() const = 0;
    // Null outside 0 .. playerCount() - 1.
    virtual ArchivePlayerInterface* player(int index) = 0;
    // The same player as a QObject, for its signals; null outside the range.
    virtual QObject* playerObject(int) { return nullptr; }
};

Q_DECLARE_METATYPE(ArchivePlayerEvent)

#define ArchiveInterface_iid "com.vesko.Hux.ArchiveInterface/1.0"
Q_DECLARE_INTERFACE(ArchiveInterface, ArchiveInterface_iid)
#define ArchivePlayerInterface_iid "com.vesko.Hux.ArchivePlayerInterface/1.0"
Q_DECLARE_INTERFACE(ArchivePlayerInterface, ArchivePlayerInterface_iid)
