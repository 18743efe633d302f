#include "qkolsarchive.h"

#include "ifapp.h"
#include "interfaces/ifarchive.h"
#include "interfaces/ifdeviceinfo.h"
#include "qassert.h"
#include "channels/qaudiochannelobserver.h"
#include "interfaces/ifarchivemap.h"
#include "interfaces/ifobjectmanager.h"
#include "qkolsarchiveconnection1.h"
#include "qkolsarchiveconnectionmap.h"
#include "qkolsaviexportconnection.h"
#include "qkolsarchivestreambase.h"
#include "channels/qvideochannelobserver.h"

#include <QtCore/QRandomGenerator>

#include <chrono>

QKolsArchive::QKolsArchive(IfApp* app, IfTaskScheduler* queue, IfNetworkSocketFactory* factory,
    const QKolsServerAddress& server, IfDeviceInfo* device, quint32 videoMask, quint32 audioMask,
    int archiveNum, QKolsArchiveEnv env)
    : m_app(app)
    , m_queue(queue)
    , m_factory(factory)
    , m_server(server)
    , m_archiveNum(archiveNum)
    , m_env(std::move(env))
    , m_device(device)
{
    if (m_device)
        m_device->addRef();
    if (IfArchive* archive = m_app ? m_app->archive() : nullptr)
        m_archiveReader = archive->reader(m_archiveNum);
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    const QString deviceId = m_device ? m_device->id() : QString();
    for (int i = 0; i < Channels; ++i) {
        if ((videoMask >> i) & 1u) {
            auto video = std::make_unique<QVideoChannelObserver1>(m_queue, m_app, Streams);
            const QString name = m_device ? m_device->channelObject(QStringLiteral("video"), i, m_archiveNum) : QString();
            Q_VERIFYL(video->connectEx(objects, name));
            m_videoChannels[size_t(i)] = std::move(video);
            for (int s = 0; s < Streams; ++s)
                m_connections[size_t(s)][size_t(i)]
                    = std::make_unique<QKolsArchiveConnection1>(this, i, s, deviceId, m_archiveNum);
        }
        if ((audioMask >> i) & 1u) {
            auto audio = std::make_unique<QAudioChannelObserver>(m_queue, m_app);
            const QString name = m_device ? m_device->channelObject(QStringLiteral("audio"), i, m_archiveNum) : QString();
            Q_VERIFYL(audio->connectEx(objects, name));
            m_audioChannels[size_t(i)] = std::move(audio);
        }
    }
    if (audioMask != 0)
        m_audioConnection
            = std::make_unique<QKolsArchiveConnection1>(this, kols::QKolsReadReply::AudioCamera, 0, deviceId, m_archiveNum);
    m_mapConnection = std::make_unique<QKolsArchiveConnectionMap>(
        this, m_device ? m_device->configItemObject(QStringLiteral("object.bookmarks")) : QString());
    const QString exportObject = QStringLiteral("object.kolsAviExport.%1").arg(m_archiveNum);
    if (m_device)
        m_device->addConfigItem(QString(), exportObject, QString(), QString(), QString());
    m_exportConnection = std::make_unique<QKolsAviExportConnection>(
        this, m_device ? m_device->configItemObject(exportObject) : exportObject);
}

QKolsArchive::~QKolsArchive()
{
    m_mapConnection.reset();
    m_exportConnection.reset();
    m_audioConnection.reset();
    for (auto& streams : m_connections)
        for (auto& connection : streams)
            connection.reset();
    for (auto& video : m_videoChannels)
        if (video) {
            video->disconnect();
            video.reset();
        }
    for (auto& audio : m_audioChannels)
        if (audio) {
            audio->disconnect();
            audio.reset();
        }
    if (m_device)
        m_device->release();
}

void QKolsArchive::setArchiveState(int channel, int value)
{
    if (QVideoChannelObserver1* video = videoChannel(channel))
        video->setSecondMode(value);
}

qint64 QKolsArchive::now() const
{
    if (m_env.clock)
        return m_env.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

quint32 QKolsArchive::random() const
{
    return m_env.random ? m_env.random() : QRandomGenerator::global()->generate();
}

QVideoChannelObserver1* QKolsArchive::videoChannel(int channel) const
{
    return channel >= 0 && channel < Channels ? m_videoChannels[size_t(channel)].get() : nullptr;
}

QAudioChannelObserver* QKolsArchive::audioChannel(int channel) const
{
    return channel >= 0 && channel < Channels ? m_audioChannels[size_t(channel)].get() : nullptr;
}

QKolsArchiveConnection1* QKolsArchive::connection(int streamNumber, int channel) const
{
    if (streamNumber < 0 || streamNumber >= Streams || channel < 0 || channel >= Channels)
        return nullptr;
    return m_connections[size_t(streamNumber)][size_t(channel)].get();
}

int QKolsArchive::connectionCount() const
{
    int n = m_audioConnection ? 1 : 0;
    for (const auto& streams : m_connections)
        for (const auto& connection : streams)
            n += connection ? 1 : 0;
    return n;
}

QIfPtr<IfArchiveMapEx> QKolsArchive::mapObject(int channel) const
{
    IfObjectManager* objects = m_app ? m_app->objects() : nullptr;
    if (!objects || !m_device || channel < 0 || channel >= Channels)
        return QIfPtr<IfArchiveMapEx>();
    IfArchiveMapEx* map = nullptr;
    if (!objects->object(m_device->channelObject(QStringLiteral("map"), channel, m_archiveNum), IfArchiveMapEx::IID,
            reinterpret_cast<void**>(&map))
        || !map)
        return QIfPtr<IfArchiveMapEx>();
    return QIfPtr<IfArchiveMapEx>::adopt(map);
}
