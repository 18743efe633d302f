#pragma once

// The serial views' tests: the plugin initialised on the hardware GUI kit and one fake serial
// device bound under the object the views work on.

#include "fakeserialdevice.h"
#include "hardwareguikit.h"
#include "qhuxpluginserial.h"

#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

class SerialViewTest : public ::testing::Test
{
protected:
    static constexpr const char* Object = "object.serial.tcp.1..srv1";

    void SetUp() override
    {
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        ASSERT_TRUE(device.bind(&kit.objects, QString::fromLatin1(Object)));
    }
    template <class View>
    std::unique_ptr<View> open(const QString& viewName, const QContextData& context = {})
    {
        QWidget* w = kit.views.createView(nullptr, viewName + "." + Object, nullptr, nullptr, context);
        auto* view = qobject_cast<View*>(w);
        EXPECT_TRUE(view) << viewName.toStdString();
        if (!view)
            delete w;
        return std::unique_ptr<View>(view);
    }
    // The next message box: its title and text, closed with OK.
    void expectBox(QString* seen)
    {
        modals.then([seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box) {
                *seen = box->windowTitle() + "|" + box->text();
                box->button(QMessageBox::Ok)->click();
            }
            return box != nullptr;
        });
    }

    HardwareGuiKit kit;
    ModalDriver modals;
    QHuxPluginSerial plugin;
    FakeSerialDevice device { &kit.main };
};
