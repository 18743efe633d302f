// Keyboard shortcuts through the real GUI root: key events sent through QApplication pass the root's
// filter, the sets store their bindings in the connection's global settings files.
#include "interfaces/actionfactoryinterface.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "actions/shortcuts/qactionshortcutdialog.h"
#include "actions/shortcuts/qactionshortcutmanager.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectionmanager.h"
#include "app/qhux.h"
#include "services/qinputdevicecontext.h"
#include "actions/shortcuts/qkeyaction.h"
#include "app/qpluginmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpinBox>

#include <deque>
#include <functional>
#include <memory>

namespace {

const int ShiftF1 = int(Qt::ShiftModifier) | Qt::Key_F1;

// Makes plain actions named as asked and writes down what they do. "PtzMove" actions are held
// while their key is (checkable, "uncheckAfterRelease" true); "Toggle" actions are checkable
// without the property.
class RecordingFactory : public ActionFactoryInterface
{
public:
    explicit RecordingFactory(QStringList* log)
        : m_log(log)
    {
    }
    bool hasFlags(unsigned) const override { return true; }
    QAction* create(QObject* parent, const QString& name, const QContextData&) override
    {
        auto* action = new QAction(parent);
        action->setObjectName(name);
        action->setText(QStringLiteral("Text of ") + name);
        QStringList* log = m_log;
        if (name.startsWith(QLatin1String("PtzMove")) || name.startsWith(QLatin1String("Toggle"))) {
            action->setCheckable(true);
            if (name.startsWith(QLatin1String("PtzMove")))
                action->setProperty("uncheckAfterRelease", true);
            QObject::connect(action, &QAction::toggled, [log, name](bool on) { *log << name + (on ? " on" : " off"); });
        } else {
            QObject::connect(action, &QAction::triggered, [log, name] { *log << name; });
        }
        return action;
    }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override {}

private:
    QStringList* m_log;
};

// Counts the keys that reach it.
class KeyTarget : public QWidget
{
public:
    QStringList received;

protected:
    void keyPressEvent(QKeyEvent* e) override { received << QString("press %1").arg(e->key(), 0, 16); }
    void keyReleaseEvent(QKeyEvent* e) override { received << QString("release %1").arg(e->key(), 0, 16); }
};

// Acts on the pop-ups and modal boxes that open, one step each, in order.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalScript(std::initializer_list<Step> steps)
        : m_steps(steps)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* active = QApplication::activePopupWidget();
            if (!active)
                active = QApplication::activeModalWidget();
            if (!active || active == m_last || m_steps.empty())
                return;
            m_last = active;
            Step step = m_steps.front();
            m_steps.pop_front();
            step(active);
        });
        m_timer.start(0);
    }
    bool done() const { return m_steps.empty(); }

private:
    std::deque<Step> m_steps;
    QTimer m_timer;
    // Guarded: a later box may take the address of an earlier one.
    QPointer<QWidget> m_last;
};

void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
{
    QKeyEvent event(type, key, mods, QString(), repeat);
    QApplication::sendEvent(to, &event);
}

void tap(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    sendKey(to, QEvent::KeyPress, key, mods);
    sendKey(to, QEvent::KeyRelease, key, mods);
}

// Answers a message box with a button and records its title and text.
ModalScript::Step answer(QStringList* boxes, QMessageBox::StandardButton button)
{
    return [boxes, button](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        *boxes << box->windowTitle() + "|" + box->text();
        box->button(button)->click();
    };
}

ModalScript::Step press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return [key, mods](QWidget* widget) { QTest::keyClick(widget, Qt::Key(key), mods); };
}

