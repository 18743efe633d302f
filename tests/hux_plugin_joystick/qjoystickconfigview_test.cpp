// The joystick configuration view on the real joystick and action managers: devices of each shape
// (a PC stick, a jog dial, a key pad) shown live, actions bound through the action dialog's tree,
// axis settings through the axis dialog, and what the manager refuses left as it was.
#include "fakehux.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/joystickinterface.h"
#include "qjoystickactiondialog.h"
#include "qjoystickaxisconfigdialog.h"
#include "qjoystickconfigview.h"
#include "services/qactionmanager.h"
#include "services/qjoystickmanager.h"
#include "services/settings/qsettingsmanager.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTableWidget>

#include <functional>

namespace {

// A device of the joystick contract with the axes and buttons a test gives it.
class FakeJoystick : public QObject, public JoystickInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickInterface)

public:
    FakeJoystick(const QString& id, const QString& name, QMap<int, QString> axes, QStringList buttons)
        : m_id(id)
        , m_name(name)
        , m_axes(std::move(axes))
        , m_buttons(std::move(buttons))
    {
    }
    void start() override { }
    void stop() override { }
    QString id() const override { return m_id; }
    QString name() const override { return m_name; }
    int axisCount() const override { return m_axes.size(); }
    bool hasAxis(int axis) const override { return m_axes.contains(axis); }
    QString axisName(int axis) const override { return m_axes.value(axis); }
    int axisPosition(int axis) const override { return positions.value(axis); }
    int buttonCount() const override { return m_buttons.size(); }
    QString buttonName(int button) const override { return m_buttons.value(button); }
    bool buttonState(int button) const override { return pressed.contains(button); }
    QString defaultXyAction() const override { return {}; }
    QString defaultAxisAction(int) const override { return {}; }
    QString defaultButtonAction(int) const override { return {}; }

    void move(int axis, int position)
    {
        positions[axis] = position;
        emit axisPositionChanged(m_id, axis, position);
        if (axis < 2)
            emit xyPositionChanged(m_id, positions.value(0), positions.value(1));
    }
    void press(int button, bool down)
    {
        if (down)
            pressed.insert(button);
        else
            pressed.remove(button);
        emit buttonStateChanged(m_id, button, down);
    }

    QMap<int, int> positions;
    QSet<int> pressed;

signals:
    void xyPositionChanged(const QString& id, int x, int y);
    void axisPositionChanged(const QString& id, int axis, int position);
    void buttonStateChanged(const QString& id, int button, bool pressed);

private:
    QString m_id;
    QString m_name;
    QMap<int, QString> m_axes;
    QStringList m_buttons;
};

class StickAction : public QAction, public JoystickXyActionInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickXyActionInterface)

public:
    StickAction(HuxInterface*, const QString&, const QContextData&, QObject* parent)
        : QAction(QStringLiteral("Move the dome"), parent)
    {
    }
    void setPosition(int, int) override { }
};

class AxisAction : public QAction, public JoystickActionInterface
{
    Q_OBJECT
    Q_INTERFACES(JoystickActionInterface)

public:
    AxisAction(HuxInterface*, const QString&, const QContextData&, QObject* parent)
        : QAction(QStringLiteral("Zoom the dome"), parent)
    {
    }
    void setPosition(int) override { }
};

// A button's action: it names itself after its instance ("TestButton.7" shows "Button action 7").
class PlainAction : public QAction
{
    Q_OBJECT

public:
    PlainAction(HuxInterface*, const QString& name, const QContextData&, QObject* parent)
        : QAction(QStringLiteral("Button action %1").arg(name.section('.', 1)), parent)
    {
    }
};

template <class T>
class Factory : public ActionFactoryInterface
{
public:
    explicit Factory(unsigned flags) : m_flags(flags) { }
    bool hasFlags(unsigned mask) const override { return (mask & m_flags) == mask; }
    QAction* create(QObject* parent, const QString& name, const QContextData& context) override
    {
        return new T(nullptr, name, context, parent);
    }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override { }

private:
    unsigned m_flags;
};

// Each modal dialog the view opens goes to the next answer; without one it is rejected.
std::vector<std::function<int(QDialog*)>> g_answers;
int g_dialogs = 0;

int answer(QDialog* dialog)
{
    ++g_dialogs;
    if (g_answers.empty())
        return QDialog::Rejected;
    auto next = g_answers.front();
    g_answers.erase(g_answers.begin());
    return next(dialog);
}

