#pragma once

// One backup: waits until its range is safely past, then downloads the recorder's files for that
// range over one message socket into the data folder. Each file streams into a file written whole
// (QWholeFile: an unnamed file of the data folder, a named temporary only where the file system has
// none), so memory stays flat however large the file; it takes its name, on the disk, when it ends,
// and is dropped when it is skipped, when the connection fails, when the task is deleted or when
// the process is killed, the old file of that name kept. A file that cannot be made, a failed write
// or rename, and a location.ini that cannot be written end the task with "Error writing file %1!".
// All of it runs on the network thread.

#include "ifmsgsocket.h"
#include "kolsbackup/qkolsbackuprecords.h"
#include "tasks/qcoretask.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>

class IfNetworkSocketFactory;
class IfTaskScheduler;
class QWholeFile;

class QKolsBackupTask : public IfMsgSocketObserver
{
public:
    enum State { Waiting = 0, Running = 1, Finished = 2, Failed = 3, ConnectionFailed = 4 };

    struct Environment
    {
        std::function<qint64()> nowMs;          // UTC ms; the system clock when not set
        qint64 startDelayMin = 5;               // margin past time2 before connecting
        qint64 minimumDelayMs = 2000;           // never sooner than this after start
        std::function<void(const QString&)> log; // under "Backup", the task name as category
        // Published on every state change (the manager's notification).
        std::function<void(const QKolsBackupTaskStateData&)> notify;
        // Called after the socket is released for states 2, 3 and 4, so the owner can requeue
        // failed connections and start the next task; the task may be deleted inside.
        std::function<void(QKolsBackupTask*)> ended;
        // The text of location.ini, written before "Backup finished".
        std::function<QByteArray(const QKolsBackupTaskData&)> locationIni;
        QString playerSource; // the player bundle; no copy when empty
    };

    // The connection must be resolved by the caller; the time range of types 1-3 is resolved here.
    QKolsBackupTask(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets, int queue,
        const QKolsBackupTaskData& data, Environment env);
    ~QKolsBackupTask() override;
    QKolsBackupTask(const QKolsBackupTask&) = delete;
    QKolsBackupTask& operator=(const QKolsBackupTask&) = delete;

    // Prepares the folder and schedules the connection; again while waiting reschedules it.
    void start();

    const QKolsBackupTaskStateData& stateData() const { return m_state; }
    int queue() const { return m_queue; }
    qint64 startDelay() const { return m_startDelay; }
    // After a connection error the owner puts the task back to waiting with this short delay.
    void setStartDelay(qint64 ms) { m_startDelay = ms; }
    // Back to waiting (no state is published) with a short delay before it connects again; it keeps
    // its file list and resumes the current file.
    void requeue(qint64 delayMs)
    {
        m_state.state = Waiting;
        m_startDelay = delayMs;
    }

    void dataReceived(quint32 socketId, quint32 kind, const char* data, quint32 size) override;
    void stateChanged(quint32 socketId, int state) override;

    // A download is streaming into its file, which has no name in the data folder yet.
    bool isWritingFile() const { return m_partial != nullptr; }

private:
    void waitStep();
    void connectStart();
    void setState(int state, const QString& message);
    void send(quint32 kind, const QByteArray& payload);
    void releaseSocket();
    void onLoginAccepted();
    void onListEntry(const char* data, quint32 size);
    void onHeader(const char* data, quint32 size);
    void onData(const char* data, quint32 size);
    void onFileEnd(bool keep);
    void requestNext();
    void dropPartial();
    static std::unique_ptr<QWholeFile> openPartial(const QString& target, QString* reason);
    // "Error writing file <name>!: <the system's reason>".
    void writeFailed(const QString& reason);
    qint64 now() const;

    IfNetworkSocketFactory* m_sockets;
    int m_queue;
    Environment m_env;
    IfMsgSocket* m_socket = nullptr;
    QKolsBackupTaskStateData m_state;
    QList<QByteArray> m_pending;
    bool m_listComplete = false;
    bool m_inFile = false; // a file was requested and not yet ended
    qint64 m_received = 0;
    QCoreTask m_startTask;
    qint64 m_startDelay = 0;
    qint64 m_waitLeft = 0;
    QByteArray m_currentKey;
    qint64 m_currentReceived = 0;
    QString m_currentName; // plain, or empty: the file is not written
    std::unique_ptr<QWholeFile> m_partial;
    QSet<QString> m_written; // the names this backup wrote: a name listed twice counts once
};
