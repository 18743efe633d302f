// A scheduler task's DVR event fires on what the central server posts on its events object, through
// the real command connection.

#include "qcentralserverconnection.h"
#include "qdvrschedulerevent.h"

#include "../core_plugin_dvrs_controller/centralbinding.h"
#include "fakecentralserver.h"
#include "fakesettings.h"
#include "firedtask.h"

#include <gtest/gtest.h>

TEST(DvrSchedulerEventRoad, FiresOnTheCentralServersEvents)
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
    settings->setValue(QStringLiteral("type"), 13);
    settings->setValue(QStringLiteral("message"), QStringLiteral("TAPE"));
    std::unique_ptr<QDvrSchedulerEvent> event(new QDvrSchedulerEvent(
        &client.app, &task, settings.get(), client.network->scheduler(), QStringLiteral("DvrSchedulerEvent.1")));

    QDvrEvent other;
    other.time1 = 1700000000000;
    other.type = 14;
    other.message = QStringLiteral("tape full");
    QDvrEvent wanted = other;
    wanted.type = 13;
    wanted.user = QStringLiteral("ann");
    wanted.dvrId = QStringLiteral("s1");
    ASSERT_TRUE(central.postEvent(other));
    ASSERT_TRUE(central.postEvent(wanted));
    ASSERT_TRUE(waitUntil([&] { return !task.fired().isEmpty(); }));
    // Events arrive in order: the one that does not pass never fired.
    ASSERT_EQ(task.fired().size(), 1);
    EXPECT_EQ(task.fired()[0].value(QStringLiteral("DvrEventUser")).toString(), QStringLiteral("ann"));
    EXPECT_EQ(task.fired()[0].value(QStringLiteral("DvrEventMessage")).toString(), QStringLiteral("tape full"));

    QCoreFunction onThread(client.network->scheduler());
    struct Drop
    {
        std::unique_ptr<QDvrSchedulerEvent>* event;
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
