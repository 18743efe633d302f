#pragma once

// The server-event views' tests: the workstation engine with the real registry (ClientEngine), the
// server-list plugin's GUI root with application parameters and a log added, and the fake events
// object "object.events..centralServer" on the network thread.

#include "../hux_plugin_dvrs/dvrguikit.h"
#include "fakeeventsobject.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"

#include <QtCore/QDateTime>

class TableCmdLine : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& d) const override { return values.value(name, d); }
    QHash<QString, QVariant> values;
};

class LinesLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class EventsHux : public DvrGuiHux
{
public:
    CmdLineInterface* cmdLine() override { return &cmdLineTable; }
    AppLogInterface* log() override { return &logLines; }
    TableCmdLine cmdLineTable;
    LinesLog logLines;
};

// A clock the test sets; ms since 1970.
struct TestClock
{
    qint64 now = QDateTime(QDate(2026, 12, 16), QTime(12, 0)).toMSecsSinceEpoch();
    std::function<qint64()> function()
    {
        return [this] { return now; };
    }
};

struct EventsKit
{
    static QString eventsObject() { return QStringLiteral("object.events..centralServer"); }

    ClientEngine client;
    EventsHux hux;
    std::unique_ptr<FakeEventsObject> events;
    TestClock clock;

    EventsKit()
    {
        hux.coreApp = &client.app;
        client.start();
        events.reset(new FakeEventsObject(&client.app, client.network->scheduler(), QStringLiteral("centralServer")));
    }
    ~EventsKit() { events.reset(); }
};

inline QDvrEvent makeEvent(qint64 id, const QString& dvrId, int severity, qint64 time1, qint64 time2,
    const QString& message = QString(), int type = 1)
{
    QDvrEvent e;
    e.id = id;
    e.dvrId = dvrId;
    e.severity = severity;
    e.time1 = time1;
    e.time2 = time2;
    e.message = message.isEmpty() ? QStringLiteral("event %1").arg(id) : message;
    e.type = type;
    return e;
}
