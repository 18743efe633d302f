// The "Set current layout" list in the dialog of a real GUI root over its layout catalogue: a row
// picked after the list was filtered runs the layout it shows, and the open list follows layouts
// renamed while it shows; layouts added or removed show at the next show.
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "guitestkit.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "app/connection/qconnectionmanager.h"
#include "devices/qdevicemanager.h"
#include "app/qhux.h"
#include "windows/qmainapplicationwindow.h"
#include "app/qpluginmanager.h"
#include "files/qsystemreport.h"
#include "layouts/quickaccess/qquickaccessdialog.h"
#include "layouts/quickaccess/qquickaccessmanager.h"
#include "windows/qwindowmanager.h"
#include "interfaces/windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLineEdit>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

class NoObjects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString&, const QGuid&, void**) override { return false; }
};

constexpr int Added = 120;

class QuickAccessLayoutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.m_tree = "<item object='group.root' text='Root' group='1'><item object='kols.1' text='North'/></item>";
        root.app.setDevices(&devices);
        root.app.setPlugins(&controller);
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("kols.1", &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setMask("video", QBitArray(2, true), 1, -1);
        device->setOnline(true);
        clock.advance(10000);
        QMainApplicationWindow::setGeometryDelays(0, 0);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        ASSERT_TRUE(hux->connectionManager()->connect("local", "Local"));
        hux->windowManager()->setCurrent("window.n0");
        hux->current()->setDevice("kols.1");
        for (int i = 1; i <= Added; ++i) {
            const QString id = hux->layouts()->addLayout(
                QStringLiteral("u%1").arg(i, 3, 10, QLatin1Char('0')), "layout.grid2x2c4", QStringLiteral("Layout %1").arg(i), 0,
                "layoutGroup.kols.1");
            ASSERT_FALSE(id.isEmpty());
            added << id;
        }
        manager = qobject_cast<QQuickAccessManager*>(hux->pluginManager()->object(QStringLiteral("QuickAccessManager")));
        ASSERT_TRUE(manager);
        dialog = manager->dialog();
        ASSERT_TRUE(dialog);
    }
    void TearDown() override
    {
        if (dialog)
            dialog->hide();
        if (hux)
            hux->connectionManager()->disconnect();
        hux.reset();
        QMainApplicationWindow::setGeometryDelays(500, 1000);
    }
    // The layouts of the server's group as the list numbers them: every "item" below it in document
    // order.
    QStringList listed() const
    {
        QStringList ids;
        const QDomElement group = findObjectElement(*hux->layouts()->layoutTree(), "layoutGroup.kols.1");
        const QDomNodeList items = group.elementsByTagName("item");
        for (int i = 0; i < items.count(); ++i)
            ids << items.item(i).toElement().attribute("object");
        return ids;
    }
    QAbstractItemModel* rows() const { return dialog->completer()->model(); }
    QString rowText(int row) const { return rows()->index(row, 1).data().toString(); }
    QString view() { return hux->windowManager()->windowState("window.n0")->view(); }

    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler clock;
    NoObjects objects;
    QDeviceManager devices { &clock, &objects, nullptr };
    FakeDvrControllerPlugins controller;
    std::unique_ptr<QHux> hux;
    QStringList added;
    QQuickAccessManager* manager = nullptr;
    QQuickAccessDialog* dialog = nullptr;
};

} // namespace

TEST_F(QuickAccessLayoutsTest, ARowPickedAfterFilteringRunsTheLayoutItShows)
{
    const QStringList ids = listed();
    ASSERT_GE(ids.size(), Added);
    manager->startEditFor("layouts");
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_EQ(rows()->rowCount(), ids.size());
    for (int r : { 0, 10, ids.size() - 1 }) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rowText(r), hux->layouts()->text(ids.at(r)));
    }

    // Typed "1", the list shows 1, 10 to 19, 100 ...; the third row shown is number 11.
    QTest::keyClicks(dialog->numberField(), "1");
    QCompleter* completer = dialog->completer();
    QAbstractItemView* popup = completer->popup();
    ASSERT_TRUE(popup->isVisible());
    const QModelIndex third = popup->model()->index(2, 0);
    ASSERT_EQ(third.data().toString(), "11");
    EXPECT_EQ(popup->model()->index(2, 1).data().toString(), hux->layouts()->text(ids.at(10)));
    popup->setCurrentIndex(third);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(view(), ids.at(10));
    EXPECT_TRUE(dialog->lastFeedback().contains(hux->layouts()->text(ids.at(10)).toHtmlEscaped()));

    // Rows not shown made no layout action.
    manager->startEditFor("layouts");
    QTest::keyClicks(dialog->numberField(), "2");
    const int actions = rows()->findChildren<QAction*>().size();
    EXPECT_GT(actions, 0);
    EXPECT_LT(actions, rows()->rowCount());
    // A number typed and left to the delay runs its own row too.
    QTest::keyClicks(dialog->numberField(), "3");
    ASSERT_TRUE(dialog->invokeTimer()->isActive());
    dialog->invokeTimer()->stop();
    QMetaObject::invokeMethod(dialog->invokeTimer(), "timeout");
    EXPECT_EQ(view(), ids.at(22));
}

TEST_F(QuickAccessLayoutsTest, TheOpenListFollowsRenamesAndTheNextShowListsWhatWasAddedOrRemoved)
{
    const QStringList ids = listed();
    const int shownRow = ids.indexOf(added.at(0));
    const int unreadRow = ids.indexOf(added.at(Added - 1));
    ASSERT_GE(shownRow, 0);
    ASSERT_GE(unreadRow, 0);
    manager->startEditFor("layouts");
    EXPECT_EQ(rowText(shownRow), "Layout 1") << "read as the pop-up shows it";
    QSignalSpy changed(rows(), &QAbstractItemModel::dataChanged);

    hux->layouts()->setText(added.at(0), "Gate");
    hux->layouts()->setText(added.at(Added - 1), "Yard");
    EXPECT_EQ(rowText(shownRow), "Gate");
    bool told = false;
    for (const QList<QVariant>& c : changed)
        told = told || c.at(0).toModelIndex() == rows()->index(shownRow, 1);
    EXPECT_TRUE(told) << "the pop-up is told to draw the row again";
    EXPECT_EQ(rowText(unreadRow), "Yard") << "a row first read after the rename";

    // Added and removed while open: the open list stays as written, the next show lists the change.
    const QString fresh = hux->layouts()->addLayout("new", "layout.grid2x2c4", "Fresh", 0, "layoutGroup.kols.1");
    ASSERT_FALSE(fresh.isEmpty());
    hux->layouts()->removeElement(added.at(1));
    EXPECT_EQ(rows()->rowCount(), ids.size());
    dialog->hide();

    const QStringList now = listed();
    ASSERT_TRUE(now.contains(fresh));
    ASSERT_FALSE(now.contains(added.at(1)));
    manager->startEditFor("layouts");
    ASSERT_EQ(rows()->rowCount(), now.size());
    for (int r = 0; r < now.size(); ++r)
        ASSERT_EQ(rowText(r), hux->layouts()->text(now.at(r))) << r;
    const int freshRow = now.indexOf(fresh);
    EXPECT_EQ(rowText(freshRow), "Fresh");
    QTest::keyClicks(dialog->numberField(), QString::number(freshRow + 1));
    QTest::keyClick(dialog->numberField(), Qt::Key_Return);
    EXPECT_EQ(view(), fresh);
}
