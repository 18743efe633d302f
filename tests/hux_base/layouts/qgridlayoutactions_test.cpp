// The layout actions in a real GUI root: its catalogue over a set server tree and the engine's
// device manager, its window states and its current item.
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "guitestkit.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "services/qactionmanager.h"
#include "app/connection/qconnectionmanager.h"
#include "services/qcurrentitem.h"
#include "devices/qdevicemanager.h"
#include "layouts/qdvrgridlayoutmanager.h"
#include "layouts/qgridlayoutactions.h"
#include "app/qhux.h"
#include "files/qsystemreport.h"
#include "windows/qwindowmanager.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qxmlcombobox.h"
#include "interfaces/windowmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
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

// The colour in the middle of an icon's 16-pixel image; invalid for a null icon.
QColor centre(const QIcon& icon)
{
    const QImage image = icon.pixmap(16).toImage();
    return image.isNull() ? QColor() : QColor(image.pixel(8, 8));
}

QString cam(const QString& device, int n) { return QStringLiteral("video..live..0..%1..%2").arg(device).arg(n); }

const char* Tree = "<item object='group.root' text='Root' icon='group.root' group='1'>"
                   "<item object='group.7' text='North' icon='north' group='1'>"
                   "<item object='kols.1' text='A'/><item object='kols.5' text='B'/></item>"
                   "<item object='kols.9' text='C'/><item object='kols.0' text='D'/><item object='kols.single' text='E'/>"
                   "</item>";

class LayoutActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two real icons in the program folder, one colour each.
        QDir().mkpath(home.path() + "/icons");
        for (const auto& icon : { std::make_pair("star", Qt::yellow), std::make_pair("moon", Qt::blue) }) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(icon.second);
            ASSERT_TRUE(image.save(home.path() + "/icons/" + icon.first + ".png"));
        }
        controller.m_tree = Tree;
        root.app.setDevices(&devices);
        root.app.setPlugins(&controller);
        addDevice("kols.1", { 0, 1 });
        addDevice("kols.5", { 0, 2, 5 });
        addDevice("kols.9", { 0, 1, 2, 3, 4, 5, 6, 7, 8 });
        addDevice("kols.0", {});
        addDevice("kols.single", { 0 });
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        ASSERT_TRUE(hux->connectionManager()->connect("local", "Local"));
        ASSERT_FALSE(hux->layouts()->layoutTree()->isNull());
        hux->windowManager()->setCurrent("window.n0");
        QViewHooks::setMessageBox([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                      QMessageBox::StandardButtons) {
            boxes << title + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        QViewHooks::setMessageBox(nullptr);
        if (hux)
            hux->connectionManager()->disconnect();
        hux.reset();
    }
    void addDevice(const QString& id, const QList<int>& bits)
    {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device(id, &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        int size = 0;
        for (int b : bits)
            size = qMax(size, b + 1);
        // A server with one video item still has a mask of one bit.
        QBitArray mask(qMax(size, bits.isEmpty() ? 0 : 1));
        for (int b : bits)
            mask.setBit(b);
        device->setMask("video", mask, 1, -1);
        device->setOnline(true);
        clock.advance(10000);
    }
    WindowStateInterface* state() { return hux->windowManager()->windowState("window.n0"); }
    QString trigger(const char* name, const QString& view)
    {
        state()->setView(view);
        std::unique_ptr<QAction> action(hux->actionManager()->createAction(nullptr, name, {}));
        if (!action)
            return "no action";
        action->trigger();
        return state()->view();
    }

    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler clock;
    NoObjects objects;
    QDeviceManager devices { &clock, &objects, nullptr };
    FakeDvrControllerPlugins controller;
    std::unique_ptr<QHux> hux;
    QStringList boxes;
};

} // namespace

