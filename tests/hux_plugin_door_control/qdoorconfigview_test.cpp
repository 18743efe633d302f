// The door configuration page over the engine's real door objects and the real action manager.
#include "qdoorconfigview.h"

#include "assertcapture.h"
#include "doorkit.h"
#include "qdooraction.h"
#include "qhuxplugindoorcontrol.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace doorkit;

namespace {

class DoorConfigViewTest : public ::testing::Test
{
protected:
    void SetUp() override { plugin.initialize(QString(), &bench.hux); }
    std::unique_ptr<QWidget> open(const QString& name)
    {
        return std::unique_ptr<QWidget>(bench.hux.viewManager.createView(nullptr, name, nullptr, nullptr, {}));
    }

    DoorBench bench;
    QHuxPluginDoorControl plugin;
};

} // namespace

TEST_F(DoorConfigViewTest, ShowsTheDoorNameAndCarriesTheDoorAction)
{
    bench.provide(0);
    auto widget = open("DoorConfigView." + doorName(0));
    auto* view = qobject_cast<QDoorConfigView*>(widget.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->objectName(), "QDoorConfigView");
    EXPECT_EQ(view->nameLineEdit()->text(), "Front <door>");
    EXPECT_TRUE(view->nameLineEdit()->isReadOnly());
    auto* action = qobject_cast<QDoorAction*>(view->toolButton()->defaultAction());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->doorIndex(), 0);
    EXPECT_EQ(action->parent(), view->toolButton());
    EXPECT_EQ(view->toolButton()->text(), "Front <door>");

    // Renamed elsewhere: the open page keeps the old name, a new one shows the new name.
    bench.loadSchema(QStringLiteral("acs"), DoorBench::schema().replace("Front &lt;door&gt;", "Porch"));
    EXPECT_EQ(view->nameLineEdit()->text(), "Front <door>");
    auto reopened = open("DoorConfigView." + doorName(0));
    EXPECT_EQ(qobject_cast<QDoorConfigView*>(reopened.get())->nameLineEdit()->text(), "Porch");
}

TEST_F(DoorConfigViewTest, ANameWithoutADotGivesNoDoorAndAnEmptyName)
{
    QAssertCapture asserts;
    QDoorConfigView view(&bench.hux, QStringLiteral("DoorConfigView"), nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(view.nameLineEdit()->text(), "");
    EXPECT_TRUE(asserts.contains("Q_VERIFY(m_app->core()->objects()->object(object, &m_door))"));
    EXPECT_EQ(view.toolButton()->defaultAction(), nullptr) << "no factory for an empty name";
    EXPECT_EQ(view.toolButton()->text(), "...");
}
