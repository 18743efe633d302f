// The shortcut page and its sub-views over the real GUI root and its shortcut service: the context
// tabs, the action tree with its keys, assigning with the conflict question, and the used list.
#include "interfaces/actionfactoryinterface.h"
#include "fakehux.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "actions/shortcuts/qactionshortcutconfigview.h"
#include "actions/shortcuts/qactionshortcutmanager.h"
#include "actions/shortcuts/qactionshortcutsubviews.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "services/qinputdevicecontext.h"
#include "services/qviewmanager.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

#include <deque>
#include <functional>
#include <memory>

namespace {

// Actions named as asked, with the text "Text of" and the name; "Off.*" actions are disabled.
class NamedActions : public ActionFactoryInterface
{
public:
    bool hasFlags(unsigned) const override { return true; }
    QAction* create(QObject* parent, const QString& name, const QContextData&) override
    {
        auto* action = new QAction(QStringLiteral("Text of ") + name, parent);
        action->setObjectName(name);
        action->setEnabled(!name.startsWith(QLatin1String("Off")));
        return action;
    }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override {}
};

// Acts on the modal boxes that open, one step each, in order; a box beyond the steps is recorded
// and rejected, so that a box that should not open fails the test instead of hanging it.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalScript(std::initializer_list<Step> steps)
        : m_steps(steps)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* active = QApplication::activeModalWidget();
            if (!active || active == m_last)
                return;
            m_last = active;
            if (m_steps.empty()) {
                ++unexpected;
                if (auto* dialog = qobject_cast<QDialog*>(active))
                    dialog->reject();
                return;
            }
            Step step = m_steps.front();
            m_steps.pop_front();
            step(active);
        });
        m_timer.start(0);
    }
    bool done() const { return m_steps.empty(); }
    int unexpected = 0;

private:
    std::deque<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

ModalScript::Step answer(QStringList* boxes, QMessageBox::StandardButton button)
{
    return [boxes, button](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        *boxes << box->windowTitle() + "|" + box->text();
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        box->button(button)->click();
    };
}

ModalScript::Step press(int key)
{
    return [key](QWidget* widget) { QTest::keyClick(widget, Qt::Key(key)); };
}

QStringList tabTexts(QTabWidget* tabs)
{
    QStringList result;
    for (int i = 0; i < tabs->count(); ++i)
        result << tabs->tabText(i);
    return result;
}

QXmlTreeWidgetItem* itemOf(QXmlTreeWidget* tree, const QString& object)
{
    return tree->findItem(object);
}

class ShortcutViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        ASSERT_TRUE(hux->actionManager()->addCategory("TestKeys", "Test keys", "view"));
        for (const char* name : { "Plain", "Other", "Off" })
            ASSERT_TRUE(hux->actionManager()->addFactory(name, "TestKeys", QString("%1 entry").arg(name), "view", new NamedActions));
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
        shortcuts = hux->shortcutManager();
        ASSERT_NE(shortcuts, nullptr);
        // A clean default set: only the test's own keys.
        for (int key : set(0)->keys())
            set(0)->removeShortcut(key);
    }
    void TearDown() override
    {
        view.reset();
        hux.reset();
    }
    ActionShortcutsInterface* set(int context) { return shortcuts->shortcuts(context); }
    void makeView()
    {
        view.reset(qobject_cast<QActionShortcutConfigView*>(
            hux->viewManager()->createView(nullptr, "ShortcutConfigView", nullptr, nullptr, QContextData())));
        ASSERT_NE(view, nullptr);
    }
    QActionShortcutConfigSubView* global() { return view->subView(0); }
    void chooseTestCategory(QActionShortcutConfigSubView* sub)
    {
        sub->categoryComboBox()->setSelectedObject("TestKeys");
        sub->refreshShortcutTree();
    }
    QStringList usedRows()
    {
        QStringList rows;
        QTreeWidget* tree = view->usedView()->shortcutTreeWidget();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            rows << item->text(0) + " = " + item->text(1) + (item->font(1).italic() ? " (italic)" : "");
        }
        return rows;
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    QActionShortcutManager* shortcuts = nullptr;
    std::unique_ptr<QActionShortcutConfigView> view;
};