class ShortcutTest : public ::testing::Test
{
protected:
    void SetUp() override { makeRoot(); }
    void makeRoot()
    {
        hux.reset();
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        // The recording actions stand in for the root's own PTZ families.
        for (const char* family : { "PtzPreset", "PtzMove", "PtzZoom", "Plain", "Toggle" }) {
            delete hux->actionManager()->takeFactory(family);
            hux->actionManager()->addFactory(family, QString(), QString(), QString(), new RecordingFactory(&fired));
        }
        shortcuts = hux->shortcutManager();
        ASSERT_NE(shortcuts, nullptr);
    }
    void connectSite()
    {
        QConnectionAddress local;
        local.m_id = "site";
        ASSERT_TRUE(hux->connectionManager()->connect(local));
    }
    ActionShortcutsInterface* set(int context) { return shortcuts->shortcuts(context); }
    QSettings stored() const { return QSettings(home.settingsPath() + "/site/keyboardShortcuts.ini", QSettings::IniFormat); }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    QActionShortcutManager* shortcuts = nullptr;
    QStringList fired;
    KeyTarget tile;
};

TEST_F(ShortcutTest, TheRootRegistersTheServiceFirstWithFiveInactiveSets)
{
    EXPECT_EQ(hux->pluginManager()->names().value(0), "ShortcutsKeyboard");
    EXPECT_EQ(hux->pluginManager()->object("ShortcutsKeyboard"), shortcuts);
    EXPECT_EQ(shortcuts->type(), "keyboard");
    EXPECT_TRUE(shortcuts->isEnabled());
    for (int context = 0; context <= 4; ++context) {
        ASSERT_NE(set(context), nullptr) << context;
        EXPECT_FALSE(set(context)->isActive());
        EXPECT_EQ(shortcuts->shortcutsObject(context), dynamic_cast<QObject*>(set(context)));
    }
    EXPECT_EQ(set(5), nullptr);
    EXPECT_EQ(set(-1), nullptr);
    EXPECT_EQ(shortcuts->shortcutsObject(5), nullptr);
    // Nothing is bound before the first connection: the defaults come with loading.
    EXPECT_TRUE(set(0)->keys().isEmpty());
}

