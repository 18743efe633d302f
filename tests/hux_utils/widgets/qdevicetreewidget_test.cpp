#include "widgets/qdevicetreewidget.h"
#include "dialogs/qgeticondialog.h"

#include "fakehux.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/actionshortcutmanagerinterface.h"
#include "fakeclockscheduler.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "devices/qdeviceinfo.h"

#include <gtest/gtest.h>

#include <memory>

#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtXml/QDomDocument>

namespace {

QIcon colourIcon(const QColor& c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

class TestIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return names; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString&, int) override { return colourIcon(Qt::gray); }
    QIcon icon(const QString& name, int, int) override { return icon(name, 0); }
    QPixmap pixmap(const QString&, int, int) override { return {}; }
    QStringList names;
};

// An action that reports a change while it goes, as actions that update their state on the way
// out do.
class ChangingAction : public QAction
{
public:
    using QAction::QAction;
    ~ChangingAction() override { setText(QStringLiteral("gone")); }
};

// Actions for video channels only, red; each counts its triggers.
class TestActions : public ActionManagerInterface
{
public:
    bool listCategories(QDomNode&) override { return false; }
    bool addCategory(const QString&, const QString&, const QString&) override { return false; }
    bool removeCategory(const QString&) override { return false; }
    bool listActions(QDomNode&, const QString&, unsigned) override { return false; }
    bool listActions(QDomNode&) override { return false; }
    bool addFactory(const QString&, const QString&, const QString&, const QString&, ActionFactoryInterface*) override
    {
        return false;
    }
    bool removeFactory(const QString&) override { return false; }
    bool hasFactory(const QString& name) override { return name.startsWith(QLatin1String("video")); }
    QAction* createAction(QObject* parent, const QString& name, const QContextData& context) override
    {
        if (!hasFactory(name))
            return nullptr;
        contexts << context;
        QAction* action = changingOnTheWayOut ? new ChangingAction(colourIcon(Qt::red), name, parent)
                                              : new QAction(colourIcon(Qt::red), name, parent);
        QObject::connect(action, &QAction::triggered, [this, name] { triggered << name; });
        return action;
    }
    QString actionText(const QString&) override { return {}; }
    QString actionIcon(const QString&) override { return {}; }
    bool invokeAction(const QString&) override { return false; }
    QStringList triggered;
    QList<QContextData> contexts;
    bool changingOnTheWayOut = false;
};

// The keyboard-shortcut plugin: Ctrl+1 for camera 0, nothing for the others.
class ShortcutsKeyboard : public QObject, public ActionShortcutManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionShortcutManagerInterface)

public:
    ActionShortcutsInterface* shortcuts(int) override { return nullptr; }
    bool assignShortcut(const QString&, QWidget*) override { return false; }
    void setEnabled(bool) override {}
    bool isEnabled() const override { return true; }
    bool isShortcutUsed(int) override { return false; }
    bool keyPressed(int) override { return false; }
    bool keyReleased(int) override { return false; }
    int shortcutForAction(const QString& action) override { return codes.value(action); }
    void setCurrentContext(int) override {}
    QObject* shortcutsObject(int) override { return nullptr; }
    QHash<QString, int> codes;

signals:
    void shortcutsChanged();
};

class TestPlugins : public PluginManagerInterface
{
public:
    QStringList names() const override { return objects.keys(); }
    bool add(QObject*) override { return false; }
    bool add(const QString&, QObject*) override { return false; }
    bool remove(const QString&) override { return false; }
    QObject* object(const QString& name) const override { return objects.value(name); }
    bool isRegistered(const QString& name) const override { return objects.contains(name); }
    QHash<QString, QObject*> objects;
};

class TreeHux : public FakeHux
{
public:
    IconManagerInterface* icons() override { return &iconSet; }
    PluginManagerInterface* plugins() override { return &pluginSet; }
    TestIcons iconSet;
    TestPlugins pluginSet;
};

