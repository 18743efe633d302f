// The command client page on the engine's real command client, logged in at one of two test command
// servers on 127.0.0.1: the page reads the client's settings from its configuration object, and after
// Apply with the second server's port and login the client logs in there.
#include "config/qcmdclientconfigview.h"

#include "cmdengines.h"
#include "fakehux.h"
#include "qcmdclient.h"
#include "dialogs/qcmddialog.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

namespace {

using namespace cmdtest;

class RoadHost : public QWidget
{
    Q_OBJECT
signals:
    void apply();
};

class RoadHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

// One served engine and its command server, listening on a free port.
struct Served
{
    Served(QNetTestLoop* loop, const QString& login, const QString& password)
        : engine(&loop->scheduler)
        , sockets(&engine.engine.log, &engine.engine.io, &loop->scheduler, loop->io)
        , servers(&engine.engine.log, &engine.engine.io, &loop->scheduler, loop->io)
        , server(&engine.engine.app, QStringLiteral("srv1"), QString())
    {
        server.addUser(login, password);
        server.setListenAddress(QStringLiteral("127.0.0.1"), 0);
        server.init(&loop->scheduler, &sockets, &servers);
        server.connect();
    }
    ~Served()
    {
        server.disconnect();
        server.exit();
    }
    ServedEngine engine;
    QNetworkSocketFactory sockets;
    QNetworkServerFactory servers;
    TestCmdServer server;
};

} // namespace

TEST(CmdClientConfigRoad, ApplyMovesTheRealClientToTheSecondServer)
{
    QCmdDialog::setDelays(20, 5);
    QNetTestLoop loop;
    {
        Served first(&loop, QStringLiteral("operator"), QStringLiteral("pw1"));
        Served second(&loop, QStringLiteral("second"), QStringLiteral("pw2"));
        CmdEngine clientEngine;
        clientEngine.objects.setCreateOnLookup(true);
        QNetworkSocketFactory clientSockets { &clientEngine.log, &clientEngine.io, &loop.scheduler, loop.io };
        QCmdClient client(
            &clientEngine.app, QStringLiteral("#a"), QStringLiteral("srv1"), QStringLiteral("object.cmdClient"), true);
        client.setReconnectInterval(20);
        client.setServer(QStringLiteral("127.0.0.1"), first.server.boundPort());
        client.setCredentials(QStringLiteral("operator"), QStringLiteral("pw1"), 0);
        client.setEnabled(true);
        client.init(&loop.scheduler, &clientSockets, nullptr);
        client.connectToServer();
        ASSERT_TRUE(loop.waitFor([&] { return client.state() == IfCmdClient::Connected; }))
            << client.statusText().toStdString();
        EXPECT_EQ(client.loginStatusData().message, "welcome operator");

        // The page's commands wait in a nested event loop; the network loop runs from there.
        QTimer network;
        network.setInterval(1);
        QObject::connect(&network, &QTimer::timeout, [&] { loop.io.poll(); });
        network.start();

        RoadHux hux;
        hux.coreApp = &clientEngine.app;
        RoadHost host;
        // The name the engine gives the client's configuration object, as a configuration item passes it.
        QCmdClientConfigView page(&hux, QStringLiteral("CmdClientConfigView.object.cmdClient..srv1"), nullptr, nullptr,
            QContextData(), &host);
        ASSERT_TRUE(page.hasProxy());
        EXPECT_EQ(page.addressEdit()->text(), "127.0.0.1");
        EXPECT_EQ(page.portEdit()->text(), QString::number(first.server.boundPort()));
        EXPECT_EQ(page.loginEdit()->text(), "operator");
        EXPECT_TRUE(page.passwordEdit()->text().isEmpty()) << "the client never tells its password";
        EXPECT_TRUE(page.enabledCheckBox()->isChecked());

        // A port the client cannot dial is refused on the page: the client stays where it is.
        page.portEdit()->setText(QStringLiteral("12a"));
        QTimer boxes;
        boxes.setInterval(5);
        QStringList boxTexts;
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxTexts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        boxes.start();
        emit host.apply();
        EXPECT_EQ(boxTexts.size(), 1);
        loop.spin(50);
        EXPECT_EQ(client.state(), IfCmdClient::Connected);
        EXPECT_EQ(second.server.authorizeCalls, 0);

        page.portEdit()->setText(QString::number(second.server.boundPort()));
        page.loginEdit()->setText(QStringLiteral("second"));
        page.passwordEdit()->setText(QStringLiteral("pw2"));
        emit host.apply();
        EXPECT_EQ(boxTexts.size(), 1) << "no failure shown: " << boxTexts.join(" | ").toStdString();
        ASSERT_TRUE(loop.waitFor([&] {
            return client.state() == IfCmdClient::Connected && client.loginStatusData().message == "welcome second";
        })) << client.statusText().toStdString();
        EXPECT_EQ(second.server.lastCredentials.login, "second");
        EXPECT_EQ(second.server.lastCredentials.password, "pw2");

        // An unchanged Apply keeps the password the client holds: it logs in at the second again.
        QCmdClientConfigView again(&hux, QStringLiteral("CmdClientConfigView.object.cmdClient..srv1"), nullptr,
            nullptr, QContextData(), &host);
        EXPECT_EQ(again.portEdit()->text(), QString::number(second.server.boundPort()));
        EXPECT_EQ(again.loginEdit()->text(), "second");
        const int logins = second.server.authorizeCalls;
        QObject::disconnect(&host, nullptr, &page, nullptr);
        emit host.apply();
        ASSERT_TRUE(loop.waitFor([&] {
            return second.server.authorizeCalls > logins && client.state() == IfCmdClient::Connected;
        })) << client.statusText().toStdString();
        EXPECT_EQ(second.server.lastCredentials.password, "pw2");

        network.stop();
        client.exit();
        loop.spin(5);
    }
    QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
}

#include "qcmdclientconfigview_road_test.moc"