TEST_F(LayoutActionsTest, NextAndPreviousWalkTheViewsSiblingsAndWrap)
{
    const QString all = "layout.grid3x3c9.group.7.allCameras";
    struct Case {
        const char* action;
        QString view;
        QString expected;
    };
    const Case cases[] = {
        { "NextLayout", "layout.grid2x2c4.l3.kols.1", "layout.grid1x1.l1.kols.1" }, // last wraps to first
        { "PrevLayout", "layout.grid1x1.l1.kols.1", "layout.grid2x2c4.l3.kols.1" },
        { "NextLayout", "layout.grid1x1.l2.kols.1", "layout.grid2x2c4.l3.kols.1" },
        { "NextLayout", all, "layoutGroup.kols.1" }, // siblings may be servers
        { "PrevLayout", all, "layoutGroup.kols.5" },
        { "NextLayout", cam("kols.5", 5), cam("kols.5", 0) },
        { "PrevLayout", cam("kols.5", 0), cam("kols.5", 5) },
        { "NextLayout", cam("kols.5", 2), cam("kols.5", 5) },
        { "NextLayout", cam("kols.single", 0), cam("kols.single", 0) },
        { "NextLayout", "layoutGroup.group.7", all }, // a group: its first layout
        { "NextLayout", "", all }, // nothing shown: the tree's first layout
        { "NextLayout", "layout.gone", "layout.gone" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(trigger(c.action, c.view), c.expected) << c.action << " " << c.view.toStdString();
    trigger("NextLayout", cam("kols.5", 2));
    EXPECT_EQ(hux->current()->videoChannel(), cam("kols.5", 5)) << "the camera becomes the current one";
}

TEST_F(LayoutActionsTest, ShowGridStepsThroughTheCurrentServer)
{
    hux->current()->setDevice("kols.5");
    EXPECT_EQ(trigger("ShowGrid.layout.grid1x1", "layout.grid2x2c4.l4.kols.5"), cam("kols.5", 0));
    EXPECT_EQ(trigger("ShowGrid.layout.grid1x1", cam("kols.5", 0)), cam("kols.5", 2));
    EXPECT_EQ(trigger("ShowGrid.layout.grid1x1", cam("kols.5", 5)), cam("kols.5", 0));
    hux->current()->setDevice("kols.9");
    QString view = "layout.grid3x3c9.l4.kols.9";
    QStringList seen;
    for (int i = 0; i < 4; ++i)
        seen << (view = trigger("ShowGrid.layout.grid2x2c4", view));
    EXPECT_EQ(seen, QStringList({ "layout.grid2x2c4.l1.kols.9", "layout.grid2x2c4.l2.kols.9",
                        "layout.grid2x2c4.l3.kols.9", "layout.grid2x2c4.l1.kols.9" }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    // Where nothing changes, a box says why.
    hux->current()->setDevice("kols.0");
    EXPECT_EQ(trigger("ShowGrid.layout.grid2x2c4", "x"), "x") << "a server without such pages";
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.last().startsWith("Show grid 2x2|")) << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().endsWith(" has no 2x2 layout to show.")) << boxes.last().toStdString();
    EXPECT_EQ(trigger("ShowGrid.layout.grid1x1", "x"), "x") << "a server without cameras";
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes.last().endsWith(" has no cameras to show.")) << boxes.last().toStdString();
    hux->current()->setDevice("kols.single");
    EXPECT_EQ(trigger("ShowGrid.layout.grid1x1", cam("kols.single", 0)), cam("kols.single", 0));
    EXPECT_EQ(trigger("ShowGrid.layout.grid1x1", "layout.grid2x2c4.l1.kols.single"), cam("kols.single", 0))
        << "the one camera of a server of one";
    EXPECT_EQ(boxes.size(), 2);
    hux->current()->setDevice("");
    EXPECT_EQ(trigger("ShowGrid.layout.grid2x2c4", "y"), "y") << "no current server";
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes.last().startsWith("Show grid 2x2|No server is chosen:")) << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().contains("\"Servers\" panel"));

    std::unique_ptr<QAction> four(hux->actionManager()->createAction(nullptr, "ShowGrid.layout.grid4x4c16", {}));
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->text(), "Show grid 4x4");
    EXPECT_EQ(hux->actionManager()->createAction(nullptr, "ShowGrid", {}), nullptr);
}

TEST_F(LayoutActionsTest, LayoutActionFollowsTheCatalogue)
{
    const QString page = "layout.grid1x1.l1.kols.1";
    std::unique_ptr<QAction> action(hux->actionManager()->createAction(nullptr, page, { { "window", "window.n1" } }));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->text(), hux->layouts()->text(page));
    action->trigger();
    EXPECT_EQ(hux->windowManager()->windowState("window.n1")->view(), page) << "the context's window";
    hux->layouts()->removeElement(page);
    EXPECT_FALSE(action->isEnabled());
    hux->windowManager()->windowState("window.n1")->setView("other");
    action->trigger();
    EXPECT_EQ(hux->windowManager()->windowState("window.n1")->view(), page) << "a missing layout still shows";
}

