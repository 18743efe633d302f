// The servers view over the real device registry and the real GUI root: the chosen server and the
// current device follow each other, registry changes rebuild the list, and the administrator's
// context menu changes icons and assigns shortcuts.
#include "fakeclockscheduler.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "services/qactionmanager.h"
#include "app/qadminmanager.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "interfaces/currentiteminterface.h"
#include "devices/qdevicemanager.h"
#include "widgets/qdevicetreewidget.h"
#include "dialogs/qgeticondialog.h"
#include "app/qhux.h"
#include "services/qiconmanager.h"
#include "views/qserversview.h"
#include "services/qviewmanager.h"
#include "widgets/qxmlcombobox.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

#include <functional>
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

// Runs one step on the next modal dialog that opens.
class NextModal : public QObject
{
public:
    explicit NextModal(std::function<void(QWidget*)> step)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, step] {
            QWidget* active = QApplication::activeModalWidget();
            if (!active || active == m_last)
                return;
            m_last = active;
            ++seen;
            step(active);
        });
        m_timer.start(0);
    }
    int seen = 0;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

class ServersViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.app.setDevices(&devices);
        addDevice("kols.1", 2);
        addDevice("kols.2", 3);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
        settle();
    }
    void TearDown() override
    {
        view.reset();
        hux.reset();
    }
    void addDevice(const QString& id, int cameras)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setMask("video", QBitArray(cameras, true), 1, -1);
        device->setOnline(true);
    }
    // The registry's collected notifications, then the GUI scheduler's queued callbacks.
    void settle()
    {
        clock.advance(10000);
        QCoreApplication::sendPostedEvents();
    }
    void makeView()
    {
        view.reset(qobject_cast<QServersView*>(
            hux->viewManager()->createView(nullptr, "ServersView", nullptr, nullptr, QContextData())));
        ASSERT_NE(view, nullptr);
    }
    QStringList servers() const
    {
        QStringList result;
        QXmlTreeWidget* tree = view->devicesBox()->tree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            result << static_cast<QXmlTreeWidgetItem*>(*it)->object();
        result.removeAll(QString());
        return result;
    }
    int channels() const
    {
        int count = 0;
        for (QTreeWidgetItemIterator it(view->devicesWidget()); *it; ++it)
            if (static_cast<QXmlTreeWidgetItem*>(*it)->object().contains("video"))
                ++count;
        return count;
    }

    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler clock;
    NoObjects objects;
    QDeviceManager devices { &clock, &objects, nullptr };
    std::unique_ptr<QHux> hux;
    std::unique_ptr<QServersView> view;
};

TEST_F(ServersViewTest, TheChosenServerAndTheCurrentDeviceFollowEachOther)
{
    hux->current()->setDevice("kols.2");
    makeView();
    // The program's own device is a server too.
    EXPECT_EQ(servers(), (QStringList { "hux", "kols.1", "kols.2" }));
    // Filled at construction from the current device.
    EXPECT_EQ(view->devicesBox()->selectedObject(), "kols.2");
    EXPECT_EQ(channels(), 3);
    EXPECT_TRUE(view->devicesWidget()->property("flatPanel").toBool());
    EXPECT_TRUE(view->devicesWidget()->dragEnabled());

    view->devicesBox()->setSelectedObject("kols.1");
    EXPECT_EQ(hux->current()->device(), "kols.1");
    EXPECT_EQ(channels(), 2);

    hux->current()->setDevice("kols.2");
    EXPECT_EQ(view->devicesBox()->selectedObject(), "kols.2");
    EXPECT_EQ(channels(), 3);

    // A device the registry does not know changes nothing.
    hux->current()->setDevice("nobody");
    EXPECT_EQ(channels(), 3);
}

TEST_F(ServersViewTest, ARegistryChangeRebuildsTheListAndKeepsTheChoice)
{
    makeView();
    view->devicesBox()->setSelectedObject("kols.2");
    addDevice("kols.3", 1);
    settle();
    EXPECT_EQ(servers(), (QStringList { "hux", "kols.1", "kols.2", "kols.3" }));
    EXPECT_EQ(view->devicesBox()->selectedObject(), "kols.2");

    // New items of the chosen server rebuild its tree.
    IfDeviceInfo* raw = nullptr;
    ASSERT_TRUE(devices.device("kols.2", &raw));
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
    device->setMask("video", QBitArray(5, true), 1, -1);
    settle();
    EXPECT_EQ(channels(), 5);
}

TEST_F(ServersViewTest, TheMenuNeedsTheAdministratorAndAnActionForTheShortcutEntry)
{
    makeView();
    EXPECT_TRUE(view->menuEntries("kols.1").isEmpty());
    ASSERT_TRUE(hux->adminManager()->logIn(QString()));
    EXPECT_EQ(view->menuEntries("kols.1"), (QStringList { "Change icon..." }));
    EXPECT_EQ(view->menuEntries("logViewAction"), (QStringList { "Change icon...", "Assign shortcut ..." }));
}

TEST_F(ServersViewTest, AnAcceptedEmptyIconChoiceDropsTheAlias)
{
    makeView();
    hux->iconManager()->setIconAlias("kols.1", "star");
    ASSERT_EQ(hux->iconManager()->iconAlias("kols.1"), "star");
    NextModal accept([](QWidget* widget) {
        auto* dialog = qobject_cast<QGetIconDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        dialog->restoreDefaultButton()->click();
    });
    QMetaObject::invokeMethod(view.get(), "setItemIcon", Q_ARG(QString, "kols.1"));
    EXPECT_EQ(accept.seen, 1);
    // Without an alias the object is its own icon name.
    EXPECT_EQ(hux->iconManager()->iconAlias("kols.1"), "kols.1");
}

TEST_F(ServersViewTest, AShortcutIsAskedForOnlyForActions)
{
    makeView();
    NextModal escape([](QWidget* widget) { static_cast<QDialog*>(widget)->reject(); });
    QMetaObject::invokeMethod(view.get(), "setItemShortcut", Q_ARG(QString, "kols.1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(escape.seen, 0);
    QMetaObject::invokeMethod(view.get(), "setItemShortcut", Q_ARG(QString, "logViewAction"));
    EXPECT_EQ(escape.seen, 1);
}

} // namespace
