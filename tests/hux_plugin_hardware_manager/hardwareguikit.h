#pragma once

// The engine side of the hardware manager's GUI tests: the real hardware manager plugin in the test's
// process, its main thread on the Qt event loop (so a command the GUI waits for is served while the
// wait dialog's loop runs), a view manager that records the views it is asked to create, and a
// driver that answers modal dialogs as they appear.

#include "fakeapp.h"
#include "fakehardwareplugin.h"
#include "fakehux.h"
#include "fakelog.h"

#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "dialogs/qcmddialog.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/settingsinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactories.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qcorepluginhardwaremanager.h"
#include "qgenericviewfactory.h"
#include "services/qviewmanager.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <functional>
#include <memory>

// A view that only remembers how it was created.
class RecordedView : public QLabel
{
public:
    RecordedView(HuxInterface*, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData& context, QWidget* parent)
        : QLabel(name, parent)
    {
        delete local;
        delete global;
        opened().append({ name, context });
    }
    struct Opening {
        QString name;
        QContextData context;
    };
    static QList<Opening>& opened()
    {
        static QList<Opening> list;
        return list;
    }
};

class HardwareGuiHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return gui; }
    IfApp* coreApp = nullptr;
    IfTaskScheduler* gui = nullptr;
};

// Answers each modal widget that appears, in order, with the next handler; a handler that closes
// nothing leaves the widget to the next poll.
class ModalDriver : public QObject
{
public:
    using Handler = std::function<bool(QWidget*)>;
    ModalDriver()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || m_handlers.isEmpty() || modal == m_last)
                return;
            // The wait dialog of a command is no answerable box.
            if (qobject_cast<QCmdDialog*>(modal))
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

class HardwareGuiKit
{
public:
    HardwareGuiKit()
    {
        QCmdDialog::setDelays(20, 5);
        m_settings.setRoot(m_dir.path());
        m_settings.connect(QStringLiteral("conn1"));
        m_io.init(&app);
        registerGeneralMessages(&m_io);
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setSettings(&m_settings);
        app.setIoManager(&m_io);
        app.setDevices(&devices);
        app.setLog(&m_log);
        registerObjectFactories(&app);
        hux.coreApp = &app;
        hux.gui = &main;
        hux.viewManager = &views;
        RecordedView::opened().clear();
    }
    ~HardwareGuiKit()
    {
        if (manager)
            stop();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        main.clear();
    }
    void start(int maxCamCount = 4)
    {
        manager.reset(new QCorePluginHardwareManager(QStringLiteral("hux"), maxCamCount, false));
        manager->init(&app, QString());
        manager->start();
        manager->load();
    }
    void stop()
    {
        manager->save();
        manager->stop();
        manager->exit();
        manager.reset();
    }
    void recordView(const QString& name)
    {
        views.addFactory(name, QString(), QString(), QString(), new QGenericViewFactory<RecordedView>(&hux, 0));
    }
    template <class I> QIfPtr<I> make()
    {
        I* raw = nullptr;
        m_io.create(&raw);
        return QIfPtr<I>::adopt(raw);
    }
    // Runs the event loop until pred holds; false when it does not within a generous bound.
    static bool until(const std::function<bool()>& pred, int ms = 10000)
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
    // A device schema with the given channels, as a device plugin publishes it.
    QString schema(const QList<QPair<QString, int>>& channels)
    {
        IfDeviceInfo* raw = nullptr;
        devices.createDetachedDevice(QStringLiteral("schema.0"), &raw);
        QIfPtr<IfDeviceInfo> info = QIfPtr<IfDeviceInfo>::adopt(raw);
        for (const auto& c : channels) {
            info->setMaskBit(c.first, c.second, true, 3, -1);
            info->setItemName(c.first, c.second, QStringLiteral("%1 %2").arg(c.first).arg(c.second + 1));
        }
        return info->schema();
    }

    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QDeviceManager devices { &main, &objects, nullptr };
    QViewManager views;
    HardwareGuiHux hux;
    std::unique_ptr<QCorePluginHardwareManager> manager;

private:
    QTemporaryDir m_dir;
    FakeLog m_log;
    QCoreSettingsManager m_settings;
    QIoManager m_io;
};
