#pragma once

// The central server's console object ("object.console..centralServer") as the GUI reaches it: a
// system log whose lines are counted from 1, CesConsoleGetLastEntries answering the lines after the
// request's startLine with the counter after the last one, CesGetLogs answering the log files in
// qCompress form (or raw items a test gives), and the error-reporting policy. Queries may be held
// and any command made to fail. Bound on the central server's registry (after
// FakeCentralServer::addDeviceObject) or, without a network, on the workstation's. Handled on the
// given queue; header only.

#include "callbacks/qobjectproxyobserver.h"
#include "fakefailureswitch.h"
#include "centralserver/qcentralservermessages.h"
#include "ifapp.h"
#include "interfaces/ifobjectmanager.h"

#include <QtCore/QStringList>

#include <mutex>

class FakeConsoleObject : public FakeFailureSwitch
{
public:
    static QString objectName() { return QStringLiteral("object.console..centralServer"); }

    FakeConsoleObject(IfApp* app, IfTaskQueue* queue, const QString& name = objectName())
        : m_app(app)
        , m_name(name)
        , observer(queue)
    {
        observer.registerHandler<IfCesConsoleGetLastEntries>(this, &FakeConsoleObject::onLastEntries);
        observer.registerHandler<IfCesGetLogs>(this, &FakeConsoleObject::onGetLogs);
        observer.registerHandler<IfCesGetConfiguration>(this, &FakeConsoleObject::onGetConfiguration);
        observer.registerHandler<IfCesSetConfiguration>(this, &FakeConsoleObject::onSetConfiguration);
    }
    ~FakeConsoleObject()
    {
        releaseQueries();
        observer.disconnect();
    }
    FakeConsoleObject(const FakeConsoleObject&) = delete;
    FakeConsoleObject& operator=(const FakeConsoleObject&) = delete;

    bool bind() { return observer.connectEx(m_app->objects(), m_name); }
    void unbind() { observer.disconnect(); }

    // Appends lines to the system log (each given its line end when it has none).
    void append(const QStringList& lines)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const QString& line : lines)
            m_log << (line.endsWith(QLatin1Char('\n')) ? line : line + QLatin1Char('\n'));
    }
    // The log starts anew, as after a restart of the server: the counter goes back to 0.
    void restartLog()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.clear();
    }
    int lineCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log.size();
    }
    // At most this many lines in one reply (0: all after the request's startLine).
    void setReplyLimit(int lines)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replyLimit = lines;
    }
    // A reply a test forces on the next query instead of the log's.
    void forceNextReply(const QStringList& entries, qint32 currentLine)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_forced = true;
        m_forcedEntries = entries;
        m_forcedLine = currentLine;
    }
    // Log files by content; answered compressed.
    void setLogFiles(const QList<QByteArray>& contents)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logItems.clear();
        for (const QByteArray& content : contents)
            m_logItems << qCompress(content);
    }
    // Items answered as they are (damaged ones included).
    void setRawLogItems(const QList<QByteArray>& items)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logItems = items;
    }
    void setReportErrors(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reportErrors = on;
    }
    bool reportErrors() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reportErrors;
    }
    // Queries are answered only when released: the test decides when a reply arrives.
    void holdQueries(bool hold)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = hold;
    }
    // Answers the held queries in the order they came; returns how many.
    int releaseQueries()
    {
        QList<IfCesConsoleGetLastEntries*> held;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            held.swap(m_held);
        }
        for (IfCesConsoleGetLastEntries* cmd : held) {
            answer(cmd);
            cmd->release();
        }
        return held.size();
    }
    int heldCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held.size();
    }
    QList<qint32> startLines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_startLines;
    }
    int logRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_logRequests;
    }
    QList<bool> setRequests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets;
    }

private:
    bool fails(IfCmd* cmd, const char* name) { return failsBySwitch(cmd, QLatin1String(name)); }
    void onLastEntries(int, IfCesConsoleGetLastEntries* cmd)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_startLines << cmd->req().startLine;
            if (m_hold) {
                cmd->addRef();
                m_held << cmd;
                return;
            }
        }
        answer(cmd);
    }
    void answer(IfCesConsoleGetLastEntries* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fails(cmd, "CesConsoleGetLastEntries"))
            return;
        if (m_forced) {
            m_forced = false;
            cmd->res().entries = m_forcedEntries;
            cmd->res().currentLine = m_forcedLine;
        } else {
            const int from = qBound(0, cmd->req().startLine, m_log.size());
            cmd->res().entries = m_log.mid(from, m_replyLimit > 0 ? m_replyLimit : -1);
            cmd->res().currentLine = from + cmd->res().entries.size();
        }
        cmd->setResult(true);
    }
    void onGetLogs(int, IfCesGetLogs* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_logRequests;
        if (fails(cmd, "CesGetLogs"))
            return;
        cmd->res().logs = m_logItems;
        cmd->setResult(true);
    }
    void onGetConfiguration(int, IfCesGetConfiguration* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fails(cmd, "CesGetConfiguration"))
            return;
        cmd->res().reportErrors = m_reportErrors;
        cmd->setResult(true);
    }
    void onSetConfiguration(int, IfCesSetConfiguration* cmd)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sets << cmd->req().reportErrors;
        if (fails(cmd, "CesSetConfiguration"))
            return;
        m_reportErrors = cmd->req().reportErrors;
        cmd->setResult(true);
    }

    IfApp* m_app;
    QString m_name;
    QStringList m_log;
    int m_replyLimit = 0;
    bool m_forced = false;
    QStringList m_forcedEntries;
    qint32 m_forcedLine = 0;
    QList<QByteArray> m_logItems;
    bool m_reportErrors = false;
    bool m_hold = false;
    QList<IfCesConsoleGetLastEntries*> m_held;
    QList<qint32> m_startLines;
    int m_logRequests = 0;
    QList<bool> m_sets;

public:
    QObjectProxyObserver observer;
};
