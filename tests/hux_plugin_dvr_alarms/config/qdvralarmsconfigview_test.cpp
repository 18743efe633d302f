// The alarms configuration page on the fake alarm engine, with the plugin's list and status-name
// views in the real view manager: the four causes read and bound, the snapshot folder loaded and
// saved ("/" on the wire, native on screen, only an empty text refused), and the page without its
// alarm object.

#include "config/qdvralarmsconfigview.h"

#include "config/qdvralarmmanagerview.h"
#include "config/qdvralarmstatusnamesview.h"
#include "configkit.h"
#include "qgenericviewfactory1.h"
#include "services/qviewmanager.h"
#include "widgets/qdvralarmcombobox.h"

#include <QtCore/QDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

using namespace ConfigKit;

namespace {

const char* const ComboNames[] = { "systemErrorComboBox", "inputActivatedComboBox", "zoneAlarmComboBox",
    "sensorAlarmComboBox" };

QDvrAlarmCause cause(int type, const char* source)
{
    QDvrAlarmCause c;
    c.eventType = type;
    c.sourceType = QLatin1String(source);
    return c;
}

class ConfigViewTest : public ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        views.addFactory("DvrAlarmManagerView", {}, {}, {},
            new QGenericViewFactory1<QDvrAlarmManagerView, QDvrAlarmManager*>(&hux, 0, manager.get()));
        views.addFactory("DvrAlarmStatusNamesView", {}, {}, {},
            new QGenericViewFactory1<QDvrAlarmStatusNamesView, QDvrAlarmManager*>(&hux, 0, manager.get()));
        hux.viewManager = &views;
    }
    void TearDown() override
    {
        hux.viewManager = nullptr;
        ConfigFixture::TearDown();
    }
    static QString viewName() { return QStringLiteral("DvrAlarmsConfigView.object.alarms..centralServer"); }
    QViewManager views;
};

} // namespace

TEST_F(ConfigViewTest, TheFourCausesAreReadAndBound)
{
    const QDvrAlarmCause causes[] = { cause(2, ""), cause(40, "input"), cause(203, "zone"), cause(232, "sensor") };
    engine->setBinding(causes[0], "a1");
    engine->setBinding(causes[2], "a2");
    QDvrAlarmsConfigView view(&hux, viewName(), nullptr, nullptr, {});
    EXPECT_EQ(view.objectName(), QStringLiteral("QDvrAlarmsConfigView"));
    const QString shown[] = { "Fire", "No alarm", "Quiet", "No alarm" };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(ComboNames[i]);
        auto* combo = child<QDvrAlarmComboBox>(&view, ComboNames[i]);
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->cause().eventType, causes[i].eventType);
        EXPECT_EQ(combo->cause().sourceType, causes[i].sourceType);
        EXPECT_EQ(combo->cause().dvrId, QString());
        EXPECT_EQ(combo->cause().sourceNumber, -1);
        EXPECT_EQ(combo->currentText(), shown[i]);
    }
    EXPECT_EQ(engine->counts().get, 4);

    // The combo box sends a shown binding again (its own rule); the operator's choice follows.
    const int resent = engine->setActions().size();
    EXPECT_EQ(resent, 2);
    auto* input = child<QDvrAlarmComboBox>(&view, "inputActivatedComboBox");
    input->setCurrentIndex(input->findData(QStringLiteral("a1")));
    ASSERT_EQ(engine->setActions().size(), resent + 1);
    EXPECT_EQ(engine->setActions().last().alarmId, QStringLiteral("a1"));
    EXPECT_EQ(engine->setActions().last().cause.eventType, 40);
    EXPECT_EQ(engine->setActions().last().cause.sourceType, QStringLiteral("input"));
    EXPECT_EQ(engine->setActions().last().cause.sourceNumber, -1);
    EXPECT_EQ(engine->binding(causes[1]), QStringLiteral("a1"));

    // The page: its tabs, the embedded list and the status names, the description.
    auto* tabs = child<QTabWidget>(&view, "tabWidget");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(0) + "|" + tabs->tabText(1) + "|" + tabs->tabText(2),
        QStringLiteral("Alarms|Defined alarm list|Alarm status names"));
    EXPECT_TRUE(tabs->widget(1)->findChild<QDvrAlarmManagerView*>());
    EXPECT_TRUE(tabs->widget(2)->findChild<QDvrAlarmStatusNamesView*>());
    EXPECT_TRUE(child<QLabel>(&view, "descLabel")->text().contains("Invoke alarm"));
}

TEST_F(ConfigViewTest, TheSnapshotPathGoesWithSlashesAndOnlyAnEmptyTextIsRefused)
{
    QDvrAlarmsConfigView first(&hux, viewName(), nullptr, nullptr, {});
    ASSERT_TRUE(first.proxy());
    auto* edit = child<QLineEdit>(&first, "snapshotPathLineEdit");
    auto* save = child<QToolButton>(&first, "saveSnapshotPathButton");
    EXPECT_EQ(edit->text(), QString()) << "nothing stored yet";

    const struct
    {
        const char* what;
        QString typed;
        QString sent;
    } cases[] = {
        { "backslashes", "D:\\alarm\\snaps", "D:/alarm/snaps" },
        { "slashes", "/var/snaps", "/var/snaps" },
        { "blanks", "   ", "   " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit->setText(c.typed);
        save->click();
        EXPECT_EQ(engine->snapshotPath(), c.sent);
        EXPECT_EQ(edit->text(), c.typed) << "the text stays as typed";
        QDvrAlarmsConfigView again(&hux, viewName(), nullptr, nullptr, {});
        EXPECT_EQ(child<QLineEdit>(&again, "snapshotPathLineEdit")->text(), QDir::toNativeSeparators(c.sent));
    }

    const int sets = engine->calls("DvrAlarmSetSnapshotPath");
    edit->clear();
    save->click();
    EXPECT_EQ(hooks.boxes, QStringList { "Warning!|Cannot set empty path!" });
    EXPECT_EQ(engine->calls("DvrAlarmSetSnapshotPath"), sets);
}

TEST_F(ConfigViewTest, WithoutItsAlarmObjectThePageStillWorks)
{
    for (const QString& name : { QStringLiteral("DvrAlarmsConfigView"), QStringLiteral("DvrAlarmsConfigView.nothing") }) {
        SCOPED_TRACE(name.toStdString());
        const int gets = engine->calls("DvrAlarmGetSnapshotPath");
        QDvrAlarmsConfigView view(&hux, name, nullptr, nullptr, {});
        EXPECT_FALSE(view.proxy());
        EXPECT_EQ(engine->calls("DvrAlarmGetSnapshotPath"), gets);
        child<QLineEdit>(&view, "snapshotPathLineEdit")->setText("/x");
        child<QToolButton>(&view, "saveSnapshotPathButton")->click();
        EXPECT_EQ(engine->calls("DvrAlarmSetSnapshotPath"), 0);
        // The combo boxes find the alarm object themselves.
        EXPECT_TRUE(child<QDvrAlarmComboBox>(&view, "systemErrorComboBox")->isEnabled());
        EXPECT_TRUE(view.findChild<QDvrAlarmManagerView*>());
    }
    EXPECT_EQ(QDvrAlarmsConfigView::objectNameOf("DvrAlarmsConfigView"), QString());
    EXPECT_EQ(QDvrAlarmsConfigView::objectNameOf("A.object.alarms..x"), QStringLiteral("object.alarms..x"));
}
