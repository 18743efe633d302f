#pragma once

// The door views' and actions' bench: the engine's real door objects in the real object registry,
// named by the real device manager from a schema (device "acs", doors 0 "Front <door>" and 1 "Back"),
// a fake door provider per door on a thread queue of its own, a device settings object in memory,
// and a GUI root with the real view, action, administrator and current-item services, an icon manager
// that tells its icons apart, and a window manager that records what is shown. The root hands out no
// GUI task queue, so the doors' notifications reach the views at once, on the test's thread.

#include "app/qadminmanager.h"
#include "channels/qchannelinfo.h"
#include "channels/qdoor.h"
#include "devices/qconfigiteminfo.h"
#include "devices/qdevicemanager.h"
#include "devicesettings/qdevicesettingsmessages.h"
#include "door/qdoormessages.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedevicesettings.h"
#include "fakehux.h"
#include "fakeioprovider.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/windowmanagerinterface.h"
#include "recordingwindows.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "qmessagefamilies.h"
#include "services/qactionmanager.h"
#include "services/qcurrentitem.h"
#include "services/qviewmanager.h"

#include <QtCore/QHash>
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <map>
#include <ostream>
#include <memory>

// Readable failures of QString comparisons.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace doorkit {

inline QString doorName(int number, const QString& device = QStringLiteral("acs"))
{
    return QStringLiteral("door..live..0..%1..%2").arg(device).arg(number);
}

// Each "name/state" gets a one-colour picture of its own, so that a test reads icons back by name.
class NamedIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return m_colours.keys(); }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString& object) override { return object; }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int) override { return QIcon(pixmap(name, state, 0)); }
    QPixmap pixmap(const QString& name, int state = 0, int = 0) override
    {
        const QString key = state ? QStringLiteral("%1/%2").arg(name).arg(state) : name;
        if (!m_colours.contains(key))
            m_colours.insert(key, QColor::fromHsv((m_colours.size() * 37) % 360, 255, 128 + m_colours.size() % 128).rgb());
        QPixmap p(8, 8);
        p.fill(QColor(m_colours.value(key)));
        return p;
    }
    // "name" or "name/state"; empty for a null icon.
    QString nameOf(const QIcon& icon) const
    {
        if (icon.isNull())
            return QString();
        return m_colours.key(icon.pixmap(8, 8).toImage().pixel(2, 2));
    }

private:
    QHash<QString, QRgb> m_colours;
};

class DoorHux : public FakeHux
{
public:
    DoorHux()
    {
        viewManager.init();
        actionManager.init();
        FakeHux::viewManager = &viewManager;
        FakeHux::actionManager = &actionManager;
    }
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return guiScheduler; }
    GridLayoutManagerInterface* layouts() override { return layoutManager; }
    IconManagerInterface* icons() override { return &iconManager; }
    AdminManagerInterface* admin() override { return &adminManager; }
    WindowManagerInterface* windows() override { return windowsOverride ? windowsOverride : &windowManager; }
    CurrentItemInterface* current() override { return &currentItem; }
    ViewManagerInterface* views() override { return &viewManager; }
    ActionManagerInterface* actions() override { return &actionManager; }

    IfApp* coreApp = nullptr;
    IfTaskScheduler* guiScheduler = nullptr;
    GridLayoutManagerInterface* layoutManager = nullptr;
    NamedIcons iconManager;
    QAdminManager adminManager;
    RecordingWindows windowManager;
    WindowManagerInterface* windowsOverride = nullptr; // a test's own windows, when set
    QViewManager viewManager;
    QActionManager actionManager;
    QCurrentItem currentItem { this, nullptr };
};

struct DoorBench
{
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    QFakeThreadQueue providerQueue;
    std::unique_ptr<QDeviceManager> devices;
    QIfPtr<FakeDeviceSettings> settings;
    DoorHux hux;
    std::map<int, std::unique_ptr<FakeIoProvider>> providers;

