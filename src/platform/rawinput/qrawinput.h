#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

// Raw keyboard input as the scanner tools see it: every key of every keyboard, whatever window has
// the focus, each with the device it came from. The key codes are the 16-bit virtual-key codes of
// the scanner settings' world (letters 'A'..'Z', digits '0'..'9', Enter 13, Shift 0x10 ...), so the
// code-assembly rules need no knowledge of the window system.

// A device handle; 0 is "no device".
using QRawDeviceHandle = quintptr;

enum class QRawInputType { Keyboard, Other };
enum class QRawKeyMessage { KeyDown, KeyUp, SysKeyDown, SysKeyUp };

struct QRawKeyEvent
{
    QRawDeviceHandle device = 0;
    QRawInputType type = QRawInputType::Keyboard;
    QRawKeyMessage message = QRawKeyMessage::KeyDown;
    quint16 virtualKey = 0;
};

struct QRawInputDevice
{
    QRawDeviceHandle handle = 0;
    QString name;
};

namespace QRawInput {

constexpr quint16 VkReturn = 0x0D;
constexpr quint16 VkShift = 0x10;
constexpr quint16 VkControl = 0x11;
constexpr quint16 VkMenu = 0x12;
// Device names are read into a buffer of this many UTF-16 units, the terminating zero included.
constexpr int DeviceNameUnits = 256;

// The unshifted character of a virtual key (MAPVK_VK_TO_CHAR): capitals for letters, digits for
// the digit and keypad digit keys, 13 for Enter; 0 for keys without a character.
quint16 virtualKeyToChar(quint16 virtualKey);
// The virtual key of an X keysym as it stands on the key's first level; 0 when there is none.
quint16 virtualKeyFromKeysym(quint32 keysym);
// A name as the 256-unit buffer holds it: empty when it does not fit with its terminating zero.
QString nameInBuffer(const QString& name);

} // namespace QRawInput

// The source of raw keyboard input. The X implementation is QXiRawInput; tests feed their own.
class QRawInputSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // sink: input also while none of this program's windows is active (the scanner's background
    // program); without it, the window that has the focus decides (the learning window).
    virtual bool registerKeyboard(bool sink) = 0;
    virtual void unregisterKeyboard() = 0;
    // Every input device, in the window system's order; false when the list cannot be read.
    virtual bool devices(QList<QRawInputDevice>* out) const = 0;
    // The device's name, empty for an unknown handle.
    virtual QString deviceName(QRawDeviceHandle device) const = 0;

signals:
    void keyEvent(const QRawKeyEvent& event);
};

// The window system's raw input: XInput 2 raw key events of the root window of $DISPLAY, on a
// connection of its own, read through a socket notifier on the event loop's thread.
class QXiRawInput : public QRawInputSource
{
    Q_OBJECT
public:
    explicit QXiRawInput(QObject* parent = nullptr);
    ~QXiRawInput() override;

    bool registerKeyboard(bool sink) override;
    void unregisterKeyboard() override;
    bool devices(QList<QRawInputDevice>* out) const override;
    QString deviceName(QRawDeviceHandle device) const override;

private:
    void readEvents();
    struct Private;
    Private* d;
};
