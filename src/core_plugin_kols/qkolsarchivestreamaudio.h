#pragma once

#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "qkolsarchiveplaystream.h"

#include <QtCore/QString>

#include <array>

class IfApp;
class IfAudioChannelService;
class IfTaskScheduler;
class IfUnknownObject;

// The playback of a recording server's recorded audio: the server sends the blocks of all its audio
// inputs together; the stream keeps a window of blocks around the one played, splits each block it
// plays into one frame per input and hands each to the playback audio channel of that input while
// someone listens there. The sample rate follows the speed and backward play reverses the samples.
// It is silent (its reader closed) during fast playback above eight times normal.
// One recursive mutex guards every operation; the reader calls dataAvailable without its own lock.
class QKolsArchiveStreamAudio : public QKolsArchivePlayStream
{
public:
    static constexpr int Inputs = 32;

    // channelObjects[i] names the playback audio channel of input i, empty for an input without one.
    // Nothing is owned.
    QKolsArchiveStreamAudio(IfApp* app, IfTaskScheduler* queue, QKolsArchiveReaderSource* reader,
        const QString& deviceId, const std::array<QString, Inputs>& channelObjects, qint64 deactivateDelay = 1000);
    ~QKolsArchiveStreamAudio() override;
    QKolsArchiveStreamAudio(const QKolsArchiveStreamAudio&) = delete;
    QKolsArchiveStreamAudio& operator=(const QKolsArchiveStreamAudio&) = delete;

    QString name() const override { return m_name; }
    void setPlayMode(int direction, int speed) override;
    bool next() override;

    void dataAvailable(QKolsArchiveReaderSource* reader) override;

    void onSubscribersChanged(IfUnknownObject* sender, int argument);

private:
    bool watched() const;
    void setActive(bool on);
    void deactivate();
    void seekInternal(qint64 time) override;
    void startReadNext() override;
    void startReadPrev() override;
    void frameRead(IfFrame* frame) override;
    void deliver(IfFrame* block) override;

    IfApp* const m_app;
    const QString m_name;
    const qint64 m_deactivateDelay;
    QCoreTask m_task;
    QCoreCallback m_callbacks;
    std::array<IfAudioChannelService*, Inputs> m_audioChannel {};
};
