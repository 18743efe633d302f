#pragma once

// The alarms plugin's fixture: a running engine with the central server's alarm engine
// (FakeAlarmObject on "object.alarms..centralServer"), and a GUI root that hands out the GUI task
// scheduler, icons, the current item, archive player 0 and the main windows' states, each
// recording what the alarm manager does to it.

#include "fakehux.h"
#include "app/qapp.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "dvrevents/qdvreventsmessages.h"
#include "dialogs/qcmddialog.h"
#include "fakealarmobject.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "tasks/qcoretaskscheduler2.h"
#include "testtime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPixmap>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace AlarmsTestKit {

class Icons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int overlay = 0) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int, int) override { return QIcon(pixmap(name)); }
    QPixmap pixmap(const QString& name, int = 0, int = 0) override
    {
        asked << name;
        QPixmap p(8, 8);
        p.fill(Qt::yellow);
        return p;
    }
    QStringList asked;
};

class CurrentItem : public CurrentItemInterface
{
public:
    void setDevice(const QString& name) override { device_ = name; }
    QString device() const override { return device_; }
    void setVideoChannel(const QString& name) override { video << name; }
    QString videoChannel() const override { return video.value(video.size() - 1); }
    void setBackChannel(const QString& name) override { back = name; }
    QString backChannel() const override { return back; }
    void setAlarmChannel(const QString& name) override { alarm << name; }
    QString alarmChannel() const override { return alarm.value(alarm.size() - 1); }
    QString device_, back;
    QStringList video, alarm;
};

class Player : public ArchivePlayerInterface
{
public:
    QString name() const override { return QStringLiteral("0"); }
    qint64 mapBegin() const override { return 0; }
    qint64 mapEnd() const override { return 0; }
    void setMapRange(qint64, qint64) override { }
    void seek(qint64 time) override { seeks << time; }
    void addEvents(const QList<ArchivePlayerEvent>& events) override { marks += events; }
    void removeEvents(const void* owner) override
    {
        ++removals;
        for (int i = marks.size() - 1; i >= 0; --i) {
            if (marks[i].owner == owner)
                marks.removeAt(i);
        }
    }
    QList<ArchivePlayerEvent> marks;
    QList<qint64> seeks;
    int removals = 0;
};

class Archive : public ArchiveInterface
{
public:
    int playerCount() const override { return 1; }
    ArchivePlayerInterface* player(int index) override { return index == 0 ? &player0 : nullptr; }
    Player player0;
};

class WindowState : public WindowStateInterface
{
public:
    QString view() override { return views.value(views.size() - 1); }
    QHash<QString, QVariant> parameters() override { return {}; }
    bool isEnlarged() override { return false; }
    bool canGoBack() override { return false; }
    bool canGoForward() override { return false; }
    void setView(const QString& view) override { views << view; }
    void enlargeRestoreView(const QString&) override { }
    void backView() override { }
    void forwardView() override { }
    QStringList views;
};

class Windows : public WindowManagerInterface
{
public:
    void setCurrent(const QString&) override { }
    QString current() override { return {}; }
    QStringList windows() override
    {
        QStringList names;
        for (const auto& entry : states)
            names << entry.first;
        return names;
    }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return {}; }
    QString text(const QString&) override { return {}; }
    MainApplicationWindowInterface* window(const QString&) override { return nullptr; }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override
    {
        return false;
    }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString&) override { return false; }
    WindowStateInterface* windowState(const QString& name) override
    {
        std::unique_ptr<WindowState>& s = states[name];
        if (!s)
            s.reset(new WindowState);
        return s.get();
    }
    std::map<QString, std::unique_ptr<WindowState>> states;
};

class AlarmHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IconManagerInterface* icons() override { return &iconManager; }
    CurrentItemInterface* current() override { return &currentItem; }
    WindowManagerInterface* windows() override { return &windowManager; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
    Icons iconManager;
    CurrentItem currentItem;
    Archive archiveImpl;
    Windows windowManager;
};

// Runs the Qt loop until the condition holds; false at the deadline.
inline bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > hux_test::scaledMsec(ms))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline QDvrAlarmConfiguration alarm(
    const QString& id, const QString& name, int severity, const QString& sound = {})
{
    QDvrAlarmConfiguration c;
    c.id = id;
    c.name = name;
    c.message = name + QStringLiteral(" message");
    c.severity = severity;
    c.data.sound = sound;
    return c;
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QCmdDialog::setDelays(30000, 100);
        app.reset(new QApp(dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
                QStringLiteral("-log_path"), dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        registerDvrAlarmMessages(app->ioManager());
        registerDvrEventsMessages(app->ioManager());
        registerDeviceSettingsMessages(app->ioManager());
        app->init();
        hux.coreApp = app.get();
        hux.archiveService = &hux.archiveImpl;
        engine.reset(new FakeAlarmObject(app.get(), app->mainThread(), QStringLiteral("centralServer")));
    }
    void TearDown() override
    {
        engine.reset();
        if (app)
            app->exit();
        app.reset();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    QString objectName() const { return QStringLiteral("object.alarms..centralServer"); }

    QTemporaryDir dir;
    std::unique_ptr<QApp> app;
    AlarmHux hux;
    std::unique_ptr<FakeAlarmObject> engine;
};

} // namespace AlarmsTestKit
