#pragma once

#include <QtCore/QList>
#include <QtMultimedia/QAudioDeviceInfo>
#include <QtMultimedia/QAudioFormat>

class IfApp;

// What choosing a sound format asks of a device: the system's devices in the program, tables in tests.
class QAudioFormatDevice
{
public:
    virtual ~QAudioFormatDevice() = default;
    virtual bool isFormatSupported(const QAudioFormat& format) const = 0;
    virtual QList<int> supportedSampleRates() const = 0;
    virtual QAudioFormat nearestFormat(const QAudioFormat& format) const = 0;
};

// A device of the system, by reference: the info must outlive it.
class QAudioSystemDevice final : public QAudioFormatDevice
{
public:
    explicit QAudioSystemDevice(const QAudioDeviceInfo& info)
        : m_info(info)
    {
    }
    bool isFormatSupported(const QAudioFormat& format) const override { return m_info.isFormatSupported(format); }
    QList<int> supportedSampleRates() const override { return m_info.supportedSampleRates(); }
    QAudioFormat nearestFormat(const QAudioFormat& format) const override { return m_info.nearestFormat(format); }

private:
    const QAudioDeviceInfo& m_info;
};

// An option of the engine's command line (core.ini, then -key value), or fallback when it is absent or
// not a number.
int qAudioOptionInt(IfApp* app, const char* key, int fallback);
bool qAudioOptionBool(IfApp* app, const char* key, bool fallback);
