// A Bolid event fires on the panel messages the central server posts on its events object, through
// the real command connection.

#include "qcentralserverconnection.h"
#include "qbolidschedulerevent.h"

#include "../core_plugin_dvrs_controller/centralbinding.h"
#include "fakecentralserver.h"
#include "fakesettings.h"
#include "firedtask.h"

#include <gtest/gtest.h>

TEST(BolidSchedulerEventRoad, FiresOnThePanelMessagesOfTheCentralServer)
{
    FakeCentralServer central;
    ASSERT_TRUE(central.start());
    central.addAccount(QStringLiteral("boss"), central.administrator(QStringLiteral("boss-pw")));
    ClientEngine client;
    QCentralServerConnection connection(QStringLiteral("centralServer"));
    ASSERT_TRUE(connection.init(&client.app, QString()));
    client.start();
    ASSERT_TRUE(logInToCentralServer(connection, central, QStringLiteral("boss"), QStringLiteral("boss-pw")));

    FiredTask task;
    const QIfPtr<FakeSettings> settings(new FakeSettings);
    settings->setValue(QStringLiteral("deviceId"), QStringLiteral("centralServer"));
    settings->setValue(QStringLiteral("messageCode"), QStringLiteral("E12"));
    settings->setValue(QStringLiteral("addrElement"), QStringLiteral("1"));
    std::unique_ptr<QBolidSchedulerEvent> event(new QBolidSchedulerEvent(
        &client.app, &task, settings.get(), client.network->scheduler(), QStringLiteral("BolidSchedulerEvent.1")));

    QDvrEvent other;
    other.time1 = 1700000000000;
    other.sourceName = QStringLiteral("Bolid Server");
    other.data = QStringLiteral("E12,2,,3,4");
    other.message = QStringLiteral("other element");
    QDvrEvent wanted = other;
    wanted.data = QStringLiteral("E12,1,,3,4");
    wanted.message = QStringLiteral("zone 1 alarm");
    wanted.user = QStringLiteral("ann");
    ASSERT_TRUE(central.postEvent(other));
    ASSERT_TRUE(central.postEvent(wanted));
    ASSERT_TRUE(waitUntil([&] { return !task.fired().isEmpty(); }));
    ASSERT_EQ(task.fired().size(), 1);
    EXPECT_EQ(task.fired()[0].value(QStringLiteral("DvrEventMessage")).toString(), QStringLiteral("zone 1 alarm"));
    EXPECT_EQ(task.fired()[0].value(QStringLiteral("DeviceId")).toString(), QStringLiteral("centralServer"));
    EXPECT_EQ(task.fired()[0].value(QStringLiteral("SourceName")).toString(), QStringLiteral("Bolid Server"));

    QCoreFunction onThread(client.network->scheduler());
    struct Drop
    {
        std::unique_ptr<QBolidSchedulerEvent>* event;
        bool run()
        {
            event->reset();
            return true;
        }
    } drop { &event };
    onThread.call(&drop, &Drop::run);
    connection.stop();
    connection.exit();
    client.stop();
    central.stop();
}
