#pragma once

// The persons plugin's fixture: the fake central server with its persons object
// ("object.persons..centralServer", FakePersonsObject), the workstation's engine logged in to it
// over the real connection, and a GUI root with the real plugin and view managers, the GUI task
// scheduler, a connection manager whose state and server-manager flag the test sets, options and
// icons.

#include "app/qcoresettingsmanager.h"
#include "app/qpluginmanager.h"
#include "clientengine.h"
#include "dialogs/qcmddialog.h"
#include "fakecentralserver.h"
#include "fakeconnectionmanager.h"
#include "fakepersonsobject.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qcentralserverconnection.h"
#include "qhuxpluginpersons.h"
#include "qpersoncontroller.h"
#include "services/qviewmanager.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QBuffer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace PersonsTestKit {

class Connection : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT

public:
    bool isConnected() const override { return connected; }
    ConnectionState state() const override { return connected ? Connected : Disconnected; }
    QString id() const override { return QStringLiteral("test"); }
    bool isServerConnection() const override { return serverManager; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return QString(); }
    bool connect(const QString&, const QString&) override { return false; }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override
    {
        return false;
    }
    bool disconnect() override { return false; }
    bool disconnect(const QString&) override { return false; }
    bool closeAllDialogsAndDisconnect() override { return false; }
    bool closeAllDialogsAndDisconnect(const QString&) override { return false; }

    void setConnected(bool on)
    {
        connected = on;
        emit connectionStateChanged(on);
    }
    bool connected = true;
    bool serverManager = true;

signals:
    void connectionStateChanged(bool connected);
};

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue = QVariant()) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

// Each icon name gets a one-colour picture; asked names are kept.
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
        QPixmap p(16, 16);
        p.fill(name == QLatin1String("ok") ? Qt::green : Qt::yellow);
        return p;
    }
    QStringList asked;
};

class Hux : public HuxInterface
{
public:
    Hux() { viewManager.init(); }
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    CmdLineInterface* cmdLine() override { return &options; }
    AppLogInterface* log() override { return nullptr; }
    SettingsManagerInterface* settings() override { return nullptr; }
    ActionManagerInterface* actions() override { return nullptr; }
    ViewManagerInterface* views() override { return &viewManager; }
    AdminManagerInterface* admin() override { return nullptr; }
    WindowManagerInterface* windows() override { return nullptr; }
    MainMenuInterface* menu() override { return nullptr; }
    IconManagerInterface* icons() override { return &iconManager; }
    MessageCenterInterface* message() override { return nullptr; }
    PluginManagerInterface* plugins() override { return &pluginManager; }
    InputDeviceContextInterface* input() override { return nullptr; }
    GridLayoutManagerInterface* layouts() override { return nullptr; }
    ConnectionManagerInterface* connection() override { return &connectionManager; }
    DealerDataInterface* dealers() override { return nullptr; }
    CurrentItemInterface* current() override { return nullptr; }
    PTZManagerInterface* ptz() override { return nullptr; }
    AudioPlayerInterface* audio() override { return nullptr; }
    AudioMicrophoneInterface* microphone() override { return nullptr; }
    VideoDisplayFactoryInterface* video() override { return nullptr; }
    ArchiveInterface* archive() override { return nullptr; }
    EmapManagerInterface* emaps() override { return nullptr; }
    JoystickManagerInterface* joysticks() override { return nullptr; }

    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
    QViewManager viewManager;
    QPluginManager pluginManager;
    Connection connectionManager;
    Options options;
    Icons iconManager;
};

// A picture of one colour in the given format's bytes.
inline QByteArray picture(int width, int height, const QColor& colour, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QImage decoded(const QByteArray& bytes) { return QImage::fromData(bytes); }

inline QPersonData personNamed(const QString& first, const QString& last, const QString& plate = QString())
{
    QPersonData p;
    p.firstName = first;
    p.lastName = last;
    p.lprPlate = plate;
    return p;
}

// Runs act once on every modal dialog of type D that opens while it lives.
template <class D> class DialogAnswer
{
public:
    explicit DialogAnswer(std::function<void(D*)> act)
        : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            // Dialogs on the caller's stack come back at the same address: mark each one answered.
            if (!dialog || dialog->property("answered").toBool())
                return;
            dialog->setProperty("answered", true);
            ++opened;
            m_act(dialog);
        });
        m_timer.start(5);
    }
    int opened = 0;

private:
    std::function<void(D*)> m_act;
    QTimer m_timer;
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCmdDialog::setDelays(2000, 20);
        registerCentralMessages(central.app()->ioManager());
        central.addDeviceObject(QStringLiteral("object.persons"));
        persons.reset(new FakePersonsObject(central.app(), central.app()->mainThread()));
        ASSERT_TRUE(persons->bind());
        ASSERT_TRUE(central.start());
        central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));

        registerPersonMessages(&client.io);
        ASSERT_TRUE(connection.init(&client.app, QString()));
        client.start();
        connection.connectToServer(
            central.address(), central.port(), QStringLiteral("boss"), QStringLiteral("boss-pw"), 0);
        ASSERT_TRUE(waitUntil([&] { return connection.state() == IfCmdClient::Connected; }))
            << connection.errorString().toStdString();
        IfObjectProxy* raw = nullptr;
        ASSERT_TRUE(client.objects.object(QStringLiteral("object.persons..centralServer"), &raw) && raw);
        mirrored = QIfPtr<IfObjectProxy>::adopt(raw);
        ASSERT_TRUE(waitUntil([&] { return mirrored->isConnected(); }));
        hux.coreApp = &client.app;
        plugin = new QHuxPluginPersons(QStringLiteral("centralServer"));
        ASSERT_TRUE(hux.pluginManager.add(plugin));
        ASSERT_TRUE(plugin->initialize(QString(), &hux));
    }
    void TearDown() override
    {
        if (plugin)
            plugin->exit();
        hux.pluginManager.remove(QStringLiteral("Persons"));
        plugin = nullptr;
        mirrored = QIfPtr<IfObjectProxy>();
        connection.stop();
        connection.exit();
        client.stop();
        persons.reset();
        central.stop();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    // The central server's registry; a test may put a type of its own first (the first one stays).
    virtual void registerCentralMessages(IfIoManager* io) { registerPersonMessages(io); }
    PersonControllerInterface* controller() { return plugin->controller(QStringLiteral("centralServer")); }
    // The controller's list once it holds n persons (a load is started by asking).
    bool loaded(int n)
    {
        return waitUntil([&] { return controller()->persons().size() == n && !controllerLoading(); });
    }
    bool controllerLoading()
    {
        auto* c = qobject_cast<QPersonController*>(controller());
        return c && c->isLoading();
    }

    FakeCentralServer central;
    std::unique_ptr<FakePersonsObject> persons;
    ClientEngine client;
    QCentralServerConnection connection { QStringLiteral("centralServer") };
    QIfPtr<IfObjectProxy> mirrored;
    Hux hux;
    QHuxPluginPersons* plugin = nullptr;
};

} // namespace PersonsTestKit