QStringList objects(QXmlTreeWidget& tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        out << static_cast<QXmlTreeWidgetItem*>(*it)->object();
    return out;
}

QColor iconColour(QTreeWidgetItem* item)
{
    return item->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8);
}

class DeviceTreeWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.actionManager = &actions;
        const QString video = QStringLiteral("video");
        device->setMaskBit(video, 0, true, 1, -1);
        device->setMaskBit(video, 1, true, 2, 1);
        device->setMaskBit(QStringLiteral("input"), 0, true, 1, -1);
    }
    static QContextData arch(QVariant mode)
    {
        QContextData c;
        if (mode.isValid())
            c.insert(QStringLiteral("archmode"), mode);
        return c;
    }
    TreeHux hux;
    TestActions actions;
    QFakeClockScheduler scheduler;
    QIfPtr<QDeviceInfo> device { new QDeviceInfo(nullptr, &scheduler, nullptr, QStringLiteral("srv")) };
};

} // namespace

TEST_F(DeviceTreeWidgetTest, ModesFollowTheContextsArchiveMode)
{
    struct Case
    {
        const char* name;
        QVariant archmode;
        int mode;
        QStringList channels;
    };
    const Case cases[] = {
        { "live", 0, 1, { "video..live..0..srv..0", "input..live..0..srv..0" } },
        { "archive", 1, 2, { "video..arch..1..srv..1" } },
        { "absent", QVariant(), 3, { "video..arch..1..srv..0", "video..arch..1..srv..1", "input..arch..1..srv..0" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDeviceTreeWidget tree;
        tree.initialize(&hux, arch(c.archmode), true);
        EXPECT_EQ(tree.treeMode(), c.mode);
        tree.refreshDevices(device.get(), 1);
        QStringList channels = objects(tree);
        channels.removeAll(QString()); // the group items
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(tree.topLevelItem(0)->flags(), Qt::ItemIsEnabled) << "one group per kind";
    }
}

TEST_F(DeviceTreeWidgetTest, ItemsGetTheirActionsIconsAndDoubleClicks)
{
    QDeviceTreeWidget tree(nullptr, nullptr);
    tree.initialize(&hux, arch(0), true);
    tree.refreshDevices(device.get(), -1);
    const QString camera = QStringLiteral("video..live..0..srv..0");
    ASSERT_TRUE(tree.action(camera));
    EXPECT_FALSE(tree.action(QStringLiteral("input..live..0..srv..0")));
    EXPECT_EQ(actions.contexts.last().value(QStringLiteral("archmode")).toInt(), 0);
    QXmlTreeWidgetItem* item = tree.findItem(camera);
    EXPECT_EQ(iconColour(item), QColor(Qt::red)) << "the icon follows the action";
    tree.action(camera)->setIcon(colourIcon(Qt::blue));
    EXPECT_EQ(iconColour(item), QColor(Qt::blue)) << "at once, through actionChanged";

    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QTest::mouseDClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, tree.visualItemRect(item).center());
    EXPECT_TRUE(actions.triggered.isEmpty());
    QTreeWidgetItem* input = tree.findItem(QStringLiteral("input..live..0..srv..0"));
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(input).center());
    EXPECT_TRUE(actions.triggered.isEmpty()) << "an item without action";
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(item).center());
    EXPECT_EQ(actions.triggered, QStringList({ camera }));
}

// The tree's actions are its children: a change one reports while the tree's children are deleted
// must not reach the tree's slot, whose object is then only a QWidget (the sanitizer's vptr check
// stopped the real program at its end).
TEST_F(DeviceTreeWidgetTest, ActionsChangingWhileTheTreeGoesDoNotReachIt)
{
    actions.changingOnTheWayOut = true;
    auto tree = std::make_unique<QDeviceTreeWidget>(nullptr, nullptr);
    tree->initialize(&hux, arch(0), true);
    tree->refreshDevices(device.get(), -1);
    ASSERT_TRUE(tree->action(QStringLiteral("video..live..0..srv..0")));
    tree.reset();
    // A rebuild deletes the old actions while the tree stands: their changes still may come in.
    QDeviceTreeWidget kept(nullptr, nullptr);
    kept.initialize(&hux, arch(0), true);
    kept.refreshDevices(device.get(), -1);
    kept.refreshDevices(device.get(), -1);
    EXPECT_TRUE(kept.action(QStringLiteral("video..live..0..srv..0")));
}