TEST_F(LayoutActionsTest, GroupActionComboFollowsTheWindowAndTheCatalogue)
{
    std::unique_ptr<QAction> made(hux->actionManager()->createAction(nullptr, "layoutGroup.kols.9", {}));
    auto* group = qobject_cast<QGridLayoutGroupAction*>(made.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(), "C");
    QWidget host;
    auto* combo = qobject_cast<QXmlComboBox*>(group->requestWidget(&host));
    ASSERT_NE(combo, nullptr);
    const QString removed = "layout.grid2x2c4.l1.kols.9";
    combo->setSelectedObjectNoSignals(removed);
    EXPECT_EQ(combo->selectedObject(), removed) << "the server's pages are in the combo";
    state()->setView("layout.grid2x2c4.l2.kols.9");
    EXPECT_EQ(combo->selectedObject(), "layout.grid2x2c4.l2.kols.9") << "follows the window";
    group->trigger();
    EXPECT_EQ(state()->view(), "layoutGroup.kols.9");
    // A pick in the combo shows it in the window.
    combo->setSelectedObject("layout.grid3x3c9.l4.kols.9");
    EXPECT_EQ(state()->view(), "layout.grid3x3c9.l4.kols.9");

    hux->layouts()->setIcon("layoutGroup.kols.5", "star");
    EXPECT_EQ(group->text(), "C") << "other ids change nothing";
    // A text change of its own group (reason 5) renames the action; of another id it does not.
    QDomElement element = findObjectElement(*hux->layouts()->layoutTree(), "layoutGroup.kols.9");
    element.setAttribute("text", "C renamed");
    emit hux->layoutManager()->layoutChanged("layoutGroup.kols.5", 5);
    EXPECT_EQ(group->text(), "C");
    emit hux->layoutManager()->layoutChanged("layoutGroup.kols.9", 6);
    EXPECT_EQ(group->text(), "C") << "only reasons 5 and 7";
    emit hux->layoutManager()->layoutChanged("layoutGroup.kols.9", 5);
    EXPECT_EQ(group->text(), "C renamed");
    hux->layouts()->removeElement(removed);
    combo->setSelectedObjectNoSignals(removed);
    EXPECT_NE(combo->selectedObject(), removed) << "the combo is refilled";

    // An icon change of its own group (reason 7) gives the action the new icon; of another id not.
    hux->layouts()->setIcon("layoutGroup.kols.9", "star");
    EXPECT_EQ(centre(group->icon()), QColor(Qt::yellow));
    hux->layouts()->setIcon("layoutGroup.kols.5", "moon");
    EXPECT_EQ(centre(group->icon()), QColor(Qt::yellow));
    element.setAttribute("icon", "moon");
    emit hux->layoutManager()->layoutChanged("layoutGroup.kols.9", 6);
    EXPECT_EQ(centre(group->icon()), QColor(Qt::yellow)) << "a time change leaves the icon";
    emit hux->layoutManager()->layoutChanged("layoutGroup.kols.9", 7);
    EXPECT_EQ(centre(group->icon()), QColor(Qt::blue));
    EXPECT_EQ(group->text(), "C renamed") << "an icon change leaves the text";

    // A group with an icon name of its own ("north") gets the icon chosen for that name.
    std::unique_ptr<QAction> north(hux->actionManager()->createAction(nullptr, "layoutGroup.group.7", {}));
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(centre(north->icon()), QColor()) << "no image named north";
    hux->layouts()->setIcon("layoutGroup.group.7", "star");
    EXPECT_EQ(centre(north->icon()), QColor(Qt::yellow));
    hux->layouts()->setIcon("layoutGroup.group.7", "");
    EXPECT_EQ(centre(north->icon()), QColor()) << "the chosen icon is cleared";
}

TEST_F(LayoutActionsTest, FactoriesListTheirItems)
{
    QDomDocument doc;
    QDomElement top = doc.createElement("actions");
    doc.appendChild(top);
    hux->actionManager()->listActions(top, QString(), 1);
    const QString text = doc.toString();
    for (const char* object : { "ShowGrid.layout.grid1x1", "ShowGrid.layout.grid5x5c25", "layoutGroup.kols.9",
             "layout.grid2x2c4.l1.kols.9", "layout.grid3x3c9.group.7.allCameras", "NextLayout" })
        EXPECT_TRUE(text.contains(QString("object=\"%1\"").arg(object))) << object;
}

TEST_F(LayoutActionsTest, TheRootGoesWhileConnected)
{
    // The catalogue's subscriptions go with it: a later device change reaches nothing (ASan).
    hux.reset();
    addDevice("kols.1", { 0, 1, 2 });
    SUCCEED();
}
