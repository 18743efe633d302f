// The person synchronisation view over the fake persons object and the real server controller bound
// to the central server's list (North s.1, South s.2): the daily hour both ways, the servers' last
// synchronisation times, clearing and starting a synchronisation, and the reloads that a finished
// synchronisation and a new server list bring (and nothing else does).

#include "personmanagertestkit.h"
#include "qpersonmanagerstate.h"
#include "qpersonsyncconfigview.h"

#include "assertcapture.h"
#include "noplugins.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>

using namespace PersonManagerTestKit;

namespace {

const qint64 Monday = 1767600000000; // 2026-01-05 08:00 UTC

QPersonSyncTime syncedAt(const QString& id, qint64 ms)
{
    QPersonSyncTime time;
    time.dvrId = id;
    time.lastSyncTime = ms;
    return time;
}

class PersonSyncView : public Fixture
{
protected:
    std::unique_ptr<QPersonSyncConfigView> open()
    {
        return Fixture::open<QPersonSyncConfigView>(QStringLiteral("PersonSyncConfigView"));
    }
    template <class W> static W* child(QWidget* view, const char* name)
    {
        return view->findChild<W*>(QLatin1String(name));
    }
    static QTreeWidgetItem* row(QPersonSyncConfigView* view, const QString& id)
    {
        QTreeWidget* tree = child<QTreeWidget>(view, "treeWidget");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == id)
                return tree->topLevelItem(i);
        return nullptr;
    }
    static bool shown(QWidget* view, const char* name) { return !child<QWidget>(view, name)->isHidden(); }
};

} // namespace

TEST_F(PersonSyncView, ListsTheControllersServersWithTheirLastSynchronisation)
{
    // Two entries for North: the later one counts. South has none; a third server only in the
    // answer gets no row.
    persons->setLastSyncTimes({ syncedAt("s.1", Monday), syncedAt("s.9", Monday), syncedAt("s.1", Monday + 3600000) });
    persons->setSyncHour(7, 30);
    const auto view = open();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->hasObject());
    EXPECT_TRUE(view->hasController());
    EXPECT_EQ(view->windowTitle(), "Person sync configuration");
    QTreeWidget* tree = child<QTreeWidget>(view.get(), "treeWidget");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->headerItem()->text(0), "DVR");
    EXPECT_EQ(tree->headerItem()->text(1), "Last sync time");
    QTreeWidgetItem* north = row(view.get(), "s.1");
    QTreeWidgetItem* south = row(view.get(), "s.2");
    ASSERT_TRUE(north && south);
    EXPECT_EQ(north->text(0), "North");
    EXPECT_EQ(south->text(0), "South");
    EXPECT_EQ(north->data(1, Qt::UserRole).toLongLong(), Monday + 3600000);
    EXPECT_EQ(north->text(1), QPersonSync::syncTimeText(Monday + 3600000));
    EXPECT_FALSE(north->text(1).isEmpty());
    EXPECT_TRUE(south->text(1).isEmpty());
    EXPECT_FALSE(south->data(1, Qt::UserRole).isValid());
    EXPECT_TRUE(child<QCheckBox>(view.get(), "syncCheckBox")->isChecked());
    EXPECT_EQ(child<QTimeEdit>(view.get(), "syncTimeEdit")->time(), QTime(7, 30));

    // The first row is current; a row without a time hides "Clear last sync time".
    ASSERT_TRUE(tree->currentItem());
    tree->setCurrentItem(north);
    EXPECT_TRUE(shown(view.get(), "syncDvrButton"));
    EXPECT_TRUE(shown(view.get(), "clearSyncTimeButton"));
    tree->setCurrentItem(south);
    EXPECT_TRUE(shown(view.get(), "syncDvrButton"));
    EXPECT_FALSE(shown(view.get(), "clearSyncTimeButton"));
    for (const QString& line : persons->received())
        EXPECT_TRUE(line.endsWith(" boss")) << line.toStdString();
}

