#pragma once

#include "qrawinput.h"

// Raw keyboard input that the test types: registration succeeds unless told otherwise, the device
// list is the test's (or cannot be read), and each key is delivered at once, as the X layer does.
class FakeRawInput : public QRawInputSource
{
public:
    bool registerKeyboard(bool sink) override
    {
        registeredWithSink = sink;
        ++registrations;
        return canRegister;
    }
    void unregisterKeyboard() override { ++unregistrations; }
    bool devices(QList<QRawInputDevice>* out) const override
    {
        *out = list;
        return listReadable;
    }
    QString deviceName(QRawDeviceHandle device) const override
    {
        for (const QRawInputDevice& entry : list)
            if (entry.handle == device)
                return QRawInput::nameInBuffer(entry.name);
        return QString();
    }
    void key(QRawDeviceHandle device, quint16 virtualKey, QRawKeyMessage message = QRawKeyMessage::KeyDown,
        QRawInputType type = QRawInputType::Keyboard)
    {
        emit keyEvent(QRawKeyEvent { device, type, message, virtualKey });
    }

    bool canRegister = true;
    bool listReadable = true;
    bool registeredWithSink = false;
    int registrations = 0;
    int unregistrations = 0;
    QList<QRawInputDevice> list;
};
