#include "editors/qvcazoneadddialog.h"
#include "editors/qvcazonepalette.h"
#include "qvcaudpchannelcontroller.h"

#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

QComboBox* colours(QDialog& d) { return d.findChild<QComboBox*>(QStringLiteral("colorComboBox")); }

void press(QDialog& d, QDialogButtonBox::StandardButton which)
{
    d.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which)->click();
}

TEST(VcaZoneAddDialog, FormAndPalette)
{
    QVcaZoneAddDialog d(QStringLiteral("Zone 1"));
    EXPECT_EQ(d.objectName(), QStringLiteral("QVcaZoneAddDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Add VCA Zone"));
    EXPECT_EQ(d.size(), QSize(259, 136));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->text(), QStringLiteral("Zone 1"));
    QComboBox* combo = colours(d);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->maximumWidth(), 120);
    EXPECT_EQ(combo->iconSize(), QSize(100, 20));
    const QList<QColor> palette = zonePaletteColours();
    const QList<Qt::GlobalColor> order = { Qt::green, Qt::blue, Qt::yellow, Qt::gray, Qt::cyan, Qt::magenta,
        Qt::red, Qt::darkGreen, Qt::darkBlue, Qt::darkYellow, Qt::darkGray, Qt::darkCyan, Qt::darkMagenta,
        Qt::darkRed, Qt::white, Qt::black };
    ASSERT_EQ(combo->count(), 16);
    ASSERT_EQ(palette.size(), 16);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(palette[i], QColor(order[i]));
        EXPECT_EQ(combo->itemData(i, Qt::UserRole).value<QColor>(), QColor(order[i]));
        EXPECT_EQ(combo->itemData(i, Qt::UserRole).value<QColor>().alpha(), 255);
        EXPECT_TRUE(combo->itemText(i).isEmpty());
        const QImage swatch = combo->itemIcon(i).pixmap(100, 20).toImage();
        EXPECT_EQ(swatch.pixelColor(50, 10), QColor(order[i]));
    }
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST(VcaZoneAddDialog, AcceptGivesTheNameAndTheColourAtAlpha128)
{
    struct Case
    {
        const char* name;
        QString proposed;
        QString typed; // null: untouched
        int entry; // -1: untouched
        QString expectedName;
        QColor expectedColour;
    };
    const Case cases[] = {
        { "untouched", QStringLiteral("Zone 3"), QString(), -1, QStringLiteral("Zone 3"),
            QColor(0, 255, 0, 128) },
        { "an empty name is kept", QStringLiteral("Zone 3"), QStringLiteral(""), -1, QString(),
            QColor(0, 255, 0, 128) },
        { "red", QStringLiteral("Line 2"), QStringLiteral("Gate"), 6, QStringLiteral("Gate"),
            QColor(255, 0, 0, 128) },
        { "black, the last", QStringLiteral("x"), QString(), 15, QStringLiteral("x"), QColor(0, 0, 0, 128) },
        { "white", QStringLiteral("x"), QString(), 14, QStringLiteral("x"), QColor(255, 255, 255, 128) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVcaZoneAddDialog d(c.proposed);
        EXPECT_FALSE(d.color().isValid());
        d.show();
        if (!c.typed.isNull())
            d.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(c.typed);
        if (c.entry >= 0)
            colours(d)->setCurrentIndex(c.entry);
        press(d, QDialogButtonBox::Ok);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.name(), c.expectedName);
        EXPECT_EQ(d.color(), c.expectedColour);
        EXPECT_EQ(d.color().alpha(), 128);
    }
}

TEST(VcaZoneAddDialog, CancelLeavesNameAndColourEmpty)
{
    QVcaZoneAddDialog d(QStringLiteral("Zone 1"));
    d.show();
    colours(d)->setCurrentIndex(4);
    press(d, QDialogButtonBox::Cancel);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(d.name().isEmpty());
    EXPECT_FALSE(d.color().isValid());
}

TEST(VcaZoneAddDialog, ANewZoneIsADetectingAreaWithoutId)
{
    const QVcaUdpZone zone = newVcaUdpZone();
    EXPECT_EQ(zone.id, -1);
    EXPECT_TRUE(zone.detect);
    EXPECT_TRUE(zone.polygon);
    EXPECT_TRUE(zone.name.isEmpty());
    EXPECT_TRUE(zone.points.isEmpty());
    EXPECT_EQ(zone.color.r + zone.color.g + zone.color.b, 0);
    // The record itself keeps the family's defaults.
    EXPECT_EQ(QVcaUdpZone().id, 0);
    EXPECT_FALSE(QVcaUdpZone().detect);
}

} // namespace