TEST_F(PersonSyncView, TheDailyHourIsShownAndAppliedBothWays)
{
    const struct
    {
        qint32 h, m;
        bool checked;
        QTime shown;
    } loads[] = { { -1, -1, false, QTime(0, 0) }, { 7, 30, true, QTime(7, 30) }, { 0, 0, true, QTime(0, 0) },
        { 25, 99, true, QTime(0, 0) } };
    for (const auto& load : loads) {
        persons->setSyncHour(load.h, load.m);
        const auto view = open();
        ASSERT_TRUE(view);
        EXPECT_EQ(child<QCheckBox>(view.get(), "syncCheckBox")->isChecked(), load.checked) << load.h;
        // An invalid time leaves the edit as it was.
        EXPECT_EQ(child<QTimeEdit>(view.get(), "syncTimeEdit")->time(), load.shown) << load.h;
    }

    const auto view = open();
    ASSERT_TRUE(view);
    child<QCheckBox>(view.get(), "syncCheckBox")->setChecked(true);
    child<QTimeEdit>(view.get(), "syncTimeEdit")->setTime(QTime(7, 30));
    child<QPushButton>(view.get(), "applyHourButton")->click();
    EXPECT_EQ(persons->syncHour().h, 7);
    EXPECT_EQ(persons->syncHour().m, 30);
    child<QCheckBox>(view.get(), "syncCheckBox")->setChecked(false);
    const int loadsBefore = persons->calls("GetPersonsSyncConfig");
    child<QPushButton>(view.get(), "applyHourButton")->click();
    EXPECT_EQ(persons->syncHour().h, -1);
    EXPECT_EQ(persons->syncHour().m, -1);
    EXPECT_EQ(persons->calls("GetPersonsSyncConfig"), loadsBefore) << "Apply reloads nothing";
}

TEST_F(PersonSyncView, ClearingASynchronisationEmptiesTheRowAndHidesTheButton)
{
    persons->setLastSyncTimes({ syncedAt("s.1", Monday), syncedAt("s.2", Monday) });
    const auto view = open();
    ASSERT_TRUE(view);
    QTreeWidget* tree = child<QTreeWidget>(view.get(), "treeWidget");
    QTreeWidgetItem* south = row(view.get(), "s.2");
    tree->setCurrentItem(south);
    ASSERT_TRUE(shown(view.get(), "clearSyncTimeButton"));
    child<QPushButton>(view.get(), "clearSyncTimeButton")->click();
    EXPECT_EQ(persons->clearRequests(), QStringList { "s.2" });
    EXPECT_TRUE(south->text(1).isEmpty());
    EXPECT_EQ(south->data(1, Qt::UserRole).toLongLong(), 0);
    EXPECT_FALSE(shown(view.get(), "clearSyncTimeButton"));
    // Until another row with a time is selected.
    tree->setCurrentItem(row(view.get(), "s.1"));
    EXPECT_TRUE(shown(view.get(), "clearSyncTimeButton"));

    // A refused clear changes nothing in the row.
    persons->setFailure(QStringLiteral("ClearLastSyncTime"), IfCmdBase::PermissionDenied);
    Boxes boxes;
    QTreeWidgetItem* north = row(view.get(), "s.1");
    child<QPushButton>(view.get(), "clearSyncTimeButton")->click();
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.titles.value(0), "ClearLastSyncTime");
    EXPECT_FALSE(north->text(1).isEmpty());
    EXPECT_TRUE(shown(view.get(), "clearSyncTimeButton"));
}

TEST_F(PersonSyncView, SynchronisingAServerReloadsWhenTheObjectReportsItFinished)
{
    persons->setClock([] { return Monday + 7200000; });
    const auto view = open();
    ASSERT_TRUE(view);
    QTreeWidget* tree = child<QTreeWidget>(view.get(), "treeWidget");
    tree->setCurrentItem(row(view.get(), "s.2"));
    const int loads = persons->calls("GetPersonsSyncConfig");
    child<QPushButton>(view.get(), "syncDvrButton")->click();
    EXPECT_EQ(persons->syncRequests(), QStringList { "s.2" });
    // The new time arrives with the reload of the finished notification.
    ASSERT_TRUE(settle([&] { return persons->calls("GetPersonsSyncConfig") > loads && row(view.get(), "s.2")
                                 && row(view.get(), "s.2")->data(1, Qt::UserRole).toLongLong() == Monday + 7200000; }));
    EXPECT_FALSE(row(view.get(), "s.1")->data(1, Qt::UserRole).isValid());

    // The slot no control calls: every server, by an empty id.
    view->synchronizePersonsOnAllDvrs();
    EXPECT_EQ(persons->syncRequests(), (QStringList { "s.2", "" }));
    ASSERT_TRUE(settle([&] { return row(view.get(), "s.1") && row(view.get(), "s.1")->data(1, Qt::UserRole).toLongLong() > 0; }));
}

