#pragma once

#include <QtCore/QIODevice>

class IfAudioSource;

// The read-only device an audio output pulls from: each read takes the next samples of the mix from
// the source, as 16-bit mono PCM at the output's rate. The first read gives a buffer of silence, so that
// the output starts before the mix has anything.
class QAudioPlayerIODevice : public QIODevice
{
    Q_OBJECT

public:
    // Opened at once (read-only, unbuffered); the source is not owned.
    QAudioPlayerIODevice(QObject* parent, IfAudioSource* source);

    void setSampleRate(int rate) { m_sampleRate = rate; }
    int sampleRate() const { return m_sampleRate; }

    bool isSequential() const override { return true; }
    bool seek(qint64) override { return true; }
    // Forgets the source first: from then on reads give nothing, so the output plays out what it holds.
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    IfAudioSource* m_source;
    int m_sampleRate = 0;
    bool m_firstRead = true;
};
