#include "editors/qvcazoneeditdialog.h"

#include "assertcapture.h"
#include "zoneeditkit.h"

#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <limits>
#include <set>

using namespace zoneedit;

namespace {

using Row = QVcaZoneEditDialog;

class ZoneEditor : public ::testing::Test
{
protected:
    void SetUp() override { d.show(); }
    QCheckBox* detect() { return d.findChild<QCheckBox*>(QStringLiteral("detectCheckBox")); }
    QComboBox* colours() { return d.findChild<QComboBox*>(QStringLiteral("colorComboBox")); }
    QComboBox* classes() { return d.findChild<QComboBox*>(QStringLiteral("classComboBox")); }
    QToolButton* button(const char* name) { return d.findChild<QToolButton*>(QString::fromLatin1(name)); }
    // Loads, collects and hands back the rules.
    QList<QVcaUdpRule> roundTrip(const QVcaUdpZone& z, const QList<QVcaUdpRule>& rules)
    {
        d.setZone(z, rules, {});
        d.collectEdits();
        return d.rules();
    }
    QVcaZoneEditDialog d;
};

TEST_F(ZoneEditor, FormRowsAndANewZone)
{
    EXPECT_EQ(d.objectName(), QStringLiteral("QVcaZoneEditDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit VCA Zone"));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.zoneId(), -1);
    EXPECT_TRUE(d.zone().detect);
    EXPECT_TRUE(d.zone().polygon);
    EXPECT_TRUE(d.objectPanel()->isHidden());
    EXPECT_TRUE(detect()->isChecked());
    const QStringList texts = { "Presence", "Enter", "Exit", "Appear", "Disappear", "Stopped", "Dwell",
        "Direction filter", "Speed filter", "Tailgating", "Counting line", "Abandoned/removed object",
        "Smoke", "Fire", "Color filter" };
    const int types[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 0, 15, 17, 18, 16 };
    ASSERT_EQ(d.rulesTree()->topLevelItemCount(), 15);
    const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
        | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    for (int r = 0; r < 15; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(row(d, r)->text(0), texts[r]);
        EXPECT_EQ(row(d, r)->data(0, Qt::UserRole).toInt(), types[r]);
        EXPECT_FALSE(row(d, r)->toolTip(0).isEmpty());
        if (r == Row::CountingLineRow) {
            EXPECT_FALSE(row(d, r)->flags() & Qt::ItemIsEditable);
            EXPECT_FALSE(row(d, r)->data(0, Qt::CheckStateRole).isValid()) << "no check box of its own";
        } else {
            EXPECT_EQ(row(d, r)->flags(), editable);
            EXPECT_EQ(row(d, r)->checkState(0), Qt::Unchecked);
        }
    }
    EXPECT_EQ(child(d, Row::StoppedRow, 0)->text(1), QStringLiteral("5"));
    EXPECT_EQ(child(d, Row::DirectionRow, 1)->text(1), QStringLiteral("180"));
    EXPECT_EQ(child(d, Row::SpeedRow, 1)->text(1), QStringLiteral("70"));
    EXPECT_EQ(child(d, Row::CountingLineRow, Row::WidthChild)->text(1), QStringLiteral("6.10"));
    EXPECT_EQ(child(d, Row::CountingLineRow, Row::WidthChild)->toolTip(1),
        QStringLiteral("Percent of image width"));
    EXPECT_FALSE(child(d, Row::CountingLineRow, Row::ShadowChild)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(child(d, Row::StoppedRow, 0)->data(0, Qt::CheckStateRole).isValid());
}

TEST_F(ZoneEditor, ZonesAndLinesShowTheirOwnRows)
{
    struct Case
    {
        const char* name;
        bool polygon;
        std::set<int> hidden;
    };
    const Case cases[] = {
        { "zone: all but the counting line", true, { Row::CountingLineRow } },
        { "line: 0 to 4, 7 to 10 and 14", false, { 5, 6, 11, 12, 13 } },
        { "zone again", true, { Row::CountingLineRow } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.setZone(zone(1, c.polygon), {}, {});
        for (int r = 0; r < 15; ++r)
            EXPECT_EQ(row(d, r)->isHidden(), c.hidden.count(r) == 1) << r;
        EXPECT_EQ(detect()->isHidden(), !c.polygon);
    }
}

TEST_F(ZoneEditor, OddRecordsAreLoggedAndLoaded)
{
    QAssertCapture asserts;
    d.setZone(zone(1, false, QStringLiteral("L"), false), { rule(1, 2, QStringLiteral("other's")) }, {});
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_zone.detect)")));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(rule.zoneId == zone.id)")));
    EXPECT_EQ(row(d, Row::PresenceRow)->checkState(0), Qt::Checked);
    EXPECT_EQ(row(d, Row::PresenceRow)->text(1), QStringLiteral("other's"));
}

