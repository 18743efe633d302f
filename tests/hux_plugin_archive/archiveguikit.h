#pragma once

// The archive views' tests share: a running engine with the real archive plugin on a temporary
// settings folder (or without it), a GUI root that hands out the services the views use, a
// recording user-presence service registered as "UserPresence", and a closer of message boxes
// that keeps their texts.

#include "app/qapp.h"
#include "app/qcoreconnectionmanager.h"
#include "archive/qarchivemessages.h"
#include "dialogs/qcmddialog.h"
#include "fakehux.h"
#include "interfaces/apploginterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/userpresenceinterface.h"
#include "qarchiveviewsupport.h"
#include "qpluginarchive.h"
#include "scheduler/qscheduler.h"
#include "services/qviewmanager.h"
#include "tasks/qcmdwait.h"
#include "tasks/qcoretaskscheduler2.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <memory>

// Readable strings in the failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace archivegui {

const QString Storage = QStringLiteral("object.archive.local.storage..hux");
const QString Status = QStringLiteral("object.archive.local.status..hux");

// Runs the event loop until the condition holds or the deadline passes.
inline bool waitFor(const std::function<bool()>& condition, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The GUI log: the command lines executeCmd writes ("Command 'ArchiveGetConfig', result code is 1 ").
class CommandLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { write(text); }
    void write(const QString& text) override
    {
        if (text.startsWith(QStringLiteral("Command '")))
            commands << text.section(QLatin1Char('\''), 1, 1);
    }
    void error(const QString& text, const QString&) override { write(text); }
    QStringList take()
    {
        const QStringList out = commands;
        commands.clear();
        return out;
    }
    QStringList commands;
};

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
    QPixmap pixmap(const QString&, int = 0, int = 0) override
    {
        QPixmap p(8, 8);
        p.fill(Qt::darkGray);
        return p;
    }
};

// The user presence service as the views see it: every block and release, in order.
class RecordingPresence : public QObject, public UserPresenceInterface
{
    Q_OBJECT
    Q_INTERFACES(UserPresenceInterface)

public:
    void setEnabled(bool) override { }
    bool isEnabled() const override { return true; }
    void setTimeout(int) override { }
    int timeout() const override { return 60; }
    void blockInactivity(quint64 owner, const QString& name) override
    {
        calls << QStringLiteral("block %1").arg(name);
        owners.insert(owner);
    }
    void releaseInactivity(quint64 owner) override
    {
        calls << QStringLiteral("release");
        owners.remove(owner);
    }
    bool blocked() const { return !owners.isEmpty(); }
    QStringList calls;
    QSet<quint64> owners;
};

class Plugins : public PluginManagerInterface
{
public:
    QStringList names() const override { return m_objects.keys(); }
    bool add(QObject* object) override { return object && add(object->objectName(), object); }
    bool add(const QString& name, QObject* object) override
    {
        if (!object || name.isEmpty() || m_objects.contains(name))
            return false;
        m_objects.insert(name, object);
        return true;
    }
    bool remove(const QString& name) override { return m_objects.remove(name) > 0; }
    QObject* object(const QString& name) const override { return m_objects.value(name); }
    bool isRegistered(const QString& name) const override { return m_objects.contains(name); }

private:
    QMap<QString, QPointer<QObject>> m_objects;
};

class Hux : public FakeHux
{
public:
    Hux()
    {
        appLog = &log;
        viewManager = &views;
        iconManager = &icons;
        pluginManager = &plugins;
        guiScheduler = &gui;
        views.init();
        plugins.add(QStringLiteral("UserPresence"), &presence);
    }
    CommandLog log;
    QViewManager views;
    Icons icons;
    Plugins plugins;
    RecordingPresence presence;
    QCoreTaskScheduler2 gui;
};

// Closes every visible message box (and the input dialogs the step below does not answer), keeping
// "title: text"; answers the next size question with the value set.
class BoxCloser
{
public:
    BoxCloser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    QStringList boxes;
    QStringList prompts; // "title: label" of each input dialog seen
    // The value the next input dialog takes; negative cancels it.
    int nextInt = -1;

private:
    void poll()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->done(QMessageBox::Ok);
            } else if (auto* input = qobject_cast<QInputDialog*>(widget)) {
                prompts << input->windowTitle() + QStringLiteral(": ") + input->labelText();
                startValues << input->intValue();
                if (nextInt >= 0) {
                    input->setIntValue(nextInt);
                    input->accept();
                } else {
                    input->reject();
                }
            }
        }
    }

public:
    QList<int> startValues;

private:
    QTimer m_timer;
};

// The engine of the tests: a workstation engine on a temporary folder, with or without the archive
// plugin and its storage library, and with the engine's scheduler ("scheduler..hux") when asked.
class Engine
{
public:
    explicit Engine(bool withArchive = true, bool withScheduler = false)
    {
        EXPECT_TRUE(dir.isValid());
        app.reset(new QApp(dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
                QStringLiteral("-log_path"), dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        if (withArchive) {
            archive = new QPluginArchive(QStringLiteral("hux"), QStringLiteral(STRONGBOX_DIR));
            EXPECT_TRUE(app->pluginManager()->addObject(archive));
        } else {
            // Other engine plugins register the family as well; the views still find their commands.
            registerArchiveMessages(app->ioManager());
        }
        if (withScheduler) {
            EXPECT_TRUE(app->pluginManager()->addObject(new QScheduler(QStringLiteral("hux"))));
        }
        app->init();
        EXPECT_TRUE(app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
        if (archive) {
            QDeadlineTimer deadline(30000);
            while (!archive->controller() && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            EXPECT_NE(archive->controller(), nullptr);
        }
        hux.coreApp = app.get();
    }
    ~Engine()
    {
        app->coreConnectionManager()->disconnect();
        app->exit();
        app.reset();
    }

    template <class If> QIfPtr<If> make()
    {
        If* raw = nullptr;
        EXPECT_TRUE(app->ioManager()->create(&raw));
        return QIfPtr<If>::adopt(raw);
    }
    // Sends the command to the named object and waits for it; the state.
    int send(const QString& name, IfCmdBase* command)
    {
        IfObjectProxy* raw = nullptr;
        if (!app->objects()->object(name, &raw) || !raw)
            return -1;
        const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(raw);
        proxy->send(command);
        QCmdWait::execute(command, nullptr, 60000, true);
        return command->state();
    }
    QArchiveGetStatusRes status()
    {
        auto cmd = make<IfArchiveGetStatus>();
        EXPECT_EQ(send(Status, cmd.get()), IfCmdBase::Success);
        return cmd->res();
    }
    QArchiveGetConfigRes config()
    {
        auto cmd = make<IfArchiveGetConfig>();
        EXPECT_EQ(send(Storage, cmd.get()), IfCmdBase::Success);
        return cmd->res();
    }
    // Makes the archive on a data folder of its own and sizes it; waits for the engine.
    QString createArchive(qint64 sizeMb = 64)
    {
        const QString data = dir.path() + QStringLiteral("/data");
        QDir().mkpath(data);
        auto add = make<IfArchiveAddPath>();
        add->req().path = data;
        EXPECT_EQ(send(Storage, add.get()), IfCmdBase::Success);
        if (sizeMb > 0) {
            auto size = make<IfArchiveSetPathSize>();
            size->req().path = data;
            size->req().sizeMb = sizeMb;
            EXPECT_EQ(send(Storage, size.get()), IfCmdBase::Success);
        }
        return data;
    }

    QTemporaryDir dir;
    std::unique_ptr<QApp> app;
    QPluginArchive* archive = nullptr;
    Hux hux;
};

} // namespace archivegui
