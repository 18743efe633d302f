#pragma once

#include "qrawinput.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QObject>
#include <QtCore/QTimer>

class QScanCmdManager;

// Collects the keys of the barcode scanner (or of every keyboard when no scanner is chosen) into
// codes and hands each finished code to the sender. A code ends at Enter, at its 100th character or
// 1000 ms after its last printable key. Keys are written to the debug output only with the key echo
// on (the program's option "-debug.keys 1"): the chosen device may be the whole keyboard.
class QBarcodeScannerEventFilter : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    static constexpr int PauseMs = 1000;
    static constexpr int MaxCodeLength = 100;

    explicit QBarcodeScannerEventFilter(QObject* parent = nullptr);
    // source: the raw input to read, not owned (tests feed their own).
    QBarcodeScannerEventFilter(QRawInputSource* source, QObject* parent = nullptr);
    ~QBarcodeScannerEventFilter() override;

    // The window system's messages carry no raw input here (it arrives through the raw-input
    // layer), so nothing is looked at and nothing consumed.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

    // Registers for raw keyboard input and chooses the accepted device; runs once, when the event
    // loop starts. False (after the warning) when registration fails; the debug line "Keyboard
    // input registered" when it succeeds.
    bool registerRawInput();
    void handleKeyEvent(const QRawKeyEvent& event);
    void setKeyEcho(bool echo) { m_keyEcho = echo; }
    bool keyEcho() const { return m_keyEcho; }

    QScanCmdManager* sender() const { return m_sender; }
    QRawDeviceHandle acceptedDevice() const { return m_device; }
    QString buffer() const { return m_buffer; }
    QTimer* endOfCodeTimer() { return &m_timer; }

    // The first device whose name, as a 256-unit buffer holds it, equals name exactly; 0 for an
    // empty name, a list that cannot be read or no match.
    static QRawDeviceHandle findRawInputDevice(const QRawInputSource& source, const QString& name);
    static QRawDeviceHandle findRawInputDevice(const QList<QRawInputDevice>& devices, const QString& name);

public slots:
    void sendBarcode();

private:
    QString m_buffer;
    QScanCmdManager* m_sender = nullptr;
    QRawDeviceHandle m_device = 0;
    QTimer m_timer;
    QRawInputSource* m_source = nullptr;
    bool m_ownsSource = false;
    bool m_registered = false;
    bool m_keyEcho = false;
};