// Double-clicks the tree's item of that object (the view's own signal path), then answers what the
// dialog's run would: Accepted only when the click accepted it.
std::function<int(QDialog*)> doubleClick(const QString& object, QString* title = nullptr)
{
    return [object, title](QDialog* dialog) {
        auto* chooser = qobject_cast<QJoystickActionDialog*>(dialog);
        if (!chooser) {
            ADD_FAILURE() << "not the action dialog";
            return int(QDialog::Rejected);
        }
        if (title)
            *title = chooser->windowTitle();
        QTreeWidgetItem* item = chooser->tree()->findItem(object);
        if (!item) {
            ADD_FAILURE() << "no item " << object.toStdString();
            return int(QDialog::Rejected);
        }
        emit chooser->tree()->itemDoubleClicked(item, 0);
        return chooser->result();
    };
}

class JoystickConfigViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_answers.clear();
        g_dialogs = 0;
        QJoystickConfigView::setDialogRunner(&answer);
        settings.init(home.path());
        actions.init();
        ASSERT_TRUE(actions.addCategory("JoyTest", "Joystick tests", QString()));
        ASSERT_TRUE(actions.addFactory("TestStick", "JoyTest", "Move the dome", QString(), new Factory<StickAction>(4)));
        ASSERT_TRUE(actions.addFactory("TestZoom", "JoyTest", "Zoom the dome", QString(), new Factory<AxisAction>(8)));
        // Offered for an axis, but without the axis interface: the manager refuses it.
        ASSERT_TRUE(actions.addFactory("TestPlainAxis", "JoyTest", "Not an axis action", QString(), new Factory<PlainAction>(8)));
        ASSERT_TRUE(actions.addFactory("TestButton", "JoyTest", "Button action", QString(), new Factory<PlainAction>(16)));
        ASSERT_TRUE(actions.addFactory("TestKey", "JoyTest", "Virtual key", QString(), new Factory<PlainAction>(1)));
        hux.settingsManager = &settings;
        hux.actionManager = &actions;
        hux.joystickManager = &manager;
        manager.init(&hux);
        manager.startAll();
    }
    void TearDown() override
    {
        manager.stop();
        QJoystickConfigView::setDialogRunner(nullptr);
    }
    FakeJoystick* add(const QString& id, const QString& name, QMap<int, QString> axes, QStringList buttons)
    {
        auto* device = new FakeJoystick(id, name, std::move(axes), std::move(buttons));
        EXPECT_TRUE(manager.addJoystick(device, false));
        return device;
    }
    static QStringList visibleRows(QTableWidget* table)
    {
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row)
            if (!table->isRowHidden(row))
                rows << table->item(row, 0)->text();
        return rows;
    }
    static QPoint pointerCentre(const QJoystickConfigView& view)
    {
        const QLabel* p = view.testPoint();
        return p->pos() + QPoint((p->width() - 1) / 2, (p->height() - 1) / 2);
    }

    QTemporaryDir home;
    QSettingsManager settings;
    QActionManager actions;
    FakeHux hux;
    QJoystickManager manager;
};

TEST_F(JoystickConfigViewTest, WithoutADeviceEverythingStaysHiddenAndDoubleClicksDoNothing)
{
    QJoystickConfigView view(&hux, "JoystickConfigView", nullptr, nullptr, QContextData());
    EXPECT_EQ(view.windowTitle(), "Form");
    EXPECT_EQ(view.joystickComboBox()->count(), 0);
    EXPECT_TRUE(visibleRows(view.axisTable()).isEmpty());
    EXPECT_TRUE(visibleRows(view.buttonTable()).isEmpty());
    EXPECT_TRUE(view.testPoint()->isHidden());
    view.editAxis(0, 2);
    view.editAxis(0, 0);
    view.editButton(0);
    EXPECT_EQ(g_dialogs, 0);
    // The form: 6 axis rows, 32 button rows, the X/Y action cell spanning rows 0 and 1.
    EXPECT_EQ(view.axisTable()->rowCount(), 6);
    EXPECT_EQ(view.buttonTable()->rowCount(), 32);
    EXPECT_EQ(view.axisTable()->rowSpan(0, 2), 2);
    EXPECT_EQ(view.buttonTable()->horizontalHeaderItem(2)->text(), "Asigned action");
    auto* bar = qobject_cast<QProgressBar*>(view.axisTable()->cellWidget(3, 1));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), -1000);
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(view.axisTable()->item(0, 0)->flags(), Qt::ItemIsEnabled);
}

