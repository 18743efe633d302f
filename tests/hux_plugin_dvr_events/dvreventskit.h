#pragma once

// The server-event views' tests: the workstation engine with the real registry (ClientEngine), the
// server-list plugin's GUI root with application parameters and a log added, and the fake events
// object "object.events..centralServer" on the network thread.

#include "../hux_plugin_dvrs/dvrguikit.h"
#include "fakeeventsobject.h"
#include "fakeglobalsettings.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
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

using MemoryGlobalSettings = FakeGlobalSettings;

class EventsSettingsManager : public MemorySettingsManager
{
public:
    GlobalSettingsInterface* globalSettings(const QString& group) override
    {
        globalGroups << group;
        return new MemoryGlobalSettings(&global[group]);
    }
    QHash<QString, MemoryGlobalSettings::Store> global;
    QStringList globalGroups;
};

// One archive player that keeps its marks and the last seek.
class MarkingPlayer : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("player"); }
    qint64 mapBegin() const override { return begin; }
    qint64 mapEnd() const override { return end; }
    void setMapRange(qint64 from, qint64 to) override
    {
        begin = from;
        end = to;
    }
    void seek(qint64 time) override { seeks << time; }
    void addEvents(const QList<ArchivePlayerEvent>& events) override { marks << events; }
    void removeEvents(const void* owner) override
    {
        for (int i = marks.size() - 1; i >= 0; --i)
            if (marks.at(i).owner == owner)
                marks.removeAt(i);
    }
    qint64 begin = 0;
    qint64 end = 0;
    QList<qint64> seeks;
    QList<ArchivePlayerEvent> marks;
};

class OnePlayerArchive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &player0 : nullptr; }
    MarkingPlayer player0;
};

class EventsHux : public DvrGuiHux
{
public:
    CmdLineInterface* cmdLine() override { return &cmdLineTable; }
    AppLogInterface* log() override { return &logLines; }
    SettingsManagerInterface* settings() override { return realSettings ? realSettings : &eventsSettings; }
    ArchiveInterface* archive() override
    {
        return realArchive ? realArchive : withArchive ? &archiveService : nullptr;
    }
    TableCmdLine cmdLineTable;
    LinesLog logLines;
    EventsSettingsManager eventsSettings;
    OnePlayerArchive archiveService;
    bool withArchive = false;
    ArchiveInterface* realArchive = nullptr; // the GUI archive service of a test, when set
    SettingsManagerInterface* realSettings = nullptr; // the GUI settings manager of a test, when set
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
        // Devices' "app" objects, which answer DvrEventGetStatus, as the engine mirrors them.
        client.objects.registerObject(QStringLiteral("app"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&client.app)).get());
        client.start();
        events.reset(
            new FakeEventsObject(&client.app, client.network->scheduler(), QStringLiteral("centralServer")));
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