    // Device "acs": doors 0 "Front <door>" and 1 "Back", and a camera 0.
    static QString schema()
    {
        return QStringLiteral(
            "<device><types><type id=\"door\" name=\"Doors\" liveMask=\"11\">"
            "<item number=\"0\" name=\"Front &lt;door&gt;\"/><item number=\"1\" name=\"Back\"/></type>"
            "<type id=\"video\" name=\"Cameras\" liveMask=\"1\"><item number=\"0\" name=\"Porch\"/></type>"
            "</types></device>");
    }

    DoorBench()
    {
        registerGeneralMessages(&messages);
        registerMessageFamilies(&messages);
        registerDeviceSettingsMessages(&messages);
        messages.init(&app);
        app.setName(QStringLiteral("hux"));
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setMainThread(&mainThread);
        devices.reset(new QDeviceManager(&mainThread, &registry, nullptr));
        app.setDevices(devices.get());
        registry.registerObject(QStringLiteral("door"), QIfPtr<IfObjectFactory>(new QObjectFactory<QDoor>(&app)).get());
        settings = FakeDeviceSettings::create(&messages);
        registry.registerObject(QConfigItemInfo(QStringLiteral("settings"), QStringLiteral("acs")).name(), settings->proxy());
        hux.coreApp = &app;
        loadSchema(QStringLiteral("acs"), schema());
    }
    ~DoorBench()
    {
        providers.clear();
        mainThread.runPending();
        messages.exit();
    }
    void loadSchema(const QString& id, const QString& text)
    {
        IfDeviceInfo* device = nullptr;
        if (devices->device(id, &device) && device) {
            device->loadSchema(text);
            device->release();
        }
        settle();
    }
    // Runs the engine's pending work, the device's delayed change notification included.
    void settle()
    {
        for (int n = 0; n < 4; ++n) {
            mainThread.runPending();
            mainThread.advance(1000);
            providerQueue.waitIdle();
        }
    }
    // The engine's door object (a reference of the test's own).
    QIfPtr<QDoor> door(int number)
    {
        IfDoor* found = nullptr;
        if (!registry.object(doorName(number), &found) || !found)
            return {};
        return QIfPtr<QDoor>::adopt(static_cast<QDoor*>(found));
    }
    // Connects a provider to the door; answer: the status every command is completed with.
    FakeIoProvider* provide(int number, int answer = IfCmdBase::Success)
    {
        auto provider = std::make_unique<FakeIoProvider>(&providerQueue, QStringLiteral("acs"));
        provider->bind(&registry, doorName(number));
        settle();
        provider->setAnswer(answer);
        provider->clear();
        FakeIoProvider* raw = provider.get();
        providers[number] = std::move(provider);
        return raw;
    }
    // The door's linked camera and layout, as the device settings plugin stores them.
    void link(int number, const QString& camera, const QString& layout = QString())
    {
        IfDeviceSettingsForChannel* channel = nullptr;
        if (!messages.create(&channel) || !channel)
            return;
        channel->data().camera = camera;
        channel->data().layout = layout;
        settings->setChannelData(QStringLiteral("door"), number, channel);
        channel->release();
    }
};

} // namespace doorkit

namespace doorkit {

// Closes each popup menu as it opens, keeping its visible entries ("-" for a separator) and where it
// opened.
class PopupCloser
{
public:
    PopupCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QStringList entries;
                for (QAction* entry : menu->actions()) {
                    if (entry->isSeparator())
                        entries << QStringLiteral("-");
                    else if (entry->isVisible())
                        entries << entry->text();
                }
                menus << entries;
                positions << menu->pos();
                menu->close();
            }
        });
        m_timer.start(0);
    }
    QList<QStringList> menus;
    QList<QPoint> positions;

private:
    QTimer m_timer;
};

inline void logInAdmin(QAdminManager& admin)
{
    admin.setEnabled(true);
    admin.setPassword(QStringLiteral("pw"));
    admin.logIn(QStringLiteral("pw"));
}

} // namespace doorkit