TEST_F(JoystickConfigViewTest, EachDeviceShowsOnlyItsOwnAxesAndButtonsWithTheirNames)
{
    add("PCJOY0", "Joystick1 Pad", { { 0, "X axis" }, { 1, "Y axis" } }, { "Button 1", "Button 2" });
    add("AXIS1", "Jog dial", { { 4, "Jog" }, { 5, "Shuttle" } }, { "1" });
    QStringList pad { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "TAB", "ALT", "A", "B", "C", "D", "E", "F1", "F2",
        "F3", "F4", "F5" };
    add("AXIS2", "Key pad", {}, pad);
    QJoystickConfigView view(&hux, "JoystickConfigView", nullptr, nullptr, QContextData());
    QComboBox* combo = view.joystickComboBox();
    ASSERT_EQ(combo->count(), 3);
    // The entries in the manager's order, each the device's name with its id as data.
    EXPECT_EQ(combo->itemData(0).toString(), manager.joystickIds().value(0));
    EXPECT_EQ(view.currentId(), manager.joystickIds().value(0));
    const auto choose = [&](const QString& id) {
        combo->setCurrentIndex(combo->findData(id));
        return view.currentId() == id;
    };
    // A stick with X and Y only: two rows sharing one action cell.
    ASSERT_TRUE(choose("PCJOY0"));
    EXPECT_EQ(combo->currentText(), "Joystick1 Pad");
    EXPECT_EQ(visibleRows(view.axisTable()), QStringList({ "X axis", "Y axis" }));
    EXPECT_EQ(visibleRows(view.buttonTable()), QStringList({ "Button 1", "Button 2" }));
    EXPECT_FALSE(view.testPoint()->isHidden());

    ASSERT_TRUE(choose("AXIS1"));
    EXPECT_EQ(visibleRows(view.axisTable()), QStringList({ "Jog", "Shuttle" }));
    EXPECT_EQ(visibleRows(view.buttonTable()), QStringList({ "1" }));
    ASSERT_TRUE(choose("AXIS2"));
    EXPECT_TRUE(visibleRows(view.axisTable()).isEmpty());
    EXPECT_EQ(visibleRows(view.buttonTable()), pad);
}

TEST_F(JoystickConfigViewTest, PositionsAndButtonsFollowTheShownDeviceOnly)
{
    FakeJoystick* stick = add("PCJOY0", "Stick", { { 0, "X axis" }, { 1, "Y axis" }, { 2, "Z axis" } }, { "Button 1" });
    FakeJoystick* other = add("PCJOY1", "Other", { { 0, "X axis" }, { 1, "Y axis" } }, { "Button 1" });
    QJoystickConfigView view(&hux, "JoystickConfigView", nullptr, nullptr, QContextData());
    view.resize(1177, 765);
    view.testArea()->resize(301, 251);
    const int w = view.testArea()->width();
    const int h = view.testArea()->height();
    view.setCurrentJoystick(QStringLiteral("PCJOY0"));
    // X = 0, Y = 0: the middle; 1000/1000 the top right corner; -1000/-1000 the bottom left.
    EXPECT_EQ(pointerCentre(view), QPoint(1000 * w / 2000, h - 1000 * h / 2000));
    stick->move(0, 1000);
    stick->move(1, 1000);
    EXPECT_EQ(pointerCentre(view), QPoint(w, 0));
    stick->move(0, -1000);
    stick->move(1, -1000);
    EXPECT_EQ(pointerCentre(view), QPoint(0, h));
    stick->move(2, 640);
    EXPECT_EQ(qobject_cast<QProgressBar*>(view.axisTable()->cellWidget(2, 1))->value(), 640);
    stick->press(0, true);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(view.buttonTable()->cellWidget(0, 1))->isChecked());
    // Another device's moves do not reach the view.
    other->press(0, false);
    other->move(0, 1000);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(view.buttonTable()->cellWidget(0, 1))->isChecked());
    EXPECT_EQ(pointerCentre(view), QPoint(0, h));
    // Switched to the other one, the first one's signals are disconnected.
    view.setCurrentJoystick(QStringLiteral("PCJOY1"));
    EXPECT_FALSE(qobject_cast<QCheckBox*>(view.buttonTable()->cellWidget(0, 1))->isChecked());
    stick->press(0, true);
    EXPECT_FALSE(qobject_cast<QCheckBox*>(view.buttonTable()->cellWidget(0, 1))->isChecked());
    // Removed while shown: the list is made again and the remaining device shown.
    ASSERT_TRUE(manager.removeJoystick("PCJOY1", false));
    EXPECT_EQ(view.joystickComboBox()->count(), 1);
    EXPECT_EQ(view.currentId(), "PCJOY0");
    ASSERT_TRUE(manager.removeJoystick("PCJOY0", false));
    EXPECT_EQ(view.currentId(), QString());
    EXPECT_TRUE(visibleRows(view.axisTable()).isEmpty());
}

