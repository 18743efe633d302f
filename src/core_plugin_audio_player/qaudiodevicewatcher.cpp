#include "qaudiodevicewatcher.h"

#include <QtMultimedia/QAudioDeviceInfo>

QAudioDeviceWatcher::QAudioDeviceWatcher(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(IntervalMsec);
    connect(&m_timer, &QTimer::timeout, this, &QAudioDeviceWatcher::onTimer);
}

void QAudioDeviceWatcher::start()
{
    check(false);
    m_timer.start();
}

void QAudioDeviceWatcher::stop() { m_timer.stop(); }

void QAudioDeviceWatcher::onTimer() { check(true); }

void QAudioDeviceWatcher::check(bool signal)
{
    QStringList names;
    const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    for (const QAudioDeviceInfo& device : devices)
        names << device.deviceName();
    names.sort(Qt::CaseSensitive);
    if (names != m_names) {
        m_names = names;
        if (signal)
            emit outputDeviceListChanged(m_names);
    }
    const QString defaultName = QAudioDeviceInfo::defaultOutputDevice().deviceName();
    if (defaultName != m_defaultName) {
        m_defaultName = defaultName;
        if (signal)
            emit defaultOutputDeviceChanged(m_defaultName);
    }
}
