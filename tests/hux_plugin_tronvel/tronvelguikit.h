#pragma once

// The event browser's tests: the real Tronvel database object on a real engine core (objects,
// devices, message registry, settings) whose main thread and task queue run on the Qt event loop,
// so a command the view waits for is served while the wait dialog's loop runs; a GUI root with an
// in-memory shared searches group, a log and one archive player; a driver that answers modal dialogs.

#include "fakeapp.h"
#include "fakehux.h"
#include "fakeglobalsettings.h"
#include "fakelog.h"
#include "odbcsqlite.h"
#include "requiretool.h"

#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "dialogs/qcmddialog.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/settingsinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactories.h"
#include "qtronveldatabase.h"
#include "tasks/qcoretaskscheduler2.h"
#include "tronvel/qtronvelmessages.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <functional>
#include <memory>

class TronvelLinesLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    bool has(const QString& start) const
    {
        for (const QString& line : lines)
            if (line.startsWith(start))
                return true;
        return false;
    }
    QStringList lines;
};

using TronvelGlobalSettings = FakeGlobalSettings;

using TronvelSettingsManager = FakeGlobalSettingsManager;

class TronvelPlayer : public ArchivePlayerInterface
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

class TronvelArchive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &player0 : nullptr; }
    TronvelPlayer player0;
};

// Answers each modal widget that appears, in order, with the next handler (not the command wait).
class TronvelModalDriver : public QObject
{
public:
    using Handler = std::function<bool(QWidget*)>;
    TronvelModalDriver()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || m_handlers.isEmpty() || modal == m_last || qobject_cast<QCmdDialog*>(modal))
                return;
            const QString title = modal->windowTitle();
            if (m_handlers.first()(modal)) {
                titles << title;
                m_handlers.removeFirst();
                m_last = modal;
            }
        });
        m_timer.start();
    }
    void then(Handler handler) { m_handlers << std::move(handler); }
    bool idle() const { return m_handlers.isEmpty(); }
    QStringList titles;

private:
    QTimer m_timer;
    QList<Handler> m_handlers;
    QPointer<QWidget> m_last;
};

class TronvelGuiKit
{
public:
    TronvelGuiKit()
    {
        QCmdDialog::setDelays(20, 5);
        settings.setRoot(dir.path());
        settings.connect(QStringLiteral("conn1"));
        io.init(&app);
        registerTronvelMessages(&io);
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setTaskPool(&main);
        app.setObjects(&objects);
        app.setSettings(&settings);
        app.setIoManager(&io);
        app.setDevices(&devices);
        app.setLog(&log);
        registerObjectFactories(&app);
        hux.coreApp = &app;
        hux.guiScheduler = &main;
        hux.settingsManager = &guiSettings;
        hux.archiveService = &archive;
        hux.appLog = &lines;
    }
    ~TronvelGuiKit()
    {
        database.reset();
        spin(20);
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        main.clear();
        io.exit();
    }
    // The engine object, with the data source stored before it starts when one is given.
    void start(const QString& databaseName = QString())
    {
        if (!databaseName.isNull()) {
            IfSettings* group = nullptr;
            if (settings.globalGroupForConnection(QStringLiteral("Tronvel"), &group)) {
                group->setValue(QStringLiteral("databaseName"), databaseName);
                group->sync();
                group->release();
            }
        }
        database.reset(new QTronvelDatabase(&app, QStringLiteral("hux")));
        spin(20);
    }
    static bool until(const std::function<bool()>& pred, int ms = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!pred()) {
            if (clock.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    static void spin(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QTemporaryDir dir;
    QCoreTaskScheduler2 main;
    FakeApp app;
    FakeLog log;
    QCoreSettingsManager settings;
    QCoreObjectManager objects;
    QIoManager io;
    QDeviceManager devices { &main, &objects, nullptr };
    TronvelSettingsManager guiSettings;
    TronvelArchive archive;
    TronvelLinesLog lines;
    FakeHux hux;
    std::unique_ptr<QTronvelDatabase> database;
};