TEST_F(ShortcutViewTest, TheAdvancedViewShowsTheContextTabsInFormOrder)
{
    makeView();
    QTabWidget* tabs = view->tabWidget();
    const QStringList simple { "Global shortcuts", "Used shortcut list" };
    EXPECT_EQ(tabTexts(tabs), simple);
    EXPECT_FALSE(view->advancedCheckBox()->isChecked());
    EXPECT_EQ(view->windowTitle(), "Shortcuts");

    const struct {
        int context;
        const char* object;
    } subs[] = { { 0, "globalTab" }, { 1, "ptzTab" }, { 2, "viewTab" }, { 3, "zoomTab" } };
    for (const auto& s : subs) {
        EXPECT_EQ(view->subView(s.context)->context(), s.context);
        EXPECT_EQ(view->subView(s.context)->objectName(), s.object);
    }

    // Something chosen in a hidden tab is still there when the tab comes back.
    QActionShortcutConfigSubView* ptz = view->subView(1);
    chooseTestCategory(ptz);
    ASSERT_TRUE(ptz->actionTreeWidget()->setSelectedObject("Other"));
    view->advancedCheckBox()->click();
    EXPECT_EQ(tabTexts(tabs), (QStringList { "Global shortcuts", "View mode", "PTZ mode", "Zoom mode", "Used shortcut list" }));
    EXPECT_EQ(tabs->widget(2), ptz);
    view->advancedCheckBox()->click();
    EXPECT_EQ(tabTexts(tabs), simple);
    EXPECT_EQ(ptz->parent()->parent(), tabs);
    view->advancedCheckBox()->click();
    EXPECT_EQ(ptz->actionTreeWidget()->selectedObject(), "Other");
    EXPECT_EQ(tabs->count(), 5);
}

TEST_F(ShortcutViewTest, ContextTabsCarryTheHintAndTheSwitchButton)
{
    makeView();
    EXPECT_EQ(global()->contextLabel()->text(), "");
    EXPECT_EQ(global()->contextButton()->defaultAction(), nullptr);
    const struct {
        int context;
        InputContext input;
        const char* title;
    } cases[] = { { 1, InputContextPtz, "PTZ" }, { 2, InputContextView, "View" }, { 3, InputContextZoom, "Zoom" } };
    for (const auto& c : cases) {
        QActionShortcutConfigSubView* sub = view->subView(c.context);
        EXPECT_TRUE(sub->contextLabel()->text().contains(QString("enabled in %1 mode").arg(hux->input()->contextTitle(c.input))))
            << sub->contextLabel()->text().toStdString();
        QAction* change = sub->contextButton()->defaultAction();
        ASSERT_NE(change, nullptr) << c.context;
        hux->input()->setContext(InputContextDefault);
        change->trigger();
        EXPECT_EQ(hux->input()->context(), c.input);
    }
}

