#include "archive/qhuxarchive.h"

#include "interfaces/apploginterface.h"
#include "core_utils/interfaces/ifarchive.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "qassert.h"
#include "tasks/qcoretaskscheduler.h"
#include "archive/qhuxarchiveplayer.h"

QHuxArchive::QHuxArchive(QObject* parent, HuxInterface* app)
    : QObject(parent)
    , m_app(app)
    , m_scheduler(new QCoreTaskScheduler(this))
{
    m_scheduler->setObjectName(QStringLiteral("huxArchiveThread"));
}

QHuxArchive::~QHuxArchive()
{
    stop();
    m_scheduler.reset();
}

void QHuxArchive::start()
{
    if (m_scheduler->isRunning())
        return;
    // The log is taken here, on the starting thread: the archive thread's two lines must not call
    // into the root, which may still be under construction (the root starts its archive from its
    // own constructor) or already going.
    m_log = m_app ? m_app->log() : nullptr;
    m_scheduler->start(QThread::InheritPriority);
    m_scheduler->setPriority(QThread::HighPriority);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfArchive* archive = core ? core->archive() : nullptr;
    const int count = archive ? archive->readerCount() : 0;
    for (int n = 0; n < count; ++n)
        m_players.append(new QHuxArchivePlayer(m_app, m_scheduler.get(), n, this));
}

void QHuxArchive::stop()
{
    // Each player is stopped, so its step task is cancelled on the archive thread, before it goes; the
    // list is emptied at once so no lookup reaches a deleted player.
    const QList<QHuxArchivePlayer*> players = m_players;
    m_players.clear();
    for (QHuxArchivePlayer* player : players) {
        player->stop();
        delete player;
    }
    if (m_scheduler)
        m_scheduler->stop();
}

int QHuxArchive::playerCount() const { return m_players.size(); }

QHuxArchivePlayer* QHuxArchive::at(int player) const
{
    if (!Q_ASSERTL(player >= 0 && player < m_players.size()))
        return nullptr;
    return m_players.at(player);
}

ArchivePlayerInterface* QHuxArchive::player(int player) { return at(player); }

QObject* QHuxArchive::playerObject(int player) { return at(player); }

IfTaskScheduler* QHuxArchive::archiveQueue() const { return m_scheduler.get(); }

void QHuxArchive::started()
{
    if (m_log)
        m_log->write(QStringLiteral("Archive thread initialized"));
}

void QHuxArchive::stopped()
{
    if (m_log)
        m_log->write(QStringLiteral("Archive thread exit"));
}