TEST_F(PersonSyncView, OnlyAFinishedSynchronisationOrANewServerListReloads)
{
    const auto view = open();
    ASSERT_TRUE(view);
    const int loads = persons->calls("GetPersonsSyncConfig");
    ASSERT_TRUE(persons->postListChanged());
    ASSERT_TRUE(persons->postSyncFinished());
    ASSERT_TRUE(settle([&] { return persons->calls("GetPersonsSyncConfig") == loads + 1; }));
    // The list change came first and brought no load of its own.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(persons->calls("GetPersonsSyncConfig"), loads + 1);

    // A third server on the central server reaches the controller and the tree without a click.
    ASSERT_EQ(central.addServer(QStringLiteral("group.depot"), recorder(QStringLiteral("s.3"), QStringLiteral("West"))),
        IfCmdBase::Success);
    ASSERT_TRUE(settle([&] { return row(view.get(), "s.3") != nullptr; }));
    EXPECT_EQ(row(view.get(), "s.3")->text(0), "West");
}

TEST_F(PersonSyncView, WithoutServersTheButtonsStayAndDoNothingAndAnEmptiedTreeHidesThem)
{
    FakeDvrControllerPlugins fake;
    client.app.setPlugins(&fake);
    {
        const auto view = open();
        ASSERT_TRUE(view);
        QTreeWidget* tree = child<QTreeWidget>(view.get(), "treeWidget");
        EXPECT_EQ(tree->topLevelItemCount(), 0);
        EXPECT_EQ(tree->currentItem(), nullptr);
        EXPECT_TRUE(shown(view.get(), "syncDvrButton"));
        EXPECT_TRUE(shown(view.get(), "clearSyncTimeButton"));
        child<QPushButton>(view.get(), "syncDvrButton")->click();
        child<QPushButton>(view.get(), "clearSyncTimeButton")->click();
        EXPECT_TRUE(persons->syncRequests().isEmpty());
        EXPECT_TRUE(persons->clearRequests().isEmpty());
    }
    fake.addServer(recorder(QStringLiteral("s.1"), QStringLiteral("North")));
    const auto view = open();
    ASSERT_TRUE(view);
    QTreeWidget* tree = child<QTreeWidget>(view.get(), "treeWidget");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_TRUE(tree->currentItem());
    fake.m_order.clear();
    fake.m_servers.clear();
    fake.m_listNotify.notify(nullptr, 0);
    ASSERT_TRUE(settle([&] { return tree->topLevelItemCount() == 0; }));
    EXPECT_FALSE(shown(view.get(), "syncDvrButton"));
    EXPECT_FALSE(shown(view.get(), "clearSyncTimeButton"));
    client.app.setPlugins(&plugins);
}

TEST_F(PersonSyncView, FailuresAndMissingPartsLeaveTheViewAsItWas)
{
    persons->setLastSyncTimes({ syncedAt("s.1", Monday) });
    const auto view = open();
    ASSERT_TRUE(view);
    // A failed reload keeps the rows; a failed Apply keeps what the operator set.
    persons->setFailure(QStringLiteral("GetPersonsSyncConfig"), IfCmdBase::Failed);
    persons->setFailure(QStringLiteral("SetPersonsSyncConfig"), IfCmdBase::Failed);
    {
        Boxes boxes;
        view->setupView();
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(child<QTreeWidget>(view.get(), "treeWidget")->topLevelItemCount(), 2);
        child<QTimeEdit>(view.get(), "syncTimeEdit")->setTime(QTime(9, 15));
        child<QPushButton>(view.get(), "applyHourButton")->click();
        EXPECT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.titles.value(1), "SetPersonsSyncConfig");
        EXPECT_EQ(child<QTimeEdit>(view.get(), "syncTimeEdit")->time(), QTime(9, 15));
    }

    // Without the controller: the assertion is logged and the tree stays empty.
    persons->setFailure(QStringLiteral("GetPersonsSyncConfig"), 0);
    NoPlugins none;
    client.app.setPlugins(&none);
    {
        QAssertCapture asserts;
        const auto bare = open();
        ASSERT_TRUE(bare);
        EXPECT_FALSE(bare->hasController());
        EXPECT_TRUE(asserts.contains(
            "Q_VERIFY(m_app->core()->plugins()->object(\"DvrController\", &m_dvrController))"));
        EXPECT_EQ(child<QTreeWidget>(bare.get(), "treeWidget")->topLevelItemCount(), 0);
    }
    client.app.setPlugins(&plugins);

    // A name the registry does not know: the form is disabled under the status text, nothing is sent.
    const int sent = persons->received().size();
    const auto lost = Fixture::open<QPersonSyncConfigView>(QStringLiteral("PersonSyncConfigView"), "nowhere");
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->hasObject());
    EXPECT_FALSE(lost->form()->isEnabled());
    EXPECT_FALSE(lost->missingObjectLabel()->isHidden());
    EXPECT_EQ(lost->missingObjectLabel()->text(), "Destination object does not exist!");
    lost->applySettings();
    lost->synchronizePersonsOnAllDvrs();
    EXPECT_EQ(persons->received().size(), sent);
}
