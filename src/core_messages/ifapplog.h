#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class IfCmdBase;
class IfNotify;
struct QDvrEvent;

// Decides whether an entry goes to the "log" set; the "errors" set takes every warning regardless.
class IfAppLogFilter
{
public:
    virtual ~IfAppLogFilter() = default;
    virtual bool accept(const QString& text, const QString& source, const QString& category) = 0;
};

// Receives the system events the log posts, on the posting thread.
class IfAppLogEventObserver
{
public:
    virtual ~IfAppLogEventObserver() = default;
    virtual void receiveEvent(const QDvrEvent& event) = 0;
};

// The engine log (QCoreLog). Any thread may log. The operations beyond info, warning and logCommand
// have neutral answers here, so that a log that only captures lines (the test fakes) stays small.
class IfAppLog : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{6D1C2A59-3B8E-4F0A-9C77-2E5B1A0D4C11}")

    // Neither is owned; null removes it.
    virtual void setFilter(IfAppLogFilter* filter) { Q_UNUSED(filter) }
    virtual bool hasEventObserver() const { return false; }
    // Attaching hands over the events posted while there was none.
    virtual void setEventObserver(IfAppLogEventObserver* observer) { Q_UNUSED(observer) }

    virtual void info(const QString& text, const QString& source, const QString& category) = 0;
    virtual void warning(const QString& text, const QString& source, const QString& category) = 0;

    // System events: severity 0 report, 1 normal, 2 warning, 3 critical.
    virtual void systemError(const QString& sourceName, const QString& message)
    {
        Q_UNUSED(sourceName)
        Q_UNUSED(message)
    }
    // A condition is posted once when it begins and once when it ends.
    virtual void beginCondition(
        const QString& sourceName, const QString& message, const QString& dvrId, int type)
    {
        Q_UNUSED(sourceName)
        Q_UNUSED(message)
        Q_UNUSED(dvrId)
        Q_UNUSED(type)
    }
    virtual void endCondition(
        const QString& sourceName, const QString& message, const QString& dvrId, int type)
    {
        Q_UNUSED(sourceName)
        Q_UNUSED(message)
        Q_UNUSED(dvrId)
        Q_UNUSED(type)
    }
    virtual void configurationChanged(const QString& message, const QString& user)
    {
        Q_UNUSED(message)
        Q_UNUSED(user)
    }
    virtual void postEvent(const QDvrEvent& event) { Q_UNUSED(event) }
    // Fills a fresh record stamped now; cmd (may be null) gives the device, channel and user.
    virtual void makeEvent(QDvrEvent* event, int severity, int type, IfCmdBase* cmd)
    {
        Q_UNUSED(event)
        Q_UNUSED(severity)
        Q_UNUSED(type)
        Q_UNUSED(cmd)
    }

    // Called once by every command at its completion: one trace line and, by the command's audit
    // flags, a configuration or operation event.
    virtual void logCommand(IfCmdBase* cmd) = 0;

    // Appends the kept "log" lines numbered from first on; returns the number of the next line.
    virtual int lastEntries(QStringList* out, int first) const
    {
        Q_UNUSED(out)
        Q_UNUSED(first)
        return 0;
    }
    // Fired after every entry, outside the log's lock; null for a log without one.
    virtual IfNotify* notifier() { return nullptr; }
    virtual QString logPath() const { return QString(); }
};
