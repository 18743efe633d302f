#pragma once

#include "core_utils/interfaces/ifarchive.h"
#include "qnotify.h"

#include <QtCore/QString>

#include <memory>
#include <mutex>

class IfApp;
class QCoreArchiveMediaStream;

// One archive reader: the per-camera playback streams of one kind of archive register here, and the
// GUI's archive player drives the two combined streams and sets the time range it shows.
class QCoreArchiveReader : public IfArchiveReader
{
public:
    explicit QCoreArchiveReader(IfApp* app);
    ~QCoreArchiveReader() override;
    QCoreArchiveReader(const QCoreArchiveReader&) = delete;
    QCoreArchiveReader& operator=(const QCoreArchiveReader&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;

    QString name() const override;
    void setRange(qint64 begin, qint64 end) override;
    qint64 rangeBegin() const override;
    qint64 rangeEnd() const override;
    IfNotify* rangeNotifier() override { return &m_rangeNotifier; }
    IfMediaStream* videoStream() override;
    IfMediaStream* audioStream() override;
    bool registerVideoStream(IfMediaStream* stream) override;
    bool unregisterVideoStream(IfMediaStream* stream) override;
    bool registerAudioStream(IfMediaStream* stream) override;
    bool unregisterAudioStream(IfMediaStream* stream) override;
    bool registerStream(IfMediaStream* stream) override { return registerVideoStream(stream); }
    bool unregisterStream(IfMediaStream* stream) override { return unregisterVideoStream(stream); }

    void setName(const QString& name);

private:
    mutable std::mutex m_mutex;
    QString m_name;
    qint64 m_rangeBegin = 0;
    qint64 m_rangeEnd = 0;
    QNotify m_rangeNotifier;
    std::unique_ptr<QCoreArchiveMediaStream> m_audio;
    std::unique_ptr<QCoreArchiveMediaStream> m_video;
};
