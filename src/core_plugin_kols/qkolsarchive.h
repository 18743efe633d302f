#pragma once

#include "ifunknown.h"
#include "kols/qkolsrecords.h"
#include "qkolstiming.h"

#include <QtCore/QString>

#include <array>
#include <functional>
#include <memory>

class IfApp;
class IfArchiveMapEx;
class IfArchiveReader;
class IfDeviceInfo;
class IfNetworkSocketFactory;
class IfTaskScheduler;
class QAudioChannelObserver;
class QKolsArchiveConnection1;
class QKolsArchiveConnectionMap;
class QKolsAviExportConnection;
class QKolsArchiveStreamBase;
class QVideoChannelObserver1;

// What the archive set leaves open to its owner: the intervals, the monotonic clock of the
// keep-alive, the generator of the connect delays, and how a connection's playback stream is made.
struct QKolsArchiveEnv
{
    QKolsTiming timing;
    // Milliseconds of a monotonic clock; a steady clock when empty.
    std::function<qint64()> clock;
    // Random numbers for the connect delay; QRandomGenerator when empty.
    std::function<quint32()> random;
    // The playback stream of a new connection, when set (it may return none); else the video
    // connections make a QKolsArchiveStreamVideo.
    std::function<std::unique_ptr<QKolsArchiveStreamBase>(QKolsArchiveConnection1*)> makeStream;
};

// The remote archive of one recording server for one archive number of the player: observers of
// the playback channel objects of its recorded cameras (and audio inputs) and one archive
// connection for each of a camera's three streams, plus one for the server's audio. Made by the
// server connection after its first login; runs on its queue; no locks.
class QKolsArchive
{
public:
    static constexpr int Channels = 32;
    static constexpr int Streams = 3;

    // Nothing is owned but what the set makes; the device gets a reference of its own. Bit i of a
    // mask stands for channel i.
    QKolsArchive(IfApp* app, IfTaskScheduler* queue, IfNetworkSocketFactory* factory,
        const QKolsServerAddress& server, IfDeviceInfo* device, quint32 videoMask, quint32 audioMask,
        int archiveNum, QKolsArchiveEnv env = QKolsArchiveEnv());
    ~QKolsArchive();
    QKolsArchive(const QKolsArchive&) = delete;
    QKolsArchive& operator=(const QKolsArchive&) = delete;

    // The camera's archive state (0, 1 or 2) on its playback video channel; other channels are ignored.
    void setArchiveState(int channel, int value);

    IfApp* app() const { return m_app; }
    IfTaskScheduler* queue() const { return m_queue; }
    IfNetworkSocketFactory* factory() const { return m_factory; }
    IfArchiveReader* archiveReader() const { return m_archiveReader; }
    IfDeviceInfo* device() const { return m_device; }
    int archiveNumber() const { return m_archiveNum; }
    const QKolsServerAddress& server() const { return m_server; }
    QString address() const { return m_server.address; }
    int port() const { return m_server.port; }
    QString login() const { return m_server.login; }
    QString password() const { return m_server.password; }
    const QKolsArchiveEnv& env() const { return m_env; }
    qint64 now() const;
    quint32 random() const;

    QVideoChannelObserver1* videoChannel(int channel) const;
    QAudioChannelObserver* audioChannel(int channel) const;
    QKolsArchiveConnection1* connection(int streamNumber, int channel) const;
    QKolsArchiveConnection1* audioConnection() const { return m_audioConnection.get(); }
    QKolsArchiveConnectionMap* mapConnection() const { return m_mapConnection.get(); }
    QKolsAviExportConnection* exportConnection() const { return m_exportConnection.get(); }
    // The archive map object of a channel (the device's "map" object of the archive number).
    QIfPtr<IfArchiveMapEx> mapObject(int channel) const;
    int connectionCount() const;

private:
    IfApp* const m_app;
    IfTaskScheduler* const m_queue;
    IfNetworkSocketFactory* const m_factory;
    const QKolsServerAddress m_server;
    const int m_archiveNum;
    const QKolsArchiveEnv m_env;
    IfDeviceInfo* m_device = nullptr;
    IfArchiveReader* m_archiveReader = nullptr;
    std::array<std::unique_ptr<QVideoChannelObserver1>, Channels> m_videoChannels;
    std::array<std::unique_ptr<QAudioChannelObserver>, Channels> m_audioChannels;
    std::array<std::array<std::unique_ptr<QKolsArchiveConnection1>, Channels>, Streams> m_connections;
    std::unique_ptr<QKolsArchiveConnection1> m_audioConnection;
    std::unique_ptr<QKolsArchiveConnectionMap> m_mapConnection;
    std::unique_ptr<QKolsAviExportConnection> m_exportConnection;
};
