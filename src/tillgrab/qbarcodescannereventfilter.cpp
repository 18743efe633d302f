#include "qbarcodescannereventfilter.h"

#include "qscancmdmanager.h"

#include <QtCore/QtDebug>

QBarcodeScannerEventFilter::QBarcodeScannerEventFilter(QObject* parent)
    : QBarcodeScannerEventFilter(nullptr, parent)
{
}

QBarcodeScannerEventFilter::QBarcodeScannerEventFilter(QRawInputSource* source, QObject* parent)
    : QObject(parent)
    , m_sender(new QScanCmdManager(this))
    , m_source(source)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QBarcodeScannerEventFilter::sendBarcode);
    if (!m_source) {
        m_source = new QXiRawInput(this);
        m_ownsSource = true;
        // As the dispatcher's window is made when the loop starts: register then.
        QMetaObject::invokeMethod(this, &QBarcodeScannerEventFilter::registerRawInput, Qt::QueuedConnection);
    }
    connect(m_source, &QRawInputSource::keyEvent, this, &QBarcodeScannerEventFilter::handleKeyEvent);
}

QBarcodeScannerEventFilter::~QBarcodeScannerEventFilter()
{
    if (m_registered && m_source)
        m_source->unregisterKeyboard();
}

bool QBarcodeScannerEventFilter::nativeEventFilter(const QByteArray& eventType, void* message, long* result)
{
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
}

bool QBarcodeScannerEventFilter::registerRawInput()
{
    if (m_registered)
        return true;
    if (!m_source->registerKeyboard(true)) {
        qWarning() << "RegisterRawInputDevices error!";
        return false;
    }
    m_registered = true;
    m_device = findRawInputDevice(*m_source, m_sender->deviceName());
    // Without the key echo, the one sign that keys are read from now on.
    qDebug() << "Keyboard input registered";
    return true;
}

QRawDeviceHandle QBarcodeScannerEventFilter::findRawInputDevice(
    const QRawInputSource& source, const QString& name)
{
    if (name.isEmpty())
        return 0;
    QList<QRawInputDevice> devices;
    if (!source.devices(&devices))
        return 0;
    return findRawInputDevice(devices, name);
}

QRawDeviceHandle QBarcodeScannerEventFilter::findRawInputDevice(
    const QList<QRawInputDevice>& devices, const QString& name)
{
    if (name.isEmpty())
        return 0;
    for (const QRawInputDevice& device : devices)
        if (QRawInput::nameInBuffer(device.name) == name)
            return device.handle;
    return 0;
}

void QBarcodeScannerEventFilter::handleKeyEvent(const QRawKeyEvent& event)
{
    const bool accepted = (m_device == 0 || m_device == event.device) && event.type == QRawInputType::Keyboard
        && event.message == QRawKeyMessage::KeyDown;
    if (!accepted)
        return;
    const QChar character(QRawInput::virtualKeyToChar(event.virtualKey));
    if (character.isPrint()) {
        m_buffer.append(character);
        m_timer.start(PauseMs);
        if (m_keyEcho)
            qDebug().noquote() << "Key:" << character << "pressed";
    } else if (m_keyEcho) {
        qDebug().noquote() << "Key:" << QString::number(event.virtualKey, 16) << "pressed";
    }
    if (event.virtualKey == QRawInput::VkReturn || m_buffer.size() >= MaxCodeLength)
        sendBarcode();
}

void QBarcodeScannerEventFilter::sendBarcode()
{
    m_timer.stop();
    if (m_buffer.isEmpty())
        return;
    m_sender->send(m_buffer);
    m_buffer.clear();
}