TEST_F(DeviceTreeWidgetTest, TheShortcutColumnComesFromTheKeyboardPlugin)
{
    ShortcutsKeyboard keyboard;
    keyboard.codes.insert(QStringLiteral("video..live..0..srv..0"), int(Qt::CTRL | Qt::Key_1));
    hux.pluginSet.objects.insert(QStringLiteral("ShortcutsKeyboard"), &keyboard);

    QDeviceTreeWidget one;
    one.initialize(&hux, arch(0), true);
    one.refreshDevices(device.get(), -1);
    EXPECT_TRUE(one.findItem(QStringLiteral("video..live..0..srv..0"))->text(1).isEmpty()) << "one column";

    QDeviceTreeWidget tree;
    tree.setColumnCount(2);
    tree.initialize(&hux, arch(0), true);
    tree.refreshDevices(device.get(), -1);
    EXPECT_EQ(tree.findItem(QStringLiteral("video..live..0..srv..0"))->text(1), QStringLiteral("Ctrl+1"));
    EXPECT_EQ(tree.findItem(QStringLiteral("input..live..0..srv..0"))->text(1), QString());
    keyboard.codes.clear();
    emit keyboard.shortcutsChanged();
    EXPECT_EQ(tree.findItem(QStringLiteral("video..live..0..srv..0"))->text(1), QString()) << "code 0 clears";

    tree.resize(400, 200);
    tree.show();
    QApplication::processEvents();
    EXPECT_EQ(tree.columnWidth(1), 50);
    EXPECT_EQ(tree.columnWidth(0), tree.contentsRect().width() - 50);
}

TEST(GetIconDialogTest, GroupFilterShowAllRestoreAndCancel)
{
    TestIcons icons;
    icons.names = QStringList({ "camera", "camera_dome", "door", "layout" });
    QGetIconDialog grouped(&icons, nullptr, QStringLiteral("camera.front"));
    auto entries = [](QGetIconDialog& d) {
        QStringList out;
        for (int i = 0; i < d.comboBox()->count(); ++i)
            out << d.comboBox()->itemText(i);
        return out;
    };
    EXPECT_EQ(entries(grouped), QStringList({ "camera", "camera_dome" }));
    grouped.showAllIcons()->setChecked(true);
    EXPECT_EQ(entries(grouped), icons.names);
    grouped.showAllIcons()->setChecked(false);
    EXPECT_EQ(entries(grouped).size(), 2);
    grouped.comboBox()->setCurrentIndex(1);
    QSignalSpy finished(&grouped, &QDialog::finished);
    emit grouped.okButton()->pressed();
    EXPECT_EQ(grouped.iconName(), QStringLiteral("camera_dome"));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);

    QGetIconDialog all(&icons, nullptr, QString());
    EXPECT_EQ(entries(all), icons.names);
    emit all.restoreDefaultButton()->pressed();
    EXPECT_EQ(all.result(), 1);
    EXPECT_TRUE(all.iconName().isEmpty());

    QGetIconDialog cancelled(&icons, nullptr, QStringLiteral("door"));
    emit cancelled.cancelButton()->pressed();
    EXPECT_EQ(cancelled.result(), 0);
    EXPECT_TRUE(cancelled.iconName().isEmpty());

    QGetIconDialog none(&icons, nullptr, QStringLiteral("zzz"));
    EXPECT_EQ(none.comboBox()->count(), 0);
    emit none.okButton()->pressed();
    EXPECT_EQ(none.result(), 1);
    EXPECT_TRUE(none.iconName().isEmpty());
}

#include "qdevicetreewidget_test.moc"
