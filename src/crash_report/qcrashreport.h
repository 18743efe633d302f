#pragma once

#include "interfaces/iftask.h"
#include "ifunknown.h"

#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <condition_variable>
#include <memory>
#include <mutex>

class IfApp;

// Ends the start delay of the report tasks when the engine stops.
class QCrashReportStop
{
public:
    void stop();
    bool isStopped() const;
    // False when stopped before msec passed.
    bool sleep(qint64 msec);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_stopped = false;
};

// Sends the crash reports of a folder to the report server, one DvrCrashReport command each, oldest
// first, at most 10 a run, and marks each sent report by appending ".sent" to its ".txt". Runs once
// on the task pool: enabled by "reportErrors" or "debug.sendCrashReports", with the server
// "debug.server" (empty: disabled) and "debug.port" (1234).
class QCrashReport final : public QRefCounted<IfTask>
{
public:
    Q_INTERFACE_ID("{13D2DF9D-0271-4C45-B4A4-D6D14DAD0A18}")

    static constexpr int MaxReports = 10;
    static constexpr qint64 MaxFileBytes = 10485760;
    static constexpr int SendTimeoutMsec = 60000;
    static constexpr int WaitMsec = 20000;

    QCrashReport(IfApp* app, const QString& folder, int delaySeconds, std::shared_ptr<QCrashReportStop> stop = {});

    bool queryInterface(const QGuid& iid, void** out) override;
    void run() override;

    // How long the run waits for each command; tests shorten it.
    void setWaitMsec(int msec) { m_waitMsec = msec; }
    // The stem of this process's own report files (crashReportStem() unless set): they exist only
    // while this process is crashing, and its other threads run on while the handler writes them.
    void setOwnReportStem(const QString& stem)
    {
        m_ownStem = stem;
        m_ownStemSet = true;
    }

    // The last MaxFileBytes bytes of the file, qCompress'ed at level 9; empty when it cannot be read.
    static QByteArray packFile(const QString& path);

private:
    bool enabled() const;
    bool send(const QFileInfo& report);
    void info(const QString& text);

    IfApp* m_app = nullptr;
    QString m_ownStem;
    bool m_ownStemSet = false;
    QString m_folder;
    int m_delaySeconds = 0;
    int m_waitMsec = WaitMsec;
    QString m_server;
    int m_port = 1234;
    QString m_stationId;
    std::shared_ptr<QCrashReportStop> m_stop;
};

// Hands a report task for folder to app's task pool.
void startCrashReportTask(IfApp* app, const QString& folder, int delaySeconds,
    std::shared_ptr<QCrashReportStop> stop = {});