TEST_F(ShortcutTest, AFreshInstallationGetsTheDefaultsInMemoryOnly)
{
    connectSite();
    for (int context = 0; context <= 4; ++context)
        EXPECT_TRUE(set(context)->isActive()) << context;
    EXPECT_EQ(set(0)->keys().size(), 26);
    EXPECT_TRUE(set(1)->keys().isEmpty());
    const struct {
        int key;
        const char* action;
    } table[] = {
        { Qt::Key_Left, "PtzMove.left" },
        { Qt::Key_Right, "PtzMove.right" },
        { Qt::Key_Up, "PtzMove.up" },
        { Qt::Key_Down, "PtzMove.down" },
        { 43, "PtzZoom.zoom_in" },
        { 45, "PtzZoom.zoom_out" },
        { 0x1000030, "PtzPreset.recall.0" },
        { 0x1000034, "PtzPreset.recall.4" },
        { 0x1000039, "PtzPreset.recall.9" },
        { 0x3000030, "PtzPreset.save.0" },
        { 0x3000039, "PtzPreset.save.9" },
    };
    for (const auto& row : table) {
        EXPECT_EQ(set(0)->actionName(row.key), row.action) << row.action;
        EXPECT_EQ(set(0)->key(row.action), row.key) << row.action;
    }
    tap(&tile, Qt::Key_F5);
    tap(&tile, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(fired, (QStringList { "PtzPreset.recall.4", "PtzPreset.save.4" }));
    EXPECT_TRUE(tile.received.isEmpty());
    // An unbound key goes on to the widget.
    tap(&tile, Qt::Key_F11);
    EXPECT_EQ(tile.received, (QStringList { "press 100003a", "release 100003a" }));
    EXPECT_FALSE(stored().contains("keyboardShortcuts.default/actions"));
    EXPECT_FALSE(stored().contains("keyboardShortcuts.default/modified"));
}

TEST_F(ShortcutTest, RemovingEveryDefaultIsStoredAndSurvivesARestart)
{
    connectSite();
    QSignalSpy changed(shortcuts, &QActionShortcutManager::shortcutsChanged);
    for (int key : set(0)->keys())
        set(0)->removeShortcut(key);
    EXPECT_EQ(changed.count(), 26);
    EXPECT_TRUE(stored().value("keyboardShortcuts.default/actions").toMap().isEmpty());
    EXPECT_EQ(stored().value("keyboardShortcuts.default/modified").toInt(), 1);

    ASSERT_TRUE(hux->connectionManager()->disconnect());
    makeRoot();
    connectSite();
    EXPECT_TRUE(set(0)->keys().isEmpty());
    tap(&tile, Qt::Key_F1);
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(ShortcutTest, BindingsOfEveryContextAreStoredAndReadBack)
{
    connectSite();
    set(0)->setShortcut(Qt::Key_F12, "Plain.a");
    set(1)->setShortcut(Qt::Key_F1, "Plain.b");
    set(4)->setShortcut(int(Qt::ControlModifier) | Qt::Key_K, "Plain.c");
    const QVariantMap defaults = stored().value("keyboardShortcuts.default/actions").toMap();
    EXPECT_EQ(defaults.size(), 27);
    EXPECT_EQ(defaults.value(QString::number(Qt::Key_F12)).toString(), "Plain.a");
    EXPECT_EQ(defaults.value("50331696").toString(), "PtzPreset.save.0");
    EXPECT_EQ(stored().value("keyboardShortcuts.ptz/actions").toMap(), (QVariantMap { { QString::number(Qt::Key_F1), "Plain.b" } }));
    EXPECT_EQ(stored().value("keyboardShortcuts.text/actions").toMap(), (QVariantMap { { "67108939", "Plain.c" } }));
    EXPECT_EQ(stored().value("keyboardShortcuts.text/modified").toInt(), 1);

    ASSERT_TRUE(hux->connectionManager()->disconnect());
    makeRoot();
    connectSite();
    EXPECT_EQ(set(0)->keys().size(), 27);
    EXPECT_EQ(set(1)->actionName(Qt::Key_F1), "Plain.b");
    EXPECT_EQ(set(4)->key("Plain.c"), int(Qt::ControlModifier) | Qt::Key_K);
    EXPECT_TRUE(set(2)->keys().isEmpty());
}

TEST_F(ShortcutTest, StoredEntriesWithoutADecimalKeyAreSkipped)
{
    {
        QSettings file(home.settingsPath() + "/site/keyboardShortcuts.ini", QSettings::IniFormat);
        file.setValue("keyboardShortcuts.view/actions",
            QVariantMap { { "abc", "Plain.a" }, { "0", "Plain.b" }, { "-5", "Plain.c" }, { " 12", "Plain.d" },
                { "0x41", "Plain.e" }, { "99999999999", "Plain.f" }, { "66", "Plain.g" } });
        file.sync();
    }
    connectSite();
    EXPECT_EQ(set(2)->keys(), (QList<int> { 66 }));
    EXPECT_EQ(set(2)->actionName(66), "Plain.g");
    // The default context stored nothing: it gets the defaults.
    EXPECT_EQ(set(0)->keys().size(), 26);
}

TEST_F(ShortcutTest, BindingRulesKeepOneKeyPerActionAndOneActionPerKey)
{
    connectSite();
    ActionShortcutsInterface* defaults = set(0);
    // F2 to the action of F1: F1 is free.
    defaults->setShortcut(Qt::Key_F2, "PtzPreset.recall.0");
    EXPECT_FALSE(defaults->contains(Qt::Key_F1));
    EXPECT_EQ(defaults->key("PtzPreset.recall.1"), 0);
    EXPECT_EQ(defaults->key("PtzPreset.recall.0"), int(Qt::Key_F2));

    // F3 to an action that had F1: F1 and its action object go.
    defaults->setShortcut(Qt::Key_F1, "Plain.x");
    tap(&tile, Qt::Key_F1);
    QPointer<QAction> made = defaults->action(Qt::Key_F1);
    ASSERT_FALSE(made.isNull());
    defaults->setShortcut(Qt::Key_F3, "Plain.x");
    EXPECT_TRUE(made.isNull());
    EXPECT_FALSE(defaults->contains(Qt::Key_F1));
    EXPECT_EQ(defaults->actionName(Qt::Key_F3), "Plain.x");
    EXPECT_EQ(defaults->key("PtzPreset.recall.2"), 0);

    // Rebinding a key drops the action made for its old binding; a new one comes with the next press.
    tap(&tile, Qt::Key_F3);
    made = defaults->action(Qt::Key_F3);
    defaults->setShortcut(Qt::Key_F3, "Plain.y");
    EXPECT_TRUE(made.isNull());
    tap(&tile, Qt::Key_F3);
    EXPECT_EQ(fired, (QStringList { "Plain.x", "Plain.x", "Plain.y" }));

    // Removing an unbound key still saves and signals.
    QSignalSpy changed(dynamic_cast<QObject*>(defaults), SIGNAL(shortcutsChanged()));
    defaults->removeShortcut(Qt::Key_F9 + 100);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ShortcutTest, TheCurrentContextWinsOverTheDefault)
{
    connectSite();
    set(1)->setShortcut(Qt::Key_F1, "Plain.ptz");
    hux->input()->setContext(QStringLiteral("ptz"));
    EXPECT_EQ(shortcuts->currentContext(), 1);
    tap(&tile, Qt::Key_F1);
    // F2 is bound only in the default context.
    tap(&tile, Qt::Key_F2);
    EXPECT_EQ(fired, (QStringList { "Plain.ptz", "PtzPreset.recall.1" }));
    EXPECT_EQ(shortcuts->shortcutForAction("PtzPreset.recall.0"), 0);
    EXPECT_EQ(shortcuts->shortcutForAction("PtzPreset.recall.1"), int(Qt::Key_F2));
    EXPECT_EQ(shortcuts->shortcutForAction("Plain.ptz"), int(Qt::Key_F1));
    EXPECT_TRUE(shortcuts->isShortcutUsed(Qt::Key_F1));
    EXPECT_FALSE(shortcuts->isShortcutUsed(Qt::Key_F11));

    hux->input()->setContext(QStringLiteral("default"));
    fired.clear();
    tap(&tile, Qt::Key_F1);
    EXPECT_EQ(fired, (QStringList { "PtzPreset.recall.0" }));
    EXPECT_EQ(shortcuts->shortcutForAction("PtzPreset.recall.0"), int(Qt::Key_F1));
    EXPECT_EQ(shortcuts->shortcutForAction("Plain.ptz"), 0);
}

TEST_F(ShortcutTest, AHeldKeyChecksOnPressIgnoresRepeatsAndUnchecksOnRelease)
{
    connectSite();
    sendKey(&tile, QEvent::KeyPress, Qt::Key_Left);
    QAction* left = set(0)->action(Qt::Key_Left);
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->isChecked());
    for (int i = 0; i < 3; ++i) {
        sendKey(&tile, QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, true);
        sendKey(&tile, QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, true);
    }
    EXPECT_TRUE(left->isChecked());
    sendKey(&tile, QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_FALSE(left->isChecked());
    EXPECT_EQ(fired, (QStringList { "PtzMove.left on", "PtzMove.left off" }));
    EXPECT_TRUE(tile.received.isEmpty());
    // The action is made once and kept.
    EXPECT_EQ(set(0)->action(Qt::Key_Left), left);

    // A checkable action without the property flips on every press; a release leaves it.
    set(0)->setShortcut(Qt::Key_T, "Toggle.t");
    tap(&tile, Qt::Key_T);
    tap(&tile, Qt::Key_T);
    EXPECT_EQ(fired.mid(2), (QStringList { "Toggle.t on", "Toggle.t off" }));
}

TEST_F(ShortcutTest, TextEntryWidgetsKeepBoundKeys)
{
    connectSite();
    QLineEdit line;
    QSpinBox spin;
    for (QWidget* widget : std::initializer_list<QWidget*> { &line, &spin }) {
        tap(widget, Qt::Key_F1);
        tap(widget, Qt::Key_Plus);
    }
    EXPECT_TRUE(fired.isEmpty());
    tap(&tile, Qt::Key_Plus);
    EXPECT_EQ(fired, (QStringList { "PtzZoom.zoom_in" }));
}

TEST_F(ShortcutTest, AfterADisconnectAPressPassesWhileRepeatsAreSwallowed)
{
    connectSite();
    tap(&tile, Qt::Key_F1);
    QPointer<QAction> made = set(0)->action(Qt::Key_F1);
    ASSERT_TRUE(hux->connectionManager()->disconnect());
    EXPECT_FALSE(set(0)->isActive());
    EXPECT_TRUE(made.isNull());
    // The bindings stay in memory and answer.
    EXPECT_EQ(set(0)->actionName(Qt::Key_F1), "PtzPreset.recall.0");
    tap(&tile, Qt::Key_F1);
    sendKey(&tile, QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, true);
    EXPECT_EQ(tile.received, (QStringList { "press 1000030", "release 1000030" }));
    EXPECT_EQ(fired, (QStringList { "PtzPreset.recall.0" }));
    // Nothing is stored while inactive.
    set(0)->setShortcut(Qt::Key_F12, "Plain.offline");
    EXPECT_FALSE(stored().contains("keyboardShortcuts.default/actions"));

    connectSite();
    tap(&tile, Qt::Key_F1);
    tap(&tile, Qt::Key_F12);
    EXPECT_EQ(fired, (QStringList { "PtzPreset.recall.0", "PtzPreset.recall.0", "Plain.offline" }));
}

TEST_F(ShortcutTest, AKeyOnceUnboundIsServedAsSoonAsTheCurrentOrDefaultContextBindsIt)
{
    connectSite();
    tap(&tile, Qt::Key_F11);
    // Bound in a context that is neither current nor the default: still nobody's key.
    set(2)->setShortcut(Qt::Key_F11, "Plain.view");
    tap(&tile, Qt::Key_F11);
    EXPECT_FALSE(shortcuts->isShortcutUsed(Qt::Key_F11));
    EXPECT_EQ(tile.received.size(), 4);
    EXPECT_TRUE(fired.isEmpty());

    set(0)->setShortcut(Qt::Key_F11, "Plain.default");
    tap(&tile, Qt::Key_F11);
    hux->input()->setContext(QStringLiteral("view"));
    tap(&tile, Qt::Key_F11);
    set(2)->removeShortcut(Qt::Key_F11);
    tap(&tile, Qt::Key_F11);
    EXPECT_EQ(fired, (QStringList { "Plain.default", "Plain.view", "Plain.default" }));
    EXPECT_EQ(tile.received.size(), 4);

    set(0)->removeShortcut(Qt::Key_F11);
    tap(&tile, Qt::Key_F11);
    sendKey(&tile, QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, true);
    EXPECT_EQ(tile.received.size(), 7);
    EXPECT_EQ(fired.size(), 3);
}

TEST_F(ShortcutTest, AnActionNameWithoutAFactoryPassesItsKeyOn)
{
    connectSite();
    set(0)->setShortcut(Qt::Key_F12, "Nobody.here");
    tap(&tile, Qt::Key_F12);
    EXPECT_EQ(tile.received, (QStringList { "press 100003b", "release 100003b" }));
    EXPECT_FALSE(shortcuts->assignShortcut("Nobody.here", nullptr));
    // Disabled: nothing fires.
    shortcuts->setEnabled(false);
    tap(&tile, Qt::Key_F1);
    EXPECT_TRUE(fired.isEmpty());
    shortcuts->setEnabled(true);
    tap(&tile, Qt::Key_F1);
    EXPECT_EQ(fired, (QStringList { "PtzPreset.recall.0" }));
}

TEST_F(ShortcutTest, TheCaptureDialogTakesTheFirstRealKeyAndSilencesShortcuts)
{
    connectSite();
    struct Case {
        const char* name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        int captured;
    } cases[] = {
        { "Shift then F1", { { Qt::Key_Shift, Qt::ShiftModifier }, { Qt::Key_F1, Qt::ShiftModifier } }, ShiftF1 },
        { "Control, Alt, Meta alone", { { Qt::Key_Control, Qt::ControlModifier }, { Qt::Key_Alt, Qt::AltModifier },
                                            { Qt::Key_Meta, Qt::MetaModifier }, { Qt::Key_A, Qt::NoModifier } },
            Qt::Key_A },
        { "Escape", { { Qt::Key_Escape, Qt::NoModifier } }, 0x1000000 },
        { "Shift+Escape", { { Qt::Key_Escape, Qt::ShiftModifier } }, 0x3000000 },
        // A bound key only reaches the dialog.
        { "bound F5", { { Qt::Key_F5, Qt::NoModifier } }, int(Qt::Key_F5) },
    };
    for (const Case& c : cases) {
        QActionShortcutDialog dialog(hux.get(), &tile, Qt::WindowFlags());
        EXPECT_FALSE(shortcuts->isEnabled()) << c.name;
        dialog.show();
        for (const auto& key : c.keys) {
            EXPECT_TRUE(dialog.isVisible()) << c.name;
            sendKey(&dialog, QEvent::KeyPress, key.first, key.second);
        }
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted)) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        EXPECT_EQ(dialog.capturedKey(), c.captured) << c.name;
    }
    EXPECT_TRUE(shortcuts->isEnabled());
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(ShortcutTest, TheCaptureDialogFormAndAClickOutside)
{
    QActionShortcutDialog dialog(hux.get(), &tile, Qt::WindowFlags());
    EXPECT_EQ(dialog.objectName(), "QActionShortcutDialogClass");
    EXPECT_EQ(dialog.parentWidget(), nullptr);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(dialog.size(), QSize(243, 78));
    auto* text = dialog.findChild<QLabel*>("configLabel_2");
    auto* icon = dialog.findChild<QLabel*>("configLabel_1");
    auto* prompt = dialog.findChild<QLabel*>("label");
    ASSERT_TRUE(text && icon && prompt);
    EXPECT_EQ(text->text(), "TextLabel");
    EXPECT_EQ(prompt->text(), "Press the key you want to assign as a shortcut");
    EXPECT_EQ(text->palette().color(QPalette::Active, QPalette::Window), QColor(105, 105, 105));
    EXPECT_EQ(text->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(120, 120, 120));
    EXPECT_EQ(icon->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(255, 255, 255));
    dialog.setText("Zoom ( F1 )");
    EXPECT_EQ(text->text(), "Zoom ( F1 )");

    QPixmap red(32, 32);
    red.fill(Qt::red);
    dialog.setIcon(QIcon(red));
    ASSERT_NE(icon->pixmap(Qt::ReturnByValue).isNull(), true);
    EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));

    ModalScript script { [](QWidget* popup) { QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20)); } };
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_TRUE(script.done());
}

