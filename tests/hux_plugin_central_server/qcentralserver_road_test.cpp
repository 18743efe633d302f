// The central-server views over the real central-server connection: the fake central server on
// 127.0.0.1 serves a console object and mirrors its own command server (the real QCmdServer's
// handlers) as "object.network.server"; the workstation engine logs in as the administrator and the
// views talk to the mirrors. The console follows three lines the server appends; the command-server
// page lists the test's own login, and a blockade added there refuses the second account's next login.
#include "qblockuserdialog.h"
#include "qcentralserverconsoleview.h"
#include "qcmdserverconfigview.h"

#include "../core_plugin_dvrs_controller/clientengine.h"
#include "centralservertestkit.h"
#include "fakecentral/fakecmdservermirror.h"
#include "fakecentral/fakeconsoleobject.h"
#include "fakecentralserver.h"
#include "fakequeue.h"

#include "centralserver/qcentralservermessages.h"
#include "dialogs/qcmddialog.h"
#include "qcentralserverconnection.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

namespace {

QStringList column(QTableWidget* t, int c)
{
    QStringList out;
    for (int i = 0; i < t->rowCount(); ++i)
        out << t->item(i, c)->text();
    return out;
}

} // namespace

TEST(CentralServerRoad, ConsoleAndCommandServerPageThroughTheRealConnection)
{
    QCmdDialog::setDelays(20, 5);
    // Polls come quickly here; the interval itself is the console's tests' business.
    QCentralServerConsoleView::setTimerStarter([](QObject* owner, int, std::function<void()> fire) {
        QTimer::singleShot(20, owner, std::move(fire));
    });
    {
        FakeCentralServer central;
        registerCentralServerMessages(central.app()->ioManager());
        central.addDeviceObject(QStringLiteral("object.console"));
        central.addDeviceObject(QStringLiteral("object.network.server"),
            QStringLiteral("CmdServerConfigView"), QStringLiteral("Network server"));
        FakeConsoleObject console(central.app(), central.app()->mainThread());
        ASSERT_TRUE(console.bind());
        console.append({ "server started" });
        QFakeThreadQueue mirrorQueue;
        FakeCmdServerMirror mirror(central.app(), &mirrorQueue);
        ASSERT_TRUE(mirror.bind());
        ASSERT_TRUE(central.start());
        central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
        central.addAccount(QStringLiteral("anna"), central.administrator(QStringLiteral("anna-pw")));

        ClientEngine client;
        registerCentralServerMessages(&client.io);
        QCentralServerConnection connection(QStringLiteral("centralServer"));
        ASSERT_TRUE(connection.init(&client.app, QString()));
        client.start();
        connection.connectToServer(
            central.address(), central.port(), QStringLiteral("boss"), QStringLiteral("boss-pw"), 0);
        ASSERT_TRUE(waitUntil([&] { return connection.state() == IfCmdClient::Connected; }))
            << connection.errorString().toStdString();
        for (const char* name : { "object.console..centralServer", "object.network.server..centralServer" }) {
            IfObjectProxy* raw = nullptr;
            ASSERT_TRUE(client.objects.object(QString::fromLatin1(name), &raw) && raw);
            const QIfPtr<IfObjectProxy> mirrored = QIfPtr<IfObjectProxy>::adopt(raw);
            ASSERT_TRUE(waitUntil([&] { return mirrored->isConnected(); })) << name;
        }

        CentralServerTestKit::Hux hux;
        hux.coreApp = &client.app;
        {
            QCentralServerConsoleView view(
                &hux, QStringLiteral("CesConsoleView"), nullptr, nullptr, QContextData(), nullptr);
            view.resize(900, 300);
            view.show();
            ASSERT_TRUE(waitUntil([&] { return view.toPlainText().contains("server started"); }));
            console.append({ "10:00:01 camera 1 connected", "10:00:02 recording started",
                "10:00:03 user boss logged in" });
            ASSERT_TRUE(waitUntil([&] { return view.toPlainText().contains("user boss logged in"); }));
            EXPECT_EQ(view.toPlainText().split('\n', Qt::SkipEmptyParts),
                (QStringList { "server started", "10:00:01 camera 1 connected", "10:00:02 recording started",
                    "10:00:03 user boss logged in" }));
            // The shot read back: white text in the first four lines of the black console, none below.
            QTemporaryDir shots;
            ASSERT_TRUE(shots.isValid());
            const QString file = shots.filePath(QStringLiteral("console.png"));
            ASSERT_TRUE(view.grab().save(file));
            const QImage shot(file);
            const int lineHeight = view.fontMetrics().lineSpacing();
            const auto light = [&](int top, int bottom) {
                int count = 0;
                for (int y = top; y < bottom && y < shot.height(); ++y)
                    for (int x = 0; x < shot.width(); ++x)
                        count += QColor(shot.pixel(x, y)).value() > 200 ? 1 : 0;
                return count;
            };
            for (int line = 0; line < 4; ++line)
                EXPECT_GT(light(4 + line * lineHeight, 4 + (line + 1) * lineHeight), 20) << "line " << line;
            EXPECT_EQ(light(8 + 5 * lineHeight, shot.height() - 4), 0);
            if (qEnvironmentVariableIsSet("HUX_KEEP_SHOTS"))
                shot.save(
                    QDir(qEnvironmentVariable("HUX_KEEP_SHOTS")).filePath(QStringLiteral("console.png")));
            // Every poll after the first asked from the line it holds.
            const QList<qint32> asked = console.startLines();
            ASSERT_GE(asked.size(), 2);
            EXPECT_EQ(asked.first(), 0);
            EXPECT_TRUE(asked.contains(1));
        }
        {
            QCmdServerConfigView::setDialogRunner([](QBlockUserDialog* dialog) {
                dialog->loginEdit()->setText(QStringLiteral("anna"));
                return int(QDialog::Accepted);
            });
            QCmdServerConfigView page(&hux,
                QStringLiteral("CmdServerConfigView.object.network.server..centralServer"), nullptr, nullptr,
                QContextData(), nullptr);
            EXPECT_TRUE(page.isVurServer());
            EXPECT_EQ(column(page.loggedTable(), 0), QStringList { "boss" }) << "the test's own login";
            EXPECT_EQ(page.loggedTable()->item(0, 1)->text(), "127.0.0.1");
            EXPECT_EQ(page.blockedTable()->rowCount(), 0);
            page.addBlockade();
            EXPECT_EQ(column(page.blockedTable(), 0), QStringList { "anna" });
            if (qEnvironmentVariableIsSet("HUX_KEEP_SHOTS")) {
                page.resize(900, 700);
                page.grab().save(
                    QDir(qEnvironmentVariable("HUX_KEEP_SHOTS")).filePath(QStringLiteral("page.png")));
            }
            QCmdServerConfigView::setDialogRunner(nullptr);
        }
        // A plain user of the central server: the real command server answers administrators only.
        {
            // Rights on the central server, but not its administrator.
            FakeCentralServer::Account plainAccount = central.administrator(QStringLiteral("carl-pw"));
            plainAccount.group.id = 3;
            plainAccount.group.name = QStringLiteral("Operators");
            plainAccount.group.devices[0].admin = false;
            plainAccount.group.devices[0].defaultRights = true;
            plainAccount.user.groupId = 3;
            central.addAccount(QStringLiteral("carl"), plainAccount);
            ClientEngine plain;
            registerCentralServerMessages(&plain.io);
            QCentralServerConnection carl(QStringLiteral("centralServer"));
            ASSERT_TRUE(carl.init(&plain.app, QString()));
            plain.start();
            carl.connectToServer(
                central.address(), central.port(), QStringLiteral("carl"), QStringLiteral("carl-pw"), 0);
            ASSERT_TRUE(waitUntil([&] { return carl.state() == IfCmdClient::Connected; }))
                << carl.errorString().toStdString();
            IfObjectProxy* raw = nullptr;
            ASSERT_TRUE(
                plain.objects.object(QStringLiteral("object.network.server..centralServer"), &raw) && raw);
            const QIfPtr<IfObjectProxy> mirrored = QIfPtr<IfObjectProxy>::adopt(raw);
            ASSERT_TRUE(waitUntil([&] { return mirrored->isConnected(); }));
            CentralServerTestKit::Hux plainHux;
            plainHux.coreApp = &plain.app;
            CentralServerTestKit::BoxCloser boxes;
            QCmdServerConfigView page(&plainHux,
                QStringLiteral("CmdServerConfigView.object.network.server..centralServer"), nullptr, nullptr,
                QContextData(), nullptr);
            ASSERT_EQ(boxes.texts.size(), 3) << boxes.texts.join(" | ").toStdString();
            for (const QString& text : boxes.texts)
                EXPECT_TRUE(text.endsWith("Permission denied!")) << text.toStdString();
            EXPECT_EQ(page.loggedTable()->rowCount(), 0);
            carl.stop();
            carl.exit();
            plain.stop();
        }
        // Anna's next login is refused.
        const int calls = central.authorizeCalls();
        ClientEngine second;
        QCentralServerConnection refused(QStringLiteral("centralServer"));
        ASSERT_TRUE(refused.init(&second.app, QString()));
        second.start();
        refused.connectToServer(
            central.address(), central.port(), QStringLiteral("anna"), QStringLiteral("anna-pw"), 0);
        ASSERT_TRUE(waitUntil([&] {
            return central.authorizeCalls() > calls && !refused.errorString().isEmpty();
        })) << refused.errorString().toStdString();
        EXPECT_NE(refused.state(), IfCmdClient::Connected);
        refused.stop();
        refused.exit();
        second.stop();
        connection.stop();
        connection.exit();
        client.stop();
        mirror.observer.disconnect();
        console.observer.disconnect();
        central.stop();
    }
    QCentralServerConsoleView::setTimerStarter(nullptr);
    QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
}
