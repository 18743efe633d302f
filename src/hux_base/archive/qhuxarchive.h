#pragma once

#include "interfaces/archiveinterface.h"
#include "interfaces/iftask.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <memory>

class AppLogInterface;
class HuxInterface;
class QCoreTaskScheduler;
class QHuxArchivePlayer;

// The GUI's entry to recorded video: the archive thread "huxArchiveThread", on which every playback
// command and step runs, and one archive player per reader of the engine's archive.
class QHuxArchive : public QObject, public ArchiveInterface, public IfTaskSchedulerObserver
{
    Q_OBJECT
    Q_INTERFACES(ArchiveInterface)

public:
    QHuxArchive(QObject* parent, HuxInterface* app);
    ~QHuxArchive() override;

    // Starts the archive thread and makes the players.
    void start();
    // Stops and deletes every player, then ends the archive thread and waits for it.
    void stop();

    Q_INVOKABLE int playerCount() const override;
    ArchivePlayerInterface* player(int player) override;
    Q_INVOKABLE QObject* playerObject(int player) override;

    IfTaskScheduler* archiveQueue() const;

    void started() override;
    void stopped() override;

private:
    QHuxArchivePlayer* at(int player) const;

    HuxInterface* m_app;
    // Set by start() before the archive thread runs; only that thread's two lines use it.
    AppLogInterface* m_log = nullptr;
    std::unique_ptr<QCoreTaskScheduler> m_scheduler;
    QList<QHuxArchivePlayer*> m_players;
};
