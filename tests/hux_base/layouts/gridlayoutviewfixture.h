#pragma once

// The grid layout view in a real GUI root: its catalogue over a set server tree, its window
// states, its administrator switch, its view manager and its video display factory.
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "glchildprocess.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "guitestkit.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectmanager.h"
#include "app/qadminmanager.h"
#include "actions/qaudiobackaction.h"
#include "channels/qchannelinfo.h"
#include "app/connection/qconnectionmanager.h"
#include "objects/qcoreobjectmanager.h"
#include "devices/qdevicemanager.h"
#include "emaps/qemapmanager.h"
#include "emaps/qemapview.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridlayoutview.h"
#include "layouts/qgridlayouttoolbar.h"
#include "windows/qmainapplicationwindow.h"
#include "objects/qobjectfactory.h"
#include "views/qtoolareaview.h"
#include "channels/qvideochannel.h"
#include "app/qhux.h"
#include "video/qvideodisplay.h"
#include "video/renderer/qvideorenderergl.h"
#include "windows/qwindowmanager.h"
#include "recordingarchiveplayer.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QBitArray>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QOpenGLWidget>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <memory>

namespace gridview {

class NoObjects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString&, const QGuid&, void**) override { return false; }
};

// Makes a label per view name and counts what it made; it owns the settings groups it gets.
class LabelViews : public ViewFactoryInterface
{
public:
    explicit LabelViews(QStringList* made)
        : m_made(made)
    {
    }
    bool hasFlags(unsigned) const override { return true; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&) override
    {
        auto* label = new QLabel(name, parent);
        label->setObjectName(name);
        if (local)
            local->setParent(label);
        if (global)
            global->setParent(label);
        *m_made << name;
        return label;
    }

private:
    QStringList* m_made;
};

// One server without cameras, so that its group holds only the layouts a test adds.
inline const char* const Tree = "<item object='group.root' text='Root' icon='group.root' group='1'>"
                   "<item object='kols.0' text='D'/></item>";

// The GUI root with archive players a test can replace by recording ones.
class GridTestHux : public QHux
{
public:
    using QHux::QHux;
    ArchiveInterface* archive() override { return players ? players : QHux::archive(); }
    ArchiveInterface* players = nullptr;
};

} // namespace gridview

class GridLayoutViewTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        controller.m_tree = gridview::Tree;
        root.app.setDevices(&devices);
        root.app.setPlugins(&controller);
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("kols.0", &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setMask("video", QBitArray(), 1, -1);
        device->setOnline(true);
        clock.advance(10000);
        // With the e-map views, so that an "emap." area holds the real e-map view.
        hux = std::make_unique<gridview::GridTestHux>(
            static_cast<QApplication*>(qApp), &root.app, root.arguments(home, { "-hux.emap", "true" }), home.path());
        ASSERT_TRUE(hux->connectionManager()->connect("local", "Local"));
        hux->views()->addFactory("testview", QString(), QString(), QString(), new gridview::LabelViews(&made), QString());
        hux->windowManager()->setCurrent("window.n0");
    }
    void TearDown() override
    {
        view.reset();
        if (hux)
            hux->connectionManager()->disconnect();
        hux.reset();
    }
    WindowStateInterface* state() { return hux->windowManager()->windowState("window.n0"); }
    GridLayoutManagerInterface* layouts() { return hux->layouts(); }
    QString add(const char* uuid, const char* type, int seconds)
    {
        return layouts()->addLayout(uuid, type, uuid, seconds, "layoutGroup.kols.0");
    }
    void makeView(QContextData context = {})
    {
        context.insert("window", "window.n0");
        QWidget* made = hux->views()->createView(nullptr, "WindowMainView", nullptr, nullptr, context);
        view.reset(qobject_cast<QGridLayoutView*>(made));
        ASSERT_TRUE(view);
        view->resize(400, 300);
    }
    // Shows the view and waits for its display to hand over its areas.
    void showView(int areas)
    {
        view->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->areaRects().count() == areas; }, 10000))
            << view->areaRects().count();
    }
    QGridLayoutSettings* settingsOf(const QString& id) { return layouts()->layoutSettingsObject(id); }

    GuiTestHome home;
    GuiTestRoot root;
    QFakeClockScheduler clock;
    gridview::NoObjects objects;
    QDeviceManager devices { &clock, &objects, nullptr };
    FakeDvrControllerPlugins controller;
    std::unique_ptr<gridview::GridTestHux> hux;
    QStringList made;
    std::unique_ptr<QGridLayoutView> view;
};
