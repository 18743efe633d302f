// The server database page over the real central-server connection: the fake central server on
// 127.0.0.1 serves a database synchronisation object that answers the four dvr_config commands from
// the test's lists and records the requests; the workstation engine mirrors it and the page talks to
// the mirror.
#include "config/qdvrconfigurationmanagerview.h"

#include "../../core_plugin_dvrs_controller/clientengine.h"
#include "fakecentralserver.h"
#include "fakedvrconfigobject.h"
#include "fakehux.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qcentralserverconnection.h"
#include "dialogs/qcmddialog.h"
#include "tasks/qcoretaskscheduler2.h"
#include "config/qdvrconfigmessages.h"

#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kObject = QStringLiteral("object.dvrConfig..centralServer");

class RoadHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
};

QDvrConfigStatus status(const QString& id, const QString& name, int state)
{
    QDvrConfigStatus s;
    s.dvrId = id;
    s.dvrName = name;
    s.status = state;
    return s;
}

QStringList names(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    // The list sorts by its shown text; the set of rows is what counts here.
    out.sort();
    return out;
}

} // namespace

TEST(DvrConfigurationRoad, ThePageTalksToTheCentralServersObjectThroughTheRealConnection)
{
    QCmdDialog::setDelays(20, 5);
    std::vector<std::function<void()>> timers;
    QDvrConfigurationManagerView::setTimerStarter(
        [&](QObject*, int, std::function<void()> fire) { timers.push_back(std::move(fire)); });
    {
        FakeCentralServer central;
        registerDvrConfigMessages(central.app()->ioManager());
        central.addDeviceObject(QStringLiteral("object.dvrConfig"));
        FakeDvrConfigObject object(central.app(), central.app()->mainThread(), kObject);
        ASSERT_TRUE(object.bind());
        object.setHour(3, 30);
        object.setStatus({ status("kols.a", "North", 0), status("kols.b", "South", 1) });
        ASSERT_TRUE(central.start());
        central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));

        ClientEngine client;
        registerDvrConfigMessages(&client.io);
        QCentralServerConnection connection(QStringLiteral("centralServer"));
        ASSERT_TRUE(connection.init(&client.app, QString()));
        client.start();
        connection.connectToServer(
            central.address(), central.port(), QStringLiteral("boss"), QStringLiteral("boss-pw"), 0);
        ASSERT_TRUE(waitUntil([&] { return connection.state() == IfCmdClient::Connected; }))
            << connection.errorString().toStdString();
        // The mirror of the central server's object is bound once the device has been read.
        IfObjectProxy* raw = nullptr;
        ASSERT_TRUE(client.objects.object(kObject, &raw) && raw);
        const QIfPtr<IfObjectProxy> mirror = QIfPtr<IfObjectProxy>::adopt(raw);
        ASSERT_TRUE(waitUntil([&] { return mirror->isConnected(); }));

        RoadHux hux;
        hux.coreApp = &client.app;
        {
            QDvrConfigurationManagerView page(&hux, QStringLiteral("DvrConfigurationManagerView.") + kObject, nullptr,
                nullptr, QContextData(), nullptr);
            EXPECT_EQ(object.hourRequests(), 1);
            EXPECT_TRUE(page.syncCheckBox()->isChecked());
            EXPECT_EQ(page.syncTimeEdit()->time(), QTime(3, 30));

            // Off and applied: −1/−1 reaches the central server's object.
            page.syncCheckBox()->setChecked(false);
            page.applyButton()->click();
            ASSERT_EQ(object.setRequests().size(), 1);
            EXPECT_EQ(object.setRequests().first(), qMakePair(-1, -1));

            // Shown: the status list arrives, and each answer schedules the next query.
            page.show();
            ASSERT_TRUE(waitUntil([&] { return page.syncStatusWidget()->topLevelItemCount() == 2; }));
            EXPECT_EQ(names(page.syncStatusWidget()), (QStringList { "North", "South" }));
            ASSERT_TRUE(waitUntil([&] { return timers.size() == 1; }));
            object.setStatus({ status("kols.b", "South renamed", 2), status("kols.c", "East", 0) });
            auto fire = std::move(timers.front());
            timers.clear();
            fire();
            ASSERT_TRUE(waitUntil([&] { return page.syncStatusWidget()->topLevelItemCount() == 3; }));
            EXPECT_EQ(names(page.syncStatusWidget()), (QStringList { "East", "North", "South renamed" }))
                << "rows merged by server id";
            EXPECT_EQ(object.statusRequests(), 2);

            // An update of the selection reaches the object with the selected ids.
            const auto east = page.syncStatusWidget()->findItems("East", Qt::MatchExactly, 0);
            ASSERT_EQ(east.size(), 1);
            east.first()->setSelected(true);
            QDvrConfigurationManagerView::setMenuRunner([](QMenu* menu, const QPoint&) -> QAction* {
                for (QAction* a : menu->actions())
                    if (a->text() == QLatin1String("Full update selected DVRs"))
                        return a;
                return nullptr;
            });
            emit page.syncStatusWidget()->customContextMenuRequested(QPoint(1, 1));
            ASSERT_EQ(object.updateRequests().size(), 1);
            EXPECT_EQ(object.updateRequests().first().ids, QStringList { "kols.c" });
            EXPECT_TRUE(object.updateRequests().first().full);

            // Hidden: the scheduled query asks nothing.
            page.hide();
            ASSERT_TRUE(waitUntil([&] { return timers.size() == 1; }));
            timers.front()();
            timers.clear();
            QCoreApplication::processEvents();
            EXPECT_EQ(object.statusRequests(), 2) << "no query while hidden";
        }
        QDvrConfigurationManagerView::setMenuRunner(nullptr);
        connection.stop();
        connection.exit();
        client.stop();
        object.observer.disconnect();
        central.stop();
    }
    QDvrConfigurationManagerView::setTimerStarter(nullptr);
    QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
}