TEST_F(JoystickConfigViewTest, ActionsAreChosenFromTheTreeNoneEmptiesARefusedOneKeepsTheCell)
{
    add("PCJOY0", "Stick", { { 0, "X axis" }, { 1, "Y axis" }, { 2, "Z axis" } }, { "Button 1", "Button 2" });
    QJoystickConfigView view(&hux, "JoystickConfigView", nullptr, nullptr, QContextData());
    QTableWidget* axes = view.axisTable();

    // The X row's action: the stick's actions only; the merged cell shows the X/Y action.
    QString title;
    g_answers.push_back([&](QDialog* dialog) {
        auto* chooser = qobject_cast<QJoystickActionDialog*>(dialog);
        EXPECT_NE(chooser->tree()->findItem("TestStick"), nullptr);
        EXPECT_EQ(chooser->tree()->findItem("TestZoom"), nullptr);
        EXPECT_EQ(chooser->tree()->topLevelItem(0)->text(0), "None");
        // No current action: the first category is opened.
        EXPECT_TRUE(chooser->tree()->topLevelItem(1)->isExpanded());
        return doubleClick("TestStick", &title)(dialog);
    });
    emit axes->cellDoubleClicked(1, 2);
    EXPECT_EQ(title, "Choose action for `Y axis`");
    EXPECT_EQ(manager.xyAction("PCJOY0"), "TestStick");
    EXPECT_EQ(axes->item(0, 2)->text(), "Move the dome");

    // Z: an axis action; then one the manager refuses keeps the cell as it was.
    g_answers.push_back(doubleClick("TestZoom"));
    view.editAxis(2, 2);
    EXPECT_EQ(manager.axisAction("PCJOY0", 2), "TestZoom");
    EXPECT_EQ(axes->item(2, 2)->text(), "Zoom the dome");
    g_answers.push_back(doubleClick("TestPlainAxis"));
    view.editAxis(2, 2);
    EXPECT_EQ(manager.axisAction("PCJOY0", 2), "TestZoom");
    EXPECT_EQ(axes->item(2, 2)->text(), "Zoom the dome");

    // A category's double click leaves the dialog open: nothing is stored.
    g_answers.push_back([](QDialog* dialog) {
        auto* chooser = qobject_cast<QJoystickActionDialog*>(dialog);
        QTreeWidgetItem* category = chooser->tree()->topLevelItem(1);
        EXPECT_EQ(category->text(0), "Joystick tests");
        EXPECT_EQ(chooser->tree()->selectedObject(), "TestZoom") << "the current action";
        emit chooser->tree()->itemDoubleClicked(category, 0);
        EXPECT_FALSE(chooser->result() == QDialog::Accepted);
        return int(QDialog::Rejected);
    });
    view.editAxis(2, 2);
    EXPECT_EQ(manager.axisAction("PCJOY0", 2), "TestZoom");

    // "None" empties it.
    g_answers.push_back(doubleClick("none"));
    view.editAxis(2, 2);
    EXPECT_EQ(manager.axisAction("PCJOY0", 2), QString());
    EXPECT_EQ(axes->item(2, 2)->text(), QString());
    EXPECT_TRUE(axes->item(2, 2)->icon().isNull());

    // A button: its own and the general (virtual key) actions; the cell shows the made action's text.
    g_answers.push_back([&](QDialog* dialog) {
        auto* chooser = qobject_cast<QJoystickActionDialog*>(dialog);
        EXPECT_NE(chooser->tree()->findItem("TestKey"), nullptr);
        EXPECT_EQ(chooser->tree()->findItem("TestStick"), nullptr);
        return doubleClick("TestButton", &title)(dialog);
    });
    emit view.buttonTable()->cellDoubleClicked(1, 2);
    EXPECT_EQ(title, "Choose action for `Button 2`");
    EXPECT_EQ(manager.buttonAction("PCJOY0", 1), "TestButton");
    EXPECT_EQ(view.buttonTable()->item(1, 2)->text(), "Button action ");
    // The dialog opened again shows the current action as current; a rejected run stores nothing.
    g_answers.push_back([](QDialog* dialog) {
        auto* chooser = qobject_cast<QJoystickActionDialog*>(dialog);
        EXPECT_EQ(chooser->tree()->selectedObject(), "TestButton");
        return int(QDialog::Rejected);
    });
    view.editButton(1);
    EXPECT_EQ(manager.buttonAction("PCJOY0", 1), "TestButton");
}