TEST_F(ShortcutTest, AssigningAsksTheKeyAndAboutAKeyInUse)
{
    connectSite();
    QStringList boxes;
    {
        // A free key: bound, stored, confirmed.
        ModalScript script { press(Qt::Key_F11, Qt::ControlModifier), answer(&boxes, QMessageBox::Ok) };
        EXPECT_TRUE(shortcuts->assignShortcut("Plain.a", &tile));
        EXPECT_TRUE(script.done());
    }
    const int ctrlF11 = int(Qt::ControlModifier) | Qt::Key_F11;
    EXPECT_EQ(set(0)->actionName(ctrlF11), "Plain.a");
    EXPECT_EQ(stored().value("keyboardShortcuts.default/actions").toMap().value(QString::number(ctrlF11)).toString(), "Plain.a");
    EXPECT_EQ(boxes, (QStringList { "Shortcut|Shortcut `Ctrl+F11` was assigned to this action." }));

    // A key in use: asked; Cancel keeps the old binding.
    boxes.clear();
    {
        ModalScript script { press(Qt::Key_F2), answer(&boxes, QMessageBox::Cancel) };
        EXPECT_FALSE(shortcuts->assignShortcut("Plain.a", &tile));
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(boxes, (QStringList { "Shortcut `F2` already exists|This shortcut is already assigned for action "
                                    "\"PtzPreset.recall.1\". If you continue, it will be replaced." }));
    EXPECT_EQ(set(0)->actionName(Qt::Key_F2), "PtzPreset.recall.1");

    // Once pressed its action object gives the text; OK replaces and frees Ctrl+F11.
    tap(&tile, Qt::Key_F2);
    boxes.clear();
    {
        ModalScript script { press(Qt::Key_F2), answer(&boxes, QMessageBox::Ok), answer(&boxes, QMessageBox::Ok) };
        EXPECT_TRUE(shortcuts->assignShortcut("Plain.a", &tile));
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(boxes.value(0), "Shortcut `F2` already exists|This shortcut is already assigned for action "
                              "\"Text of PtzPreset.recall.1\". If you continue, it will be replaced.");
    EXPECT_EQ(set(0)->actionName(Qt::Key_F2), "Plain.a");
    EXPECT_FALSE(set(0)->contains(ctrlF11));

    // Escape cancels; Shift+Escape is a key.
    {
        ModalScript script { press(Qt::Key_Escape) };
        EXPECT_FALSE(shortcuts->assignShortcut("Plain.b", &tile));
    }
    EXPECT_EQ(set(0)->key("Plain.b"), 0);
    boxes.clear();
    {
        ModalScript script { press(Qt::Key_Escape, Qt::ShiftModifier), answer(&boxes, QMessageBox::Ok) };
        EXPECT_TRUE(shortcuts->assignShortcut("Plain.b", &tile));
    }
    EXPECT_EQ(set(0)->key("Plain.b"), int(Qt::ShiftModifier) | Qt::Key_Escape);
    EXPECT_TRUE(shortcuts->isEnabled());
}

TEST_F(ShortcutTest, TheDialogShowsTheActionAndItsKey)
{
    connectSite();
    QString shown;
    ModalScript script { [&shown](QWidget* popup) {
        shown = popup->findChild<QLabel*>("configLabel_2")->text();
        QTest::keyClick(popup, Qt::Key_Escape);
    } };
    EXPECT_FALSE(shortcuts->assignShortcut("PtzPreset.save.0", &tile));
    EXPECT_EQ(shown, "Text of PtzPreset.save.0 ( Shift+F1 )");
}

TEST_F(ShortcutTest, VirtualKeysPostToTheFocusedWidgetOnly)
{
    connectSite();
    std::unique_ptr<QAction> five(hux->actionManager()->createAction(nullptr, "VirtualKey.5", QContextData()));
    auto* key = qobject_cast<QKeyAction*>(five.get());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->text(), "5");
    EXPECT_TRUE(key->isCheckable());
    EXPECT_TRUE(key->property("uncheckAfterRelease").toBool());

    // No focus: nothing is posted.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    key->setChecked(true);
    key->setChecked(false);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(tile.received.isEmpty());

    // With focus the press and release arrive as posted events and pass the shortcut filter: a
    // bound "5" fires its action instead.
    tile.setFocusPolicy(Qt::StrongFocus);
    tile.show();
    QApplication::setActiveWindow(&tile);
    tile.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &tile);
    key->setChecked(true);
    EXPECT_TRUE(tile.received.isEmpty());
    QCoreApplication::sendPostedEvents();
    key->setChecked(false);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(tile.received, (QStringList { "press 35", "release 35" }));

    set(0)->setShortcut(Qt::Key_5, "Plain.five");
    key->setChecked(true);
    key->setChecked(false);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(fired, (QStringList { "Plain.five" }));
    EXPECT_EQ(tile.received.size(), 2);
}

} // namespace
