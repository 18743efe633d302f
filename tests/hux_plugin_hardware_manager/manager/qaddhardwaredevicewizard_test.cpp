#include "manager/qaddhardwaredevicewizard.h"

#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QVBoxLayout>

namespace {

QHardwareCategoryInfo category(const QString& id, const QString& itemName)
{
    QHardwareCategoryInfo c;
    c.id = id;
    c.itemName = itemName;
    return c;
}

QHardwareTypeInfo type(const QString& id, const QString& categoryId, const QString& addView)
{
    QHardwareTypeInfo t;
    t.id = id;
    t.itemName = id + " camera";
    t.categoryId = categoryId;
    t.addView = addView;
    return t;
}

QStringList texts(QButtonGroup* group)
{
    QStringList out;
    for (QAbstractButton* b : group->buttons())
        out << b->text() + (b->isChecked() ? "*" : "");
    return out;
}

const QList<QHardwareCategoryInfo> kCategories { category("NetworkCamera", "network camera"),
    category("SerialPort", "serial port"), category("IoBoard", "i/o board") };
const QList<QHardwareTypeInfo> kTypes { type("rtsp", "NetworkCamera", "RtspAdd"), type("onvif", "NetworkCamera", "OnvifAdd"),
    type("com", "SerialPort", "SerialAdd"), type("fixed", "IoBoard", "") };

} // namespace

TEST(AddHardwareDeviceWizardTest, OnlyCategoriesWithAnAddViewAreOfferedUpperCased)
{
    QAddHardwareDeviceWizard wizard(kCategories, kTypes);
    EXPECT_EQ(wizard.windowTitle(), "Add a new device ");
    EXPECT_EQ(texts(wizard.categoryGroup()), QStringList({ "NETWORK CAMERA", "SERIAL PORT" }));
    // Nothing chosen: Next does nothing.
    wizard.show();
    wizard.next();
    EXPECT_EQ(wizard.currentId(), 0);
}

TEST(AddHardwareDeviceWizardTest, BackAndForthReplacesTheTypeButtons)
{
    QAddHardwareDeviceWizard wizard(kCategories, kTypes);
    wizard.show();
    wizard.categoryGroup()->buttons()[0]->setChecked(true);
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 1);
    // Item names keep their case on the type page; two types: none preselected, Finish refused.
    EXPECT_EQ(texts(wizard.typeGroup()), QStringList({ "rtsp camera", "onvif camera" }));
    EXPECT_TRUE(wizard.selectedTypeId().isEmpty());
    wizard.back();
    wizard.categoryGroup()->buttons()[1]->setChecked(true);
    wizard.next();
    // One type: preselected; no stacked stretches, no buttons of the first visit.
    EXPECT_EQ(texts(wizard.typeGroup()), QStringList({ "com camera*" }));
    EXPECT_EQ(wizard.typeColumn()->count(), 2);
    EXPECT_EQ(wizard.selectedTypeId(), "com");
    EXPECT_EQ(wizard.selectedCategoryId(), "SerialPort");
}

TEST(AddHardwareDeviceWizardTest, ASingleCategoryStartsChosen)
{
    QAddHardwareDeviceWizard wizard(kCategories, { kTypes[2] });
    EXPECT_EQ(texts(wizard.categoryGroup()), QStringList({ "SERIAL PORT*" }));
    QAddHardwareDeviceWizard none(kCategories, { kTypes[3] });
    EXPECT_TRUE(none.categoryGroup()->buttons().isEmpty());
}

TEST(AddHardwareDeviceWizardTest, LongTypeNamesWidenTheColumnAndTheWizard)
{
    QHardwareTypeInfo longName = type("onvif", "NetworkCamera", "OnvifAdd");
    longName.itemName
        = QStringLiteral("ONVIF compliant camera (recommended for every camera that speaks it)");
    QAddHardwareDeviceWizard wizard(kCategories, { kTypes[0], longName });
    wizard.show();
    const int before = wizard.width();
    EXPECT_EQ(wizard.categoryGroup()->buttons().first()->parentWidget()->width(), 241) << "the names fit";
    wizard.next();
    ASSERT_EQ(wizard.currentId(), 1);
    QWidget* area = wizard.typeColumn()->parentWidget();
    for (QAbstractButton* b : wizard.typeGroup()->buttons())
        EXPECT_GE(area->width(), b->sizeHint().width()) << qPrintable(b->text());
    EXPECT_GT(area->width(), 241);
    EXPECT_EQ(area->height(), 151);
    EXPECT_GT(wizard.width(), before);
    EXPECT_GE(wizard.width(), 407 + area->width() - 241);
    // Short type names keep the column's own width.
    wizard.back();
    wizard.categoryGroup()->buttons()[0]->setChecked(true);
    QAddHardwareDeviceWizard plain(kCategories, kTypes);
    plain.show();
    plain.categoryGroup()->buttons()[0]->setChecked(true);
    plain.next();
    ASSERT_EQ(plain.currentId(), 1);
    EXPECT_EQ(plain.typeColumn()->parentWidget()->width(), 241);
}