TEST_F(ShortcutViewTest, TheTreeShowsTheKeysOfItsContextAndFollowsChanges)
{
    set(0)->setShortcut(Qt::Key_F9, "Plain");
    set(1)->setShortcut(Qt::Key_F7, "Plain");
    makeView();
    chooseTestCategory(global());
    QXmlTreeWidgetItem* plain = itemOf(global()->actionTreeWidget(), "Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->text(0), "Plain entry");
    EXPECT_EQ(plain->text(1), "F9");
    EXPECT_EQ(itemOf(global()->actionTreeWidget(), "Other")->text(1), "");
    chooseTestCategory(view->subView(1));
    EXPECT_EQ(itemOf(view->subView(1)->actionTreeWidget(), "Plain")->text(1), "F7");

    set(0)->setShortcut(int(Qt::ControlModifier) | Qt::Key_F3, "Other");
    EXPECT_EQ(itemOf(global()->actionTreeWidget(), "Other")->text(1), "Ctrl+F3");
}

TEST_F(ShortcutViewTest, AssigningAsksBeforeTakingAKeyFromAnotherAction)
{
    set(0)->setShortcut(Qt::Key_F9, "Plain");
    makeView();
    chooseTestCategory(global());
    QXmlTreeWidget* tree = global()->actionTreeWidget();
    {
        // The name column and a category row open nothing.
        ModalScript script {};
        global()->assignSequence(itemOf(tree, "Other"), 0);
        global()->assignSequence(tree->topLevelItem(0), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(script.unexpected, 0);
    }
    QStringList boxes;
    {
        ModalScript script { press(Qt::Key_F9), answer(&boxes, QMessageBox::Cancel) };
        global()->assignSequence(itemOf(tree, "Other"), 1);
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(set(0)->actionName(Qt::Key_F9), "Plain");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Shortcut F9 already exists|This shortcut is already assigned for action \"Plain\". "
                        "If you continue, it will be replaced.");
    {
        ModalScript script { press(Qt::Key_F9), answer(&boxes, QMessageBox::Ok) };
        global()->assignSequence(itemOf(tree, "Other"), 1);
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(set(0)->actionName(Qt::Key_F9), "Other");
    EXPECT_EQ(set(0)->key("Plain"), 0);
    // Both views followed.
    tree = global()->actionTreeWidget();
    EXPECT_EQ(itemOf(tree, "Other")->text(1), "F9");
    EXPECT_EQ(itemOf(tree, "Plain")->text(1), "");
    EXPECT_EQ(usedRows(), (QStringList { "F9 = Text of Other" }));

    // A free key is taken without a question; Escape takes nothing.
    {
        ModalScript script { press(Qt::Key_F4) };
        global()->assignSequence(itemOf(tree, "Plain"), 1);
        EXPECT_EQ(script.unexpected, 0);
    }
    {
        ModalScript escape { press(Qt::Key_Escape) };
        global()->assignSequence(itemOf(global()->actionTreeWidget(), "Other"), 1);
        EXPECT_EQ(escape.unexpected, 0);
    }
    EXPECT_EQ(set(0)->actionName(Qt::Key_F4), "Plain");
    EXPECT_EQ(set(0)->actionName(Qt::Key_F9), "Other");
}

TEST_F(ShortcutViewTest, DeleteInTheTreeRemovesAtOnceAndInTheListAfterYes)
{
    set(0)->setShortcut(Qt::Key_F9, "Plain");
    set(0)->setShortcut(Qt::Key_F8, "Other");
    set(0)->setShortcut(Qt::Key_F6, "Gone.away");
    set(0)->setShortcut(Qt::Key_F5, "Off.line");
    makeView();
    EXPECT_EQ(usedRows(), (QStringList { "F5 = Off.line [inactive or removed] (italic)",
                              "F6 = Gone.away [inactive or removed] (italic)", "F8 = Text of Other", "F9 = Text of Plain" }));

    chooseTestCategory(global());
    ASSERT_TRUE(global()->actionTreeWidget()->setSelectedObject("Plain"));
    {
        ModalScript script {};
        QTest::keyClick(global(), Qt::Key_Delete);
        QCoreApplication::processEvents();
        EXPECT_EQ(script.unexpected, 0);
    }
    EXPECT_FALSE(set(0)->contains(Qt::Key_F9));

    QTreeWidget* list = view->usedView()->shortcutTreeWidget();
    list->setCurrentItem(list->topLevelItem(1));
    QStringList boxes;
    {
        ModalScript script { answer(&boxes, QMessageBox::No) };
        QTest::keyClick(view->usedView(), Qt::Key_Delete);
        EXPECT_TRUE(script.done());
    }
    EXPECT_TRUE(set(0)->contains(Qt::Key_F6));
    list->setCurrentItem(list->topLevelItem(1));
    {
        ModalScript script { answer(&boxes, QMessageBox::Yes) };
        view->usedView()->deletePushButton()->click();
        EXPECT_TRUE(script.done());
    }
    EXPECT_FALSE(set(0)->contains(Qt::Key_F6));
    const QString question = "Remove shortcut|Do you really want to remove this shortcut?";
    EXPECT_EQ(boxes, (QStringList { question, question }));
    EXPECT_EQ(usedRows(), (QStringList { "F5 = Off.line [inactive or removed] (italic)", "F8 = Text of Other" }));

    // The list of another context.
    set(3)->setShortcut(Qt::Key_F2, "Plain");
    view->usedView()->contextComboBox()->setCurrentIndex(3);
    EXPECT_EQ(usedRows(), (QStringList { "F2 = Text of Plain" }));
    EXPECT_EQ(view->usedView()->contextComboBox()->count(), 5);
}

TEST(ShortcutViewAloneTest, WithoutTheShortcutServiceBothViewsAreDisabled)
{
    FakeHux app;
    QActionShortcutConfigSubView sub;
    sub.initialize(&app);
    sub.setContext(2);
    EXPECT_FALSE(sub.isEnabled());
    sub.deleteShortcut();
    QActionShortcutUsedView used;
    used.initialize(&app);
    EXPECT_FALSE(used.isEnabled());
    EXPECT_EQ(used.contextComboBox()->count(), 0);
    used.deleteShortcut();
}

} // namespace
