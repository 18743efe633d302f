#include "guitestkit.h"
#include "interfaces/ifscheduleraction.h"
#include "interfaces/ifschedulerfactory.h"
#include "scheduler/qguischeduleritems.h"
#include "app/qhux.h"
#include "scheduler/qscheduleritemfactory.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

struct SchedulerRoot
{
    SchedulerRoot()
        : items(&root.app)
    {
        root.app.setSchedulerItems(&items);
    }
    void make() { hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path()); }
    QStringList listed()
    {
        QDomDocument document;
        QDomElement top = document.createElement("items");
        document.appendChild(top);
        items.availableItems(top, "gui", SchedulerItemAction);
        QStringList result;
        for (QDomElement c = top.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            result << c.attribute("category") + "=" + c.attribute("text");
            for (QDomElement i = c.firstChildElement(); !i.isNull(); i = i.nextSiblingElement())
                result << i.attribute("object") + " " + i.attribute("config") + " " + i.attribute("icon") + " " + i.attribute("text");
        }
        return result;
    }
    GuiTestHome home;
    GuiTestRoot root;
    // Outlives the GUI root, as the engine's does.
    QSchedulerItemFactory items;
    std::unique_ptr<QHux> hux;
};

// Records whom it was made for; makes no action object (the action classes are not here).
QVector<QGuiSchedulerActionRow> recordingRows(QStringList* made)
{
    QVector<QGuiSchedulerActionRow> rows = QGuiSchedulerItems::table();
    for (QGuiSchedulerActionRow& row : rows) {
        const QString name = row.name;
        row.maker = [made, name](QHux* root, const std::shared_ptr<QGuiRootGuard>&, IfSchedulerTask*, IfSettings*,
                        IfTaskScheduler*, const QString& itemId) -> IfSchedulerAction* {
            *made << QString("%1 %2 %3").arg(name, itemId).arg(root != nullptr);
            return nullptr;
        };
    }
    return rows;
}

} // namespace

TEST(GuiSchedulerItemsTest, TheCategoryAndTheRowsInOrder)
{
    SchedulerRoot s;
    s.make();
    // The root registers the message and sound actions itself, with their real classes.
    EXPECT_EQ(s.listed(),
        (QStringList { "gui=GUI", "SchedulerMessageAction SchedulerMessageActionConfig message Show message",
            "SchedulerPlaySoundAction SchedulerPlaySoundActionConfig audio Play sound" }));
    QStringList made;
    const QVector<QGuiSchedulerActionRow> rows = recordingRows(&made);
    for (const QGuiSchedulerActionRow& row : rows) {
        if (row.byRoot) {
            EXPECT_FALSE(QGuiSchedulerItems::registerRow(s.hux.get(), row)) << row.name;
        }
    }
    QGuiSchedulerItems::addStartupGuiSchedulerItems(s.hux.get(), rows);
    EXPECT_EQ(s.listed(),
        (QStringList { "gui=GUI", "SchedulerMessageAction SchedulerMessageActionConfig message Show message",
            "SchedulerPlaySoundAction SchedulerPlaySoundActionConfig audio Play sound",
            "SchedulerLayoutAction SchedulerLayoutActionConfig layout Show layout",
            "SchedulerCameraAction SchedulerCameraActionConfig video Show camera",
            "SchedulerAudioAction SchedulerAudioActionConfig audio Play audio channels" }));
    // A second layout action is refused and the first stays.
    QGuiSchedulerActionRow other = rows[2];
    other.icon = "other";
    EXPECT_FALSE(QGuiSchedulerItems::registerRow(s.hux.get(), other));
    EXPECT_EQ(s.items.itemIcon("SchedulerLayoutAction.1", SchedulerItemAction), "layout");

    EXPECT_EQ(s.items.createAction("SchedulerCameraAction", nullptr, nullptr, nullptr, "a1"), nullptr);
    EXPECT_EQ(made, QStringList { "SchedulerCameraAction a1 1" });
}

TEST(GuiSchedulerItemsTest, TheRootsRowsStandWithoutStartUpsAndNothingIsMadeAfterTheRoot)
{
    SchedulerRoot s;
    s.make();
    // The root's rows only (start-up's registration did not happen).
    EXPECT_EQ(s.listed().count(), 3);
    IfSchedulerAction* message = s.items.createAction("SchedulerMessageAction", nullptr, nullptr, nullptr, "m1");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->id(), "m1");
    EXPECT_EQ(message->description(), "Show message (item not configured)");
    s.hux.reset();
    // An action that outlived the root posts nothing and does not crash when it fires.
    message->execute(nullptr, QEventParameters(), false);
    message->destroy();
    // A task that runs after the root is gone reaches no root.
    EXPECT_EQ(s.items.createAction("SchedulerMessageAction", nullptr, nullptr, nullptr, "m2"), nullptr);
}
