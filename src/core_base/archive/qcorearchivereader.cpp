#include "archive/qcorearchivereader.h"

#include "archive/qcorearchivemediastream.h"

#include <QtCore/QCoreApplication>

QCoreArchiveReader::QCoreArchiveReader(IfApp* app)
    : m_name(QCoreApplication::translate("QCoreArchiveReader", "Archive player"))
    , m_audio(new QCoreArchiveMediaStream(app, QString()))
    , m_video(new QCoreArchiveMediaStream(app, QString()))
{
}

QCoreArchiveReader::~QCoreArchiveReader() = default;

bool QCoreArchiveReader::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveReader, IfUnknownInterface>(this, iid, out);
}

QString QCoreArchiveReader::name() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_name;
}

void QCoreArchiveReader::setName(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_name = name;
}

void QCoreArchiveReader::setRange(qint64 begin, qint64 end)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (begin == m_rangeBegin && end == m_rangeEnd)
            return;
        m_rangeBegin = begin;
        m_rangeEnd = end;
    }
    m_rangeNotifier.notify(nullptr, 0);
}

qint64 QCoreArchiveReader::rangeBegin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rangeBegin;
}

qint64 QCoreArchiveReader::rangeEnd() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rangeEnd;
}

IfMediaStream* QCoreArchiveReader::videoStream() { return m_video.get(); }

IfMediaStream* QCoreArchiveReader::audioStream() { return m_audio.get(); }

bool QCoreArchiveReader::registerVideoStream(IfMediaStream* stream)
{
    return m_video->registerStream(stream);
}

bool QCoreArchiveReader::unregisterVideoStream(IfMediaStream* stream)
{
    return m_video->unregisterStream(stream);
}

bool QCoreArchiveReader::registerAudioStream(IfMediaStream* stream)
{
    return m_audio->registerStream(stream);
}

bool QCoreArchiveReader::unregisterAudioStream(IfMediaStream* stream)
{
    return m_audio->unregisterStream(stream);
}
