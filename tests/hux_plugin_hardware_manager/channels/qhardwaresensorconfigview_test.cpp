#include "channels/qhardwaresensorconfigview.h"

#include "hardwareguikit.h"

#include "interfaces/ifalarmsystemsensor.h"

#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <thread>

namespace {

const QString kSensor = QStringLiteral("sensor..live..0..hux..3");

class SensorPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kit.start(4);
        IfAlarmSystemSensor* raw = nullptr;
        ASSERT_TRUE(kit.objects.object(kSensor, &raw));
        sensor = QIfPtr<IfAlarmSystemSensor>::adopt(raw);
        IfAlarmSystemSensorService* service = nullptr;
        ASSERT_TRUE(sensor->queryInterface(IfAlarmSystemSensorService::IID, reinterpret_cast<void**>(&service)));
        this->service = QIfPtr<IfAlarmSystemSensorService>::adopt(service);
        // The sensor is no hardware channel here: its name and device queries fail with a box each.
        for (int i = 0; i < 2; ++i) {
            modals.then([](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box)
                    box->button(QMessageBox::Ok)->click();
                return box != nullptr;
            });
        }
    }
    static QStringList rows(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    HardwareGuiKit kit;
    ModalDriver modals;
    QIfPtr<IfAlarmSystemSensor> sensor;
    QIfPtr<IfAlarmSystemSensorService> service;
};

} // namespace

TEST_F(SensorPageTest, APropertyChangedOnAnotherThreadRefreshesTheListAndKeepsChanged)
{
    for (bool changed : { false, true }) {
        SCOPED_TRACE(changed);
        service->setProperty("temperature", 21.5);
        QWidget host;
        host.setProperty("changed", changed);
        QHardwareSensorConfigView page(&kit.hux, "HardwareSensorConfigView." + kSensor, nullptr, nullptr,
            QContextData(), &host);
        EXPECT_EQ(page.banner()->text(), "Sensor");
        // No zone: no zone row.
        EXPECT_TRUE(page.zoneLabel()->isHidden());
        EXPECT_TRUE(page.zoneButton()->isHidden());
        ASSERT_EQ(rows(page.propertyList()), QStringList({ sensor->propertyText("temperature") }));
        EXPECT_TRUE(rows(page.propertyList()).value(0).startsWith("Temperature: 21.5"));
        EXPECT_TRUE(rows(page.propertyList()).value(0).endsWith(QString::fromUtf8("°C")));

        const double value = changed ? 30.0 : 25.0;
        std::thread engine([&] { service->setProperty("temperature", value); });
        engine.join();
        ASSERT_TRUE(kit.until([&] { return rows(page.propertyList()).value(0).contains(QString::number(value)); }));
        EXPECT_EQ(host.property("changed").toBool(), changed);
        for (int i = 0; i < 2; ++i) {
            modals.then([](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box)
                    box->button(QMessageBox::Ok)->click();
                return box != nullptr;
            });
        }
    }
}

TEST_F(SensorPageTest, ASensorInAZoneShowsTheZoneRow)
{
    service->setZone(QStringLiteral("zone..live..0..hux..1"));
    QWidget host;
    QHardwareSensorConfigView page(&kit.hux, "HardwareSensorConfigView." + kSensor, nullptr, nullptr, QContextData(),
        &host);
    EXPECT_FALSE(page.zoneLabel()->isHidden());
    EXPECT_TRUE(rows(page.propertyList()).isEmpty());
}
