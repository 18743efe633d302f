#include "interfaces/archiveinterface.h"
#include "assertcapture.h"
#include "fakehux.h"
#include "services/qactionmanager.h"
#include "qgenericactionfactory.h"
#include "qgenericviewfactory.h"
#include "widgets/qitemcontextmenu.h"
#include "services/qviewmanager.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidgetAction>

namespace {

class NoView : public QWidget
{
public:
    NoView(HuxInterface*, const QString&, LocalSettingsInterface*, GlobalSettingsInterface*, const QContextData&,
        QWidget* parent)
        : QWidget(parent)
    {
    }
};

class ToolboxAction : public QAction
{
public:
    ToolboxAction(HuxInterface*, const QString&, const QContextData& context, QObject* parent)
        : QAction("Configuration tools", parent)
    {
        setData(context.value("archmode"));
    }
};

class Player : public ArchivePlayerInterface
{
public:
    explicit Player(const QString& name)
        : m_name(name)
    {
    }
    QString name() const override { return m_name; }
    qint64 mapBegin() const override { return 0; }
    qint64 mapEnd() const override { return 0; }
    void setMapRange(qint64, qint64) override {}

private:
    QString m_name;
};

class Players : public ArchiveInterface
{
public:
    int playerCount() const override { return 3; }
    ArchivePlayerInterface* player(int index) override { return index >= 0 && index < 3 ? &m_players[index] : nullptr; }

private:
    Player m_players[3] { Player("Remote"), Player("Local"), Player("Backup") };
};

class ItemContextMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        views.init();
        actions.init();
        app.viewManager = &views;
        app.actionManager = &actions;
        app.archiveService = &archive;
        views.addFactory("Stream", QString(), "", "", new QGenericViewFactory<NoView>(&app, 16));
        views.addFactory("All", QString(), "", "", new QGenericViewFactory<NoView>(&app, 8 | 16 | 32));
        actions.addFactory("ToolboxViewAction", QString(), "", "", new QGenericActionFactory<ToolboxAction>(&app));
    }
    static QStringList texts(const QMenu& menu)
    {
        QStringList result;
        for (QAction* action : menu.actions())
            result << (action->isSeparator() ? QString("-") : (action->isChecked() ? "*" : "") + action->text());
        return result;
    }
    static QAction* find(const QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    FakeHux app;
    QViewManager views;
    QActionManager actions;
    Players archive;
};

TEST_F(ItemContextMenuTest, SectionsFollowTheViewsFlags)
{
    QItemContextMenu menu({ { "archmode", 1 } }, &app, "Stream.cell", nullptr);
    menu.addAdvancedActions();
    EXPECT_EQ(menu.title(), "Advanced properties");
    EXPECT_EQ(texts(menu), (QStringList { "Show default stream", "Show live view", "*Show archive view", "-", "-",
                               "Configuration tools" }));
    find(menu, "Show default stream")->trigger();
    EXPECT_FALSE(menu.context().contains("archmode"));
    find(menu, "Show live view")->trigger();
    EXPECT_EQ(menu.context().value("archmode").toInt(), 0);

    QItemContextMenu all({ { "archnum", 1 } }, &app, "All", nullptr);
    all.addAdvancedActions();
    EXPECT_EQ(texts(all), (QStringList { "*Control this window", "-", "*Show default stream", "Show live view",
                              "Show archive view", "-", "Use default archive player", "Remote", "*Local", "Backup", "-",
                              "Configuration tools" }));
    find(all, "Backup")->trigger();
    EXPECT_EQ(all.context().value("archnum").toInt(), 2);
    find(all, "Use default archive player")->trigger();
    EXPECT_FALSE(all.context().contains("archnum"));
}

TEST_F(ItemContextMenuTest, OneCameraShowsOnlyTheToolboxAction)
{
    QItemContextMenu menu({ { "oneCamera", true }, { "archmode", 0 } }, &app, "All", nullptr);
    menu.addAction("Own action");
    menu.addSeparator();
    menu.addAdvancedActions();
    EXPECT_EQ(texts(menu), (QStringList { "Own action", "-", "Configuration tools" }));
    // The toolbox action is made with the merged context.
    EXPECT_EQ(find(menu, "Configuration tools")->data().toInt(), 0);
}

TEST(QActionToolButton, HoldsTheActionWhileTheLeftButtonIsDown)
{
    QAction action("Talk");
    action.setCheckable(true);
    action.setProperty("uncheckAfterRelease", true);
    QActionToolButton button;
    button.setDefaultAction(&action);
    button.resize(40, 40);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(action.isChecked());
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_FALSE(action.isChecked());

    QAction plain("Plain");
    plain.setCheckable(true);
    QActionToolButton ordinary;
    ordinary.setDefaultAction(&plain);
    ordinary.resize(40, 40);
    QTest::mouseClick(&ordinary, Qt::LeftButton);
    EXPECT_TRUE(plain.isChecked());
}

TEST(QWidgetActionShell, HostsTheActionsWidget)
{
    auto* action = new QWidgetAction(nullptr);
    action->setDefaultWidget(new QLabel("hosted"));
    QWidgetActionShell shell(action);
    EXPECT_EQ(action->parent(), &shell);
    shell.show();
    shell.resize(120, 30);
    QLabel* label = shell.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(0, 0, 120, 30));
    EXPECT_TRUE(shell.sizeHint().isValid());

    QAssertCapture asserts;
    QWidgetActionShell empty(nullptr);
    EXPECT_TRUE(asserts.contains("Q_ASSERTL(action)"));
    EXPECT_FALSE(empty.sizeHint().isValid());
}

} // namespace