TEST_F(ZoneEditor, RuleParametersAreStoredAndLoadedBack)
{
    struct Case
    {
        const char* name;
        QVcaUdpRule stored;
        int row;
        QStringList shown; // the parameter texts after loading
        QVcaUdpRule collected; // what collectEdits gives back
    };
    auto r = [](int type, auto set) {
        QVcaUdpRule x = rule(type, 5, QStringLiteral("ev"));
        set(x.dataEx);
        return x;
    };
    const Case cases[] = {
        { "direction 0 / 180", r(8, [](QVcaUdpRuleData& e) { e.dirStartAngle = 0, e.dirFinishAngle = 1800; }),
            Row::DirectionRow, { "0", "180" },
            r(8, [](QVcaUdpRuleData& e) { e.dirStartAngle = 0, e.dirFinishAngle = 1800; }) },
        { "direction -180 / 359 as stored",
            r(8, [](QVcaUdpRuleData& e) { e.dirStartAngle = -2690, e.dirFinishAngle = 890; }),
            Row::DirectionRow, { "180", "358" },
            r(8, [](QVcaUdpRuleData& e) { e.dirStartAngle = -2690, e.dirFinishAngle = 890; }) },
        { "threshold 127 is 50 %",
            r(16, [](QVcaUdpRuleData& e) { e.colorIndex = 7, e.colorThreshold = 127; }), Row::ColorFilterRow,
            { "Magenta", "50" },
            r(16, [](QVcaUdpRuleData& e) { e.colorIndex = 7, e.colorThreshold = 127; }) },
        { "threshold 254 is 100 %",
            r(16, [](QVcaUdpRuleData& e) { e.colorIndex = 0, e.colorThreshold = 254; }), Row::ColorFilterRow,
            { "Black", "100" }, r(16, [](QVcaUdpRuleData& e) { e.colorIndex = 0, e.colorThreshold = 254; }) },
        { "a colour index out of range",
            r(16, [](QVcaUdpRuleData& e) { e.colorIndex = 10, e.colorThreshold = 3; }), Row::ColorFilterRow,
            { "", "1" }, r(16, [](QVcaUdpRuleData& e) { e.colorIndex = -1, e.colorThreshold = 3; }) },
        { "speed bounds", r(9, [](QVcaUdpRuleData& e) { e.minSpeed = 5, e.maxSpeed = 80, e.minArea = 9; }),
            Row::SpeedRow, { "5", "80" }, r(9, [](QVcaUdpRuleData& e) { e.minSpeed = 5, e.maxSpeed = 80; }) },
        { "stopped time", r(6, [](QVcaUdpRuleData& e) { e.timeThreshold = 12, e.dirStartAngle = 4; }),
            Row::StoppedRow, { "12" }, r(6, [](QVcaUdpRuleData& e) { e.timeThreshold = 12; }) },
        { "abandoned 12 comes back as 15", r(12, [](QVcaUdpRuleData& e) { e.timeThreshold = 30; }),
            Row::AbandonedRow, { "30" }, r(15, [](QVcaUdpRuleData& e) { e.timeThreshold = 30; }) },
        { "fire", r(18, [](QVcaUdpRuleData& e) { e.timeThreshold = 7; }), Row::FireRow, { "7" },
            r(18, [](QVcaUdpRuleData& e) { e.timeThreshold = 7; }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QVcaUdpRule> back = roundTrip(zone(5, true), { c.stored });
        EXPECT_EQ(row(d, c.row)->checkState(0), Qt::Checked);
        EXPECT_EQ(row(d, c.row)->text(1), QStringLiteral("ev"));
        for (int i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(child(d, c.row, i)->text(1), c.shown[i]) << i;
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(json(back[0]), json(c.collected));
    }
}

TEST_F(ZoneEditor, CountingLineWidthAndShadow)
{
    auto counter = [](int type, int width, int shadow, const char* name) {
        QVcaUdpRule x = rule(type, 3, QString::fromLatin1(name));
        x.dataEx.objCalibWidth = width;
        x.dataEx.shadowFilterEnabled = shadow;
        return x;
    };
    QTreeWidgetItem* width = child(d, Row::CountingLineRow, Row::WidthChild);
    QTreeWidgetItem* shadow = child(d, Row::CountingLineRow, Row::ShadowChild);

    // Width 6 is stored as 600 and shown as "6"; either counter's setting wins.
    QList<QVcaUdpRule> back
        = roundTrip(zone(3, false), { counter(13, 600, 0, "in"), counter(14, 0, 1, "out") });
    EXPECT_TRUE(row(d, Row::CountingLineRow)->isExpanded());
    EXPECT_EQ(width->checkState(0), Qt::Checked);
    EXPECT_EQ(width->text(1), QStringLiteral("6"));
    EXPECT_EQ(shadow->checkState(0), Qt::Checked);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(json(back[0]), json(counter(13, 600, 1, "in")));
    EXPECT_EQ(json(back[1]), json(counter(14, 600, 1, "out")));

    // Without a width: unchecked and empty, stored as 0.
    back = roundTrip(zone(3, false), { counter(14, 0, 0, "out") });
    EXPECT_EQ(width->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(width->text(1).isEmpty());
    EXPECT_EQ(child(d, Row::CountingLineRow, Row::DirectionAChild)->checkState(0), Qt::Unchecked);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(json(back[0]), json(counter(14, 0, 0, "out")));

    // A width typed as 6 is stored as 600; the counters follow the other rows at their place.
    check(width);
    width->setText(1, QStringLiteral("6"));
    check(row(d, Row::PresenceRow));
    check(row(d, Row::ColorFilterRow));
    d.collectEdits();
    QList<int> types;
    for (const QVcaUdpRule& x : d.rules())
        types << x.type;
    EXPECT_EQ(types, (QList<int> { 1, 14, 16 }));
    EXPECT_EQ(d.rules()[1].dataEx.objCalibWidth, 600);
}

TEST_F(ZoneEditor, CheckingARuleNamesItsEventAndUncheckingClearsIt)
{
    d.setZone(zone(1, true, QStringLiteral("Door")), {}, {});
    QTreeWidgetItem* enter = row(d, Row::EnterRow);
    d.rulesTree()->setCurrentItem(enter);
    check(enter);
    EXPECT_EQ(enter->text(1), QStringLiteral("Door - Enter"));
    EXPECT_TRUE(enter->isExpanded());
    const QList<QLineEdit*> editors = d.rulesTree()->viewport()->findChildren<QLineEdit*>();
    ASSERT_EQ(editors.size(), 1) << "the name's editor is open";
    EXPECT_EQ(editors[0]->text(), QStringLiteral("Door - Enter"));
    EXPECT_TRUE(d.objectPanel()->isHidden()) << "no classes";
    check(enter, false);
    EXPECT_TRUE(enter->text(1).isEmpty());

    // The name field as it is now, and the other templates.
    d.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Gate"));
    check(child(d, Row::CountingLineRow, Row::DirectionBChild));
    EXPECT_EQ(
        child(d, Row::CountingLineRow, Row::DirectionBChild)->text(1), QStringLiteral("Gate - Counter B"));
    check(child(d, Row::CountingLineRow, Row::WidthChild));
    EXPECT_EQ(child(d, Row::CountingLineRow, Row::WidthChild)->text(1), QStringLiteral("6"))
        << "no name for a setting";
    check(child(d, Row::CountingLineRow, Row::WidthChild), false);
    EXPECT_TRUE(child(d, Row::CountingLineRow, Row::WidthChild)->text(1).isEmpty());
    const std::pair<int, const char*> names[] = { { 10, "Z - Area" }, { 12, "Z - Abandoned/removed object" },
        { 15, "Z - Abandoned/removed object" }, { 16, "Z - Color filter" }, { 19, "" }, { 0, "" } };
    for (const auto& n : names)
        EXPECT_EQ(QVcaZoneEditDialog::defaultEventName(n.first, QStringLiteral("Z")),
            QString::fromLatin1(n.second));
}

TEST_F(ZoneEditor, DetectionOffHidesTheRulesAndStoresNone)
{
    d.setZone(zone(1, true), { rule(1, 1, QStringLiteral("p")) }, { vcaClass(1, QStringLiteral("Person")) });
    d.rulesTree()->setCurrentItem(row(d, Row::PresenceRow));
    EXPECT_FALSE(d.objectPanel()->isHidden());
    detect()->setChecked(false);
    EXPECT_TRUE(d.rulesTree()->isHidden());
    EXPECT_TRUE(d.objectPanel()->isHidden());
    d.collectEdits();
    EXPECT_TRUE(d.rules().isEmpty());
    EXPECT_FALSE(d.zone().detect);
    detect()->setChecked(true);
    EXPECT_FALSE(d.rulesTree()->isHidden());
}

TEST_F(ZoneEditor, ObjectFiltersKeepOneEntryPerClass)
{
    QVcaUdpRule presence = rule(1, 1, QStringLiteral("p"));
    QVcaUdpTrackingObject car;
    car.id = 2;
    car.exclude = false;
    QVcaUdpTrackingObject carExcluded = car;
    carExcluded.exclude = true;
    presence.trackingObjects << car << carExcluded; // the later entry of an id wins
    d.setZone(zone(1, true), { presence, rule(2, 1, QStringLiteral("e")) },
        { vcaClass(1, QStringLiteral("Person")), vcaClass(2, QStringLiteral("Car")) });
    EXPECT_EQ(classes()->count(), 2);
    EXPECT_EQ(classes()->itemData(1).toInt(), 2);

    d.rulesTree()->setCurrentItem(row(d, Row::PresenceRow));
    ASSERT_FALSE(d.objectPanel()->isHidden());
    ASSERT_EQ(d.objectsTree()->topLevelItemCount(), 1);
    EXPECT_EQ(d.objectsTree()->topLevelItem(0)->text(0), QStringLiteral("Car"));
    EXPECT_EQ(d.objectsTree()->topLevelItem(0)->text(1), QStringLiteral("Exclude"));

    classes()->setCurrentIndex(0);
    button("addObjButton")->click();
    button("addObjButton")->click();
    ASSERT_EQ(d.objectsTree()->topLevelItemCount(), 2) << "Person once";
    QTreeWidgetItem* person = d.objectsTree()->topLevelItem(1);
    EXPECT_EQ(person->text(1), QStringLiteral("Include"));
    person->setText(1, QStringLiteral("Exclude"));

    // Another rule and back: the choice is kept.
    d.rulesTree()->setCurrentItem(row(d, Row::EnterRow));
    EXPECT_EQ(d.objectsTree()->topLevelItemCount(), 0);
    d.rulesTree()->setCurrentItem(row(d, Row::PresenceRow));
    ASSERT_EQ(d.objectsTree()->topLevelItemCount(), 2);
    EXPECT_EQ(d.objectsTree()->topLevelItem(0)->text(0), QStringLiteral("Person")) << "class-list order";
    EXPECT_EQ(d.objectsTree()->topLevelItem(0)->text(1), QStringLiteral("Exclude"));

    // Remove Car; a child row or an unchecked row hides the panel.
    d.objectsTree()->setCurrentItem(d.objectsTree()->topLevelItem(1));
    button("removeObjButton")->click();
    d.collectEdits();
    ASSERT_EQ(d.rules().size(), 2);
    ASSERT_EQ(d.rules()[0].trackingObjects.size(), 1);
    EXPECT_EQ(d.rules()[0].trackingObjects[0].id, 1);
    EXPECT_TRUE(d.rules()[0].trackingObjects[0].exclude);
    EXPECT_TRUE(d.rules()[1].trackingObjects.isEmpty());
    d.rulesTree()->setCurrentItem(row(d, Row::ExitRow));
    EXPECT_TRUE(d.objectPanel()->isHidden());
    d.rulesTree()->setCurrentItem(child(d, Row::StoppedRow, 0));
    EXPECT_TRUE(d.objectPanel()->isHidden());
    button("addObjButton")->click(); // nothing without a top-level row
    EXPECT_EQ(d.objectsTree()->topLevelItemCount(), 0);

    // The whole editor disabled: the panel stays hidden.
    d.setEnabled(false);
    d.rulesTree()->setCurrentItem(row(d, Row::PresenceRow));
    EXPECT_TRUE(d.objectPanel()->isHidden());
}

TEST_F(ZoneEditor, DisabledRowsProduceNoRule)
{
    QVcaUdpRule counterA = rule(13, 1, QStringLiteral("a"));
    counterA.dataEx.objCalibWidth = 700;
    struct Case
    {
        const char* name;
        bool polygon;
        QVcaUdpRule loaded;
        void (QVcaZoneEditDialog::*slot)(bool);
        QList<int> rows;
    };
    const Case cases[] = {
        { "smoke and fire", true, rule(17, 1, QStringLiteral("s")), &QVcaZoneEditDialog::setSmokeFireEnabled,
            { Row::SmokeRow, Row::FireRow } },
        { "abandoned object", true, rule(15, 1, QStringLiteral("o")),
            &QVcaZoneEditDialog::setAbandonedObjectEnabled, { Row::AbandonedRow } },
        { "colour filter", true, rule(16, 1, QStringLiteral("c")), &QVcaZoneEditDialog::setColorFilterEnabled,
            { Row::ColorFilterRow } },
        { "counting line", false, counterA, &QVcaZoneEditDialog::setCountingLineEnabled,
            { Row::CountingLineRow } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.setZone(zone(1, c.polygon), { c.loaded, rule(1, 1, QStringLiteral("p")) }, {});
        (d.*c.slot)(false);
        for (int r : c.rows) {
            EXPECT_EQ(row(d, r)->flags(), Qt::NoItemFlags);
            EXPECT_FALSE(row(d, r)->isExpanded());
            EXPECT_TRUE(row(d, r)->text(1).isEmpty());
            for (int i = 0; i < row(d, r)->childCount() && r == Row::CountingLineRow; ++i) {
                EXPECT_NE(row(d, r)->child(i)->checkState(0), Qt::Checked);
                EXPECT_TRUE(row(d, r)->child(i)->text(1).isEmpty()) << "the width too";
            }
        }
        d.collectEdits();
        ASSERT_EQ(d.rules().size(), 1);
        EXPECT_EQ(d.rules()[0].type, 1);
        (d.*c.slot)(true);
        for (int r : c.rows)
            EXPECT_EQ(row(d, r)->flags(),
                Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    }
}

TEST_F(ZoneEditor, RuleTypesWithoutARowLoadAndAreNotHandedBack)
{
    QAssertCapture asserts;
    QList<QVcaUdpRule> rules;
    for (int type : { 10, 0, 19, -7, 1000, std::numeric_limits<int>::min() })
        rules << rule(type, 1, QStringLiteral("x"));
    rules << rule(1, 1, QStringLiteral("p"));
    const QList<QVcaUdpRule> back = roundTrip(zone(1, true), rules);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].type, 1);
    EXPECT_EQ(back[0].name, QStringLiteral("p"));
    EXPECT_EQ(back[0].zoneId, 1);
    EXPECT_EQ(back[0].id, 0);
    EXPECT_TRUE(asserts.texts().isEmpty());
}

TEST_F(ZoneEditor, ColourNameAndDetectionAreCollected)
{
    colours()->setCurrentIndex(3); // gray
    QVcaUdpZone z = zone(8, true, QStringLiteral("Yard"));
    z.color.r = 1, z.color.g = 2, z.color.b = 3; // not in the palette: the selection stays
    QVcaUdpPoint p;
    p.x = 10;
    z.points << p;
    d.setZone(z, {}, {});
    EXPECT_EQ(colours()->currentIndex(), 3);
    d.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Yard 2"));
    d.collectEdits();
    EXPECT_EQ(d.zone().name, QStringLiteral("Yard 2"));
    EXPECT_EQ(d.zone().color.r, 160);
    EXPECT_EQ(d.zone().color.g, 160);
    EXPECT_EQ(d.zone().color.b, 164);
    EXPECT_EQ(d.zone().points.size(), 1) << "points, id and kind unchanged";
    EXPECT_EQ(d.zoneId(), 8);

    z.color.r = 0, z.color.g = 0, z.color.b = 255;
    d.setZone(z, {}, {});
    EXPECT_EQ(colours()->currentIndex(), 1) << "blue";
    z.color.r = 999;
    d.setZone(z, {}, {});
    EXPECT_EQ(colours()->currentIndex(), 1);
}

TEST_F(ZoneEditor, OkCollectsCancelDoesNotAndEmbeddedHasNoButtons)
{
    d.setZone(zone(1, true), {}, {});
    check(row(d, Row::PresenceRow));
    auto* box = d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    box->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(d.rules().isEmpty());
    d.show();
    box->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(d.rules().size(), 1);
    EXPECT_EQ(d.rules()[0].name, QStringLiteral("Door - Presence"));

    d.setEmbedded();
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(d.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
}

} // namespace
