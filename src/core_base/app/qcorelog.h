#pragma once

#include "dvrevents/qdvreventsmessages.h"
#include "ifapplog.h"
#include "files/qlogfileset.h"
#include "qnotify.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>

#include <mutex>

class IfCmdLine;

// The engine log: the "log" set takes every entry, the "errors" set the warnings; the last lines
// stay in memory for the console. System events are logged and handed to the event observer, or
// kept (up to MaxPendingEvents) until one is attached. Any thread may log; both locks are recursive,
// so a filter or observer may log in turn.
class QCoreLog : public IfAppLog
{
public:
    static constexpr int MaxPendingEvents = 250;
    // The longest reason of a failed command its trace line carries.
    static constexpr int MaxReasonLength = 300;

    // echo: the "log" set also writes every line to standard output.
    explicit QCoreLog(bool echo = false);
    ~QCoreLog() override;
    QCoreLog(const QCoreLog&) = delete;
    QCoreLog& operator=(const QCoreLog&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;

    void setFilter(IfAppLogFilter* filter) override;
    bool hasEventObserver() const override;
    void setEventObserver(IfAppLogEventObserver* observer) override;

    void info(const QString& text, const QString& source, const QString& category) override;
    void warning(const QString& text, const QString& source, const QString& category) override;

    void systemError(const QString& sourceName, const QString& message) override;
    void beginCondition(
        const QString& sourceName, const QString& message, const QString& dvrId, int type) override;
    void endCondition(
        const QString& sourceName, const QString& message, const QString& dvrId, int type) override;
    void configurationChanged(const QString& message, const QString& user) override;
    void postEvent(const QDvrEvent& event) override;
    void makeEvent(QDvrEvent* event, int severity, int type, IfCmdBase* cmd) override;
    void logCommand(IfCmdBase* cmd) override;

    int lastEntries(QStringList* out, int first) const override;
    IfNotify* notifier() override { return &m_notify; }
    QString logPath() const override;

    // Both sets; an empty path is ignored.
    void setFolder(const QString& path);
    void setMaxSize(qint64 bytes);
    // Where the lines' local time stamps come from; the current time when not set.
    void setClock(QLogFileSet::Clock clock);
    // Applies "log_path" (defaultLogPath when not given) and "log_size" (bytes; a value that is not a
    // positive number keeps the default, so that a typo cannot make the log rotate at every line).
    void applyOptions(const IfCmdLine* cmdLine, const QString& appName);
    // The user's state folder: $XDG_STATE_HOME (or ~/.local/state), then "/<appName>/log".
    static QString defaultLogPath(const QString& appName);

    int pendingEventCount() const;
    // The descriptors of the current "log" and "errors" files (see QLogFileSet::descriptor).
    const std::atomic<int>* logDescriptor() const { return m_log.descriptor(); }
    const std::atomic<int>* errorsDescriptor() const { return m_errors.descriptor(); }

private:
    void write(bool isWarning, const QString& text, const QString& source, const QString& category);
    void conditionEvent(
        QDvrEvent* event, const QString& sourceName, const QString& message, const QString& dvrId, int type);
    static QString conditionKey(const QDvrEvent& event);
    // Whether a repeated command's outcome is worth a line: a failure that differs from the last
    // outcome of the same command on the same object.
    bool isNewRepeatedOutcome(const QString& name, const QString& object, int state);

    mutable std::recursive_mutex m_writeLock;
    QLogFileSet m_errors;
    QLogFileSet m_log;
    IfAppLogFilter* m_filter = nullptr;

    mutable std::recursive_mutex m_eventLock;
    IfAppLogEventObserver* m_observer = nullptr;
    QList<QDvrEvent> m_pending;
    QSet<QString> m_conditions;
    // The last outcome of each repeated command, by name and object (a view's polls: a few dozen).
    QHash<QString, int> m_repeatedOutcomes;

    QNotify m_notify;
};
