#pragma once

// The Modbus views' tests: the plugin initialised on the hardware GUI kit, the hardware family
// registered as the hardware manager plugin does, and the fake I/O module service bound under the
// object the views work on.

#include "fakeiomoduledevice.h"
#include "hardwareguikit.h"
#include "qhuxpluginhardwaremodbus.h"

#include <gtest/gtest.h>

#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

class ModbusViewTest : public ::testing::Test
{
protected:
    static constexpr const char* Object = "object.hardware..srv1";

    void SetUp() override
    {
        registerHardwareManagerMessages(kit.app.ioManager());
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        ASSERT_TRUE(device.bind(&kit.objects, QString::fromLatin1(Object)));
    }
    QString view(const char* name) const { return QString::fromLatin1(name) + "." + Object; }
    template <class F> auto locked(F read)
    {
        std::lock_guard<std::mutex> lock(device.mutex());
        return read();
    }
    static QModbusHwModel model(const char* manufacturer, const char* name, bool tcp, bool rtu, int coils = 0)
    {
        QModbusHwModel m;
        m.manufacturer = manufacturer;
        m.model = name;
        m.tcpSupported = tcp;
        m.rtuSupported = rtu;
        if (coils > 0)
            m.addressTable.coils = { { 0, coils } };
        return m;
    }
    void answerBox(QMessageBox::StandardButton button, QString* seen = nullptr)
    {
        modals.then([=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box) {
                if (seen)
                    *seen = box->windowTitle() + "|" + box->text();
                box->button(button)->click();
            }
            return box != nullptr;
        });
    }

    HardwareGuiKit kit;
    ModalDriver modals;
    QHuxPluginHardwareModbus plugin;
    FakeIoModuleDevice device { &kit.main };
};
