#pragma once

// The person manager's fixture: the fake central server with its persons object
// ("object.persons..centralServer", FakePersonsObject, also answering the server configuration
// manager's commands) and a group "Depot" of two recording servers, s.1 "North" and s.2 "South";
// the workstation's engine logged in to it over the real connection, with the real server
// controller ("DvrController") bound to the central server's list; and the persons plugin's GUI root
// (real view and plugin managers) with the person manager plugin initialised and the server
// configuration manager view registered.

#include "centralbinding.h"
#include "config/qdvrconfigmessages.h"
#include "config/qdvrconfigurationmanagerview.h"
#include "fakedvrcontroller.h"
#include "fakepersonsdvrconfig.h"
#include "personstestkit.h"
#include "qhuxpluginpersonmanager.h"
#include "requiretool.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QMessageBox>

namespace PersonManagerTestKit {

using PersonsTestKit::DialogAnswer;
using PersonsTestKit::picture;

inline QDvrInfo recorder(const QString& id, const QString& name)
{
    QDvrInfo info;
    info.dvrId = id;
    info.name = name;
    info.type = 1;
    info.address = QStringLiteral("10.0.0.") + id.right(1);
    info.port = 9000;
    return info;
}

// A report pending approval as the fake keeps it.
inline QNotAcceptedPersonItem report(const QString& number, const QString& reason, qint64 time, int decision = 0,
    int type = 0, const QByteArray& photo = QByteArray())
{
    QNotAcceptedPersonItem item;
    item.report.number = number;
    item.report.reason = reason;
    item.report.description = QStringLiteral("seen at ") + number;
    item.report.dvrId = QStringLiteral("s.1");
    item.report.time = time;
    item.report.type = type;
    item.report.photo = photo;
    item.dvrName = QStringLiteral("North");
    item.decision = decision;
    item.decisionTime = decision == 0 ? 0 : time + 60000;
    return item;
}

// Every message box that opens while it lives is closed with OK; their titles and texts are kept.
class Boxes
{
public:
    Boxes()
        : m_answer([this](QMessageBox* box) {
            titles << box->windowTitle();
            texts << box->text();
            box->done(QMessageBox::Ok);
        })
    {
    }
    int count() const { return texts.size(); }
    QStringList titles;
    QStringList texts;

private:
    DialogAnswer<QMessageBox> m_answer;
};

// A program's output, or an empty string when it did not run.
inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class Fixture : public ::testing::Test
{
protected:
    static constexpr const char* ObjectName = "object.persons..centralServer";

    void SetUp() override
    {
        QCmdDialog::setDelays(2000, 20);
        QDir::addSearchPath(QStringLiteral("icons"), QStringLiteral(":/icons"));
        ASSERT_TRUE(dir.isValid());
        registerPersonMessages(central.app()->ioManager());
        registerDvrConfigMessages(central.app()->ioManager());
        central.addDeviceObject(QStringLiteral("object.persons"));
        persons.reset(new FakePersonsObject(central.app(), central.app()->mainThread()));
        dvrConfig.reset(new FakePersonsDvrConfig(*persons));
        ASSERT_TRUE(persons->bind());
        ASSERT_TRUE(central.start());
        central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
        ASSERT_EQ(central.addGroup(QStringLiteral("group.depot"), QStringLiteral("group.root"), QStringLiteral("Depot")),
            IfCmdBase::Success);
        ASSERT_EQ(central.addServer(QStringLiteral("group.depot"), recorder(QStringLiteral("s.1"), QStringLiteral("North"))),
            IfCmdBase::Success);
        ASSERT_EQ(central.addServer(QStringLiteral("group.depot"), recorder(QStringLiteral("s.2"), QStringLiteral("South"))),
            IfCmdBase::Success);
        persons->setServers({ QStringLiteral("s.1"), QStringLiteral("s.2") });
        dvrConfig->setServerNames({ { QStringLiteral("s.1"), QStringLiteral("North") },
            { QStringLiteral("s.2"), QStringLiteral("South") } });

        registerPersonMessages(&client.io);
        registerDvrConfigMessages(&client.io);
        ASSERT_TRUE(openConnection(client, settings, connections, dir.path(), QStringLiteral("op")));
        client.app.setPlugins(&plugins);
        ASSERT_TRUE(connection.init(&client.app, QString()));
        ASSERT_TRUE(controller.init(&client.app, QString()));
        controller.start();
        controller.load();
        client.start();
        ASSERT_TRUE(logInToCentralServer(connection, central, QStringLiteral("boss"), QStringLiteral("boss-pw")));
        bindToCentralServer(controller, connection);
        ASSERT_TRUE(waitUntil([&] {
            return controller.hasServer(QStringLiteral("s.1")) && controller.hasServer(QStringLiteral("s.2"));
        }));
        IfObjectProxy* raw = nullptr;
        ASSERT_TRUE(client.objects.object(QLatin1String(ObjectName), &raw) && raw);
        mirrored = QIfPtr<IfObjectProxy>::adopt(raw);
        ASSERT_TRUE(waitUntil([&] { return mirrored->isConnected(); }));

        hux.coreApp = &client.app;
        ViewFactoryInterface* manager = QDvrConfigurationManagerView::factory(&hux, 0);
        ASSERT_TRUE(hux.viewManager.addFactory(QStringLiteral("DvrConfigurationManagerView"), QString(), QString(),
            QString(), manager, QString()));
        plugin = new QHuxPluginPersonManager(QStringLiteral("centralServer"));
        ASSERT_TRUE(hux.pluginManager.add(plugin));
        ASSERT_TRUE(plugin->initialize(QString(), &hux));
    }
    void TearDown() override
    {
        if (plugin)
            plugin->exit();
        hux.pluginManager.remove(QStringLiteral("PersonsSynchronization"));
        plugin = nullptr;
        mirrored = QIfPtr<IfObjectProxy>();
        controller.disconnectSource();
        connection.stop();
        controller.save();
        controller.stop();
        controller.exit();
        connection.exit();
        client.stop();
        connections.disconnect();
        persons.reset();
        dvrConfig.reset();
        central.stop();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    // A view of the plugin by its full name, through the view manager.
    template <class V> std::unique_ptr<V> open(const QString& factory, const QString& object = QLatin1String(ObjectName))
    {
        QWidget* view = hux.viewManager.createView(nullptr, factory + QLatin1Char('.') + object, nullptr, nullptr, {});
        auto* typed = qobject_cast<V*>(view);
        if (!typed)
            delete view;
        return std::unique_ptr<V>(typed);
    }
    // Lets the GUI task queue's tasks (posted events) run until the condition holds.
    bool settle(const std::function<bool()>& condition, int msec = 15000) { return waitUntil(condition, msec); }

    FakeCentralServer central;
    std::unique_ptr<FakePersonsObject> persons;
    std::unique_ptr<FakePersonsDvrConfig> dvrConfig;
    ClientEngine client;
    QTemporaryDir dir;
    QCoreSettingsManager settings;
    FakeConnectionManager connections { &settings };
    QCentralServerConnection connection { QStringLiteral("centralServer") };
    QDvrController controller { QStringLiteral("hux") };
    DvrControllerPlugins plugins { &controller };
    QIfPtr<IfObjectProxy> mirrored;
    PersonsTestKit::Hux hux;
    QHuxPluginPersonManager* plugin = nullptr;
};

} // namespace PersonManagerTestKit