TEST_F(JoystickConfigViewTest, TheAxisDialogShowsTheStoredValuesAndStoresWhatTheSlidersHold)
{
    add("PCJOY0", "Stick", { { 0, "X axis" }, { 1, "Y axis" }, { 2, "Z axis" } }, {});
    QJoystickConfigView view(&hux, "JoystickConfigView", nullptr, nullptr, QContextData());
    ASSERT_TRUE(manager.setScale("PCJOY0", 2, 10));
    ASSERT_TRUE(manager.setDeadZone("PCJOY0", 2, 5));
    ASSERT_TRUE(manager.setResolution("PCJOY0", 2, 10));
    g_answers.push_back([](QDialog* dialog) {
        auto* axis = qobject_cast<QJoystickAxisConfigDialog*>(dialog);
        EXPECT_EQ(axis->windowTitle(), "Axis configuration");
        EXPECT_EQ(axis->scaleLabel()->text(), "x 1");
        EXPECT_EQ(axis->deadZoneLabel()->text(), "5 %");
        EXPECT_EQ(axis->resolutionLabel()->text(), "10");
        axis->scaleSlider()->setValue(15);
        EXPECT_EQ(axis->scaleLabel()->text(), "x 1.5");
        axis->invertCheckBox()->setChecked(true);
        return int(QDialog::Accepted);
    });
    emit view.axisTable()->cellDoubleClicked(2, 0);
    EXPECT_EQ(manager.scale("PCJOY0", 2), 15);
    EXPECT_EQ(manager.deadZone("PCJOY0", 2), 5);
    EXPECT_EQ(manager.resolution("PCJOY0", 2), 10);
    EXPECT_TRUE(manager.invert("PCJOY0", 2));

    // A resolution beyond the slider shows and stores its end; a scale of 0 is stored as 1; a
    // dead zone of 0 leaves its box empty until the slider moves.
    ASSERT_TRUE(manager.setResolution("PCJOY0", 2, 50));
    ASSERT_TRUE(manager.setDeadZone("PCJOY0", 2, 0));
    g_answers.push_back([](QDialog* dialog) {
        auto* axis = qobject_cast<QJoystickAxisConfigDialog*>(dialog);
        EXPECT_EQ(axis->resolutionSlider()->value(), 30);
        EXPECT_EQ(axis->deadZoneLabel()->text(), QString());
        axis->scaleSlider()->setValue(0);
        return int(QDialog::Accepted);
    });
    view.editAxis(2, 0);
    EXPECT_EQ(manager.resolution("PCJOY0", 2), 30);
    EXPECT_EQ(manager.scale("PCJOY0", 2), 1);
    // Cancelled: nothing changes.
    g_answers.push_back([](QDialog* dialog) {
        qobject_cast<QJoystickAxisConfigDialog*>(dialog)->resolutionSlider()->setValue(3);
        return int(QDialog::Rejected);
    });
    view.editAxis(2, 0);
    EXPECT_EQ(manager.resolution("PCJOY0", 2), 30);
}

TEST_F(JoystickConfigViewTest, TheHardwareButtonShowsOnlyWhenTheControlPanelProgramIsThere)
{
    struct Options : CmdLineInterface
    {
        QHash<QString, QVariant> parameters() const override { return values; }
        QVariant value(const QString& name, const QVariant& fallback = QVariant()) const override
        {
            return values.value(name, fallback);
        }
        QHash<QString, QVariant> values;
    } options;
    hux.cmdLineService = &options;
    options.values["joystick.controlPanel"] = "no-such-joystick-panel --flag";
    {
        QJoystickConfigView view(&hux, "JoystickConfigView", nullptr, nullptr, QContextData());
        EXPECT_TRUE(view.systemConfigButton()->isHidden());
        EXPECT_EQ(view.controlPanel(), QString());
    }
    options.values["joystick.controlPanel"] = "true --device \"/dev/input/js 0\"";
    QJoystickConfigView view(&hux, "JoystickConfigView", nullptr, nullptr, QContextData());
    EXPECT_FALSE(view.systemConfigButton()->isHidden());
    EXPECT_TRUE(view.controlPanel().endsWith("/true"));
    EXPECT_EQ(view.controlPanelArguments(), QStringList({ "--device", "/dev/input/js 0" }));
}

} // namespace

#include "qjoystickconfigview_test.moc"
