#pragma once

#include "interfaces/archiveinterface.h"
#include "tasks/qcoretask.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class IfTaskScheduler;

// Plays the recordings of a list of events one after the other through its player: seeks to the
// first, plays forward, jumps over the gaps and stops after the last. A watch on the GUI thread
// checks the player's position once a second. GUI thread only.
class QHuxArchivePlayerEvents : public QObject
{
    Q_OBJECT

public:
    QHuxArchivePlayerEvents(ArchivePlayerInterface* player, IfTaskScheduler* guiQueue);
    ~QHuxArchivePlayerEvents() override;

    void playEvents(const QList<ArchivePlayerEvent>& list);
    void playChannelEvents(const QString& channel);
    // Ends the playlist; every playback command of the player calls it first.
    void reset();
    bool isPlaying() const;
    ArchivePlayerEvent currentEvent() const;

    // An event's end, or 3 s after its start when it has no later end.
    static qint64 effectiveEnd(const ArchivePlayerEvent& event);
    // The first event holding p, else the first after p, else -1.
    static int indexOf(const QList<ArchivePlayerEvent>& events, qint64 p);

signals:
    void currEventChanged();

private:
    void watch();
    void scheduleWatch();

    ArchivePlayerInterface* m_player;
    QCoreTask m_watch;
    int m_current = -1;
    bool m_internal = false;
    QList<ArchivePlayerEvent> m_events;
};
