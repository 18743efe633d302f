// The scheduler's bookmark action dialog against the fake recorder's scheduler object: what load
// shows, what OK stores (and that it closes whatever the server says), the parameter at the cursor,
// and camera lists a server should not send.

#include "bookmarkskit.h"
#include "dialogs/qschedulereventparamdialog.h"
#include "messageboxcloser.h"
#include "qbookmarkscheduleractionconfigview.h"
#include "qhuxpluginbookmarks.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const Cameras = "<item text='North' object='kols.001'>"
                            "<item text='Gate' object='video..live..0..kols.001..0'/>"
                            "<item text='Yard' object='video..live..0..kols.001..1'/></item>";

class SchedulerViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kit.recorder->bind());
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    }
    std::unique_ptr<QBookmarkSchedulerActionConfigView> makeView(bool withScheduler = true)
    {
        std::unique_ptr<QBookmarkSchedulerActionConfigView> view(qobject_cast<QBookmarkSchedulerActionConfigView*>(
            kit.hux.views()->createView(nullptr, "BookmarkSchedulerActionConfigView", nullptr, nullptr, {})));
        if (!view)
            return view;
        view->setTaskId("task1");
        view->setItemId("action2");
        if (withScheduler)
            view->setSchedulerName(BookmarksKit::scheduler());
        return view;
    }

    BookmarksKit kit;
    QHuxPluginBookmarks plugin;
    ScriptedHooks hooks;
};

TEST_F(SchedulerViewTest, LoadShowsTheActionAndOkStoresIt)
{
    kit.recorder->setAction("task1", "action2", { Cameras, "video..live..0..kols.001..1", "Alarm at %Name%" });
    auto view = makeView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowTitle(), "Add bookmark");
    view->load();
    EXPECT_EQ(view->cameraBox()->selectedObject(), "video..live..0..kols.001..1");
    EXPECT_EQ(view->textEdit()->text(), "Alarm at %Name%");
    view->cameraBox()->setSelectedObject("video..live..0..kols.001..0");
    view->textEdit()->setText("Gate event");
    view->accept();
    EXPECT_EQ(view->result(), QDialog::Accepted);
    const FakeRecorderBookmarks::Action stored = kit.recorder->action("task1", "action2");
    EXPECT_EQ(stored.camera, "video..live..0..kols.001..0");
    EXPECT_EQ(stored.description, "Gate event");
}

TEST_F(SchedulerViewTest, TheTextShowsEvenWithoutCamerasAndNoCameraSendsAnEmptyName)
{
    kit.recorder->setAction("task1", "action2", { "<item text='North' object='kols.001'/>", "", "only text" });
    auto view = makeView();
    view->load();
    EXPECT_EQ(view->textEdit()->text(), "only text");
    EXPECT_EQ(view->cameraBox()->selectedObject(), "");
    view->accept();
    EXPECT_EQ(kit.recorder->schedulerSets(), 1);
    EXPECT_EQ(kit.recorder->action("task1", "action2").camera, "");
}

TEST_F(SchedulerViewTest, OkClosesEvenWhenTheServerRefuses)
{
    kit.recorder->setSchedulerFailure(IfCmdBase::PermissionDenied);
    auto view = makeView();
    view->load();
    BoxCloser closer;
    view->accept();
    EXPECT_EQ(kit.recorder->schedulerSets(), 1);
    EXPECT_EQ(view->result(), QDialog::Accepted);
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes.first().startsWith("BookmarkSetSchedulerAction: "));
}

TEST_F(SchedulerViewTest, AParameterLandsAtTheCursor)
{
    auto view = makeView();
    view->textEdit()->setText("Alarm  here");
    view->textEdit()->setCursorPosition(6);
    hooks.dialogs = [](QDialog* dialog) {
        auto* params = qobject_cast<QSchedulerEventParamDialog*>(dialog);
        if (!params)
            return int(QDialog::Rejected);
        auto* item = new QTreeWidgetItem(params->treeWidget());
        item->setText(0, "Name");
        params->onItemDoubleClicked(item);
        return params->QDialog::result();
    };
    view->insertParam();
    EXPECT_EQ(view->textEdit()->text(), "Alarm %Name% here");
    // A cancelled choice changes nothing.
    hooks.dialogs = [](QDialog*) { return int(QDialog::Rejected); };
    view->insertParam();
    EXPECT_EQ(view->textEdit()->text(), "Alarm %Name% here");
}

TEST_F(SchedulerViewTest, WithoutASchedulerNothingIsLoadedOrSent)
{
    auto view = makeView(false);
    view->load();
    EXPECT_TRUE(kit.hux.logLines.lines.join('\n').contains("m_proxy"));
    view->accept();
    EXPECT_EQ(kit.recorder->schedulerSets(), 0);
}

TEST_F(SchedulerViewTest, CameraListsThatDoNotParse)
{
    const char* const bad[] = { "<item text='x'", "<!DOCTYPE a [<!ENTITY e 'x'>]><item text='&e;'/>", "plain text",
        "" };
    for (const char* cameras : bad) {
        kit.recorder->setAction("task1", "action2", { cameras, "video..live..0..kols.001..0", "kept" });
        auto view = makeView();
        view->load();
        EXPECT_EQ(view->cameraBox()->selectedObject(), "") << cameras;
        EXPECT_EQ(view->textEdit()->text(), "kept") << cameras;
    }
}

} // namespace
