#pragma once

#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "qkolsarchivereader.h"
#include "qkolsarchivestreambase.h"
#include "qkolsarchivestreambuffer.h"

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
class QKolsArchiveStreamAudio : public QKolsArchiveStreamBase, public QKolsArchiveReaderObserver
{
public:
    enum State {
        Ready = 0,
        ReadingNext = 1,
        ReadingPrev = 3,
        ReadingSeek = 5,
    };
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
    bool seek(qint64 time) override;
    bool next() override;

    void dataAvailable(QKolsArchiveReaderSource* reader) override;

    void onSubscribersChanged(IfUnknownObject* sender, int argument);

private:
    bool watched() const;
    void setActive(bool on);
    void deactivate();
    void stop();
    void seekInternal(qint64 time);
    void startReadNext();
    void startReadPrev();
    void readNext();
    void readPrev();
    void readSeek();
    void report(qint64 time);
    void deliver(IfFrame* block);
    int fastFlag() const { return m_speed > 128 ? 32 : 0; }

    IfApp* const m_app;
    int m_state = Ready;
    const QString m_name;
    const qint64 m_deactivateDelay;
    bool m_readerRewound = false;
    QCoreTask m_task;
    QCoreCallback m_callbacks;
    QKolsArchiveReaderSource* const m_reader;
    QKolsArchiveStreamBuffer m_buffer;
    QKolsArchiveGopBuffer m_gop;
    std::array<IfAudioChannelService*, Inputs> m_audioChannel {};
    int m_depth = 0;
    bool m_again = false;
};
